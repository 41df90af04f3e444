package android.app;

import android.content.Context;
import android.content.Intent;
import android.view.Window;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/** An activity with one UI thread of its own. */
public class Activity extends Context {
    private Thread uiThread;
    private final ExecutorService ui = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "ui");
        t.setDaemon(true);
        uiThread = t;
        return t;
    });
    private final Window window;
    private final List<Intent> started = new ArrayList<>();

    public Activity() {
        try {
            // Creates the UI thread now, so the window knows it.
            ui.submit(() -> {}).get();
        } catch (Exception e) {
            throw new IllegalStateException(e);
        }
        window = new Window(uiThread);
    }

    public final void runOnUiThread(Runnable action) {
        if (Thread.currentThread() == uiThread) action.run();
        else ui.execute(action);
    }

    public Window getWindow() {
        return window;
    }

    @Override
    public synchronized void startActivity(Intent intent) {
        started.add(intent);
    }

    // ---- for tests ----
    /** Waits until everything posted to the UI thread so far has run. */
    public void awaitUiIdle() throws Exception {
        ui.submit(() -> {}).get(10, TimeUnit.SECONDS);
    }

    public synchronized Intent[] startedActivities() {
        return started.toArray(new Intent[0]);
    }
}
