package kz9.engine;

import android.app.Activity;

/** The engine's player class: where the host finds the current activity, and the way back. */
public final class GamePlayer {
    /** The activity the game runs in; set by whoever starts the game (a test, the desktop run). */
    public static Activity currentActivity;

    private GamePlayer() {}

    /**
     * Sends one string to the method of a named scene object. Safe from any thread: the host queues it
     * and delivers it on its main thread in a later frame.
     */
    public static native void SendMessage(String objectName, String methodName, String arg);
}
