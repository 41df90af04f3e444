package kz9.engine;

/** A Runnable whose work is host code: run() calls back into the host once, then forgets it. */
public final class NativeRunnable implements Runnable {
    private long handle;

    private NativeRunnable(long handle) {
        this.handle = handle;
    }

    @Override
    public synchronized void run() {
        long h = handle;
        handle = 0;
        if (h != 0) run(h);
    }

    private static native void run(long handle);
}
