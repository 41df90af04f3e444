package android.content;

/** Opaque handle the settings calls take. */
public final class ContentResolver {}
