package android.provider;

import android.content.ContentResolver;
import android.content.Context;
import android.os.Build;
import java.util.HashMap;
import java.util.Map;

/** System settings: an in-memory store, and a write permission tests can switch. */
public final class Settings {
    public static final String ACTION_MANAGE_WRITE_SETTINGS = "android.settings.action.MANAGE_WRITE_SETTINGS";

    private Settings() {}

    public static class SettingNotFoundException extends Exception {
        private static final long serialVersionUID = 1L;

        public SettingNotFoundException(String name) {
            super(name);
        }
    }

    public static final class System {
        public static final String SCREEN_BRIGHTNESS = "screen_brightness";
        private static final Map<String, Integer> store = new HashMap<>();
        private static boolean writeAllowed = false;

        private System() {}

        public static synchronized int getInt(ContentResolver cr, String name) throws SettingNotFoundException {
            Integer v = store.get(name);
            if (v == null) throw new SettingNotFoundException(name);
            return v;
        }

        public static synchronized int getInt(ContentResolver cr, String name, int def) {
            return store.getOrDefault(name, def);
        }

        /** Like the phone: writing without the permission is a SecurityException. */
        public static synchronized boolean putInt(ContentResolver cr, String name, int value) {
            if (!writeAllowed) throw new SecurityException("kz9.game was not granted android.permission.WRITE_SETTINGS");
            store.put(name, value);
            return true;
        }

        /** The permission query exists from level 23 on; older phones have no such method. */
        public static synchronized boolean canWrite(Context context) {
            if (Build.VERSION.SDK_INT < 23) throw new NoSuchMethodError("android.provider.Settings$System.canWrite");
            return writeAllowed;
        }

        // ---- for tests ----
        public static synchronized void setWriteAllowed(boolean allowed) {
            writeAllowed = allowed;
        }

        public static synchronized void reset() {
            store.clear();
            writeAllowed = false;
        }
    }
}
