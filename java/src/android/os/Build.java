package android.os;

/** The platform facts the host reads. */
public final class Build {
    private Build() {}

    /** The platform level; settable here so tests can be an older or newer phone. */
    public static final class VERSION {
        public static int SDK_INT = 33;

        private VERSION() {}
    }
}
