package kz9.test;

import kz9.engine.GamePlayer;

/** What the bridge tests call: static and instance methods, fields, nulls, exceptions, threads. */
public class Probe {
    public static int staticCounter;

    public String name;
    public int level;
    public boolean flag;
    public float ratio = 0.5f;

    public Probe(String name) {
        this.name = name;
    }

    public static String echo(String s) {
        return s;
    }

    public static String greet(String s) {
        return "hi " + s;
    }

    public static long sum(int a, long b) {
        return a + b;
    }

    public static double half(double x) {
        return x / 2;
    }

    public static boolean not(boolean b) {
        return !b;
    }

    public static String join(String[] parts, String sep) {
        return String.join(sep, parts);
    }

    public static int count(Object[] items) {
        return items.length;
    }

    public static String kindOf(Object o) {
        return o == null ? "null" : o.getClass().getName();
    }

    public static String pick(Probe p) {
        return "probe " + p.name;
    }

    public static String pick(Object o) {
        return "object " + o.getClass().getSimpleName();
    }

    public static String nothing() {
        return null;
    }

    public static Probe make(String name) {
        return name == null ? null : new Probe(name);
    }

    public static int length(String s) {
        return s.length();
    }

    public static void fail(String message) {
        throw new IllegalStateException(message);
    }

    public String describe(int times) {
        return name.repeat(times) + "@" + level;
    }

    public boolean sameName(Probe other) {
        return other != null && other.name.equals(name);
    }

    /** Sends one message from a new Java thread, as the phone's callbacks do. */
    public static void sendFromThread(String object, String method, String arg) throws InterruptedException {
        Thread t = new Thread(() -> GamePlayer.SendMessage(object, method, arg), "java-sender");
        t.start();
        t.join();
    }

    public static long usedHeapAfterGc() {
        Runtime r = Runtime.getRuntime();
        for (int i = 0; i < 3; i++) System.gc();
        return r.totalMemory() - r.freeMemory();
    }
}
