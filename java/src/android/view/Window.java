package android.view;

/** A window whose attributes may only change on its activity's UI thread, as on the phone. */
public final class Window {
    private final Thread uiThread;
    private WindowManager.LayoutParams attributes = new WindowManager.LayoutParams();

    public Window(Thread uiThread) {
        this.uiThread = uiThread;
    }

    /** A copy: changes apply with setAttributes. */
    public synchronized WindowManager.LayoutParams getAttributes() {
        return new WindowManager.LayoutParams(attributes);
    }

    public synchronized void setAttributes(WindowManager.LayoutParams params) {
        if (Thread.currentThread() != uiThread)
            throw new IllegalStateException("Only the UI thread may change the window's attributes");
        attributes = new WindowManager.LayoutParams(params);
    }

    /** For tests: the brightness now applied, read from any thread. */
    public synchronized float appliedBrightness() {
        return attributes.screenBrightness;
    }
}
