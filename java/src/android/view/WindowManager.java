package android.view;

/** Window attributes. */
public interface WindowManager {
    final class LayoutParams {
        /** Window brightness 0..1; a negative value follows the system setting. */
        public float screenBrightness = -1f;

        public LayoutParams() {}

        public LayoutParams(LayoutParams other) {
            screenBrightness = other.screenBrightness;
        }
    }
}
