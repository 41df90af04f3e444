package android.content;

/** What the host asks of a context: its package name and its settings resolver. */
public abstract class Context {
    private final ContentResolver resolver = new ContentResolver();

    public String getPackageName() {
        return "kz9.game";
    }

    public ContentResolver getContentResolver() {
        return resolver;
    }

    public abstract void startActivity(Intent intent);
}
