package com.quorvasdk.txpushsdk;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * The command file: lines appended to it while the game runs are TPNSVelaProxy commands, one per
 * line. Its name comes from the JVM option -Dkz9.push.commands=FILE (the java.options setting) or the
 * environment variable KZ9_PUSH_COMMANDS. What the file held before the proxy started is skipped;
 * a file that gets shorter (truncated) is read again from its start.
 */
public final class Commands {
    private static Thread watcher;

    private Commands() {}

    static void startFromSettings() {
        String path = System.getProperty("kz9.push.commands");
        if (path == null || path.isEmpty()) path = System.getenv("KZ9_PUSH_COMMANDS");
        if (path != null && !path.isEmpty()) watch(path);
    }

    /** Starts watching `path` (replacing an earlier watch). */
    public static synchronized void watch(String path) {
        stop();
        Path file = Paths.get(path);
        long start = 0;
        try {
            if (Files.exists(file)) start = Files.size(file);
        } catch (IOException e) {
            start = 0;
        }
        final long from = start;
        Thread t = new Thread(() -> follow(file, from), "tpns-commands");
        t.setDaemon(true);
        watcher = t;
        t.start();
    }

    public static synchronized void stop() {
        if (watcher == null) return;
        watcher.interrupt();
        try {
            watcher.join(2000);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        watcher = null;
    }

    private static void follow(Path file, long from) {
        long offset = from;
        StringBuilder partial = new StringBuilder();
        while (!Thread.currentThread().isInterrupted()) {
            try {
                if (Files.exists(file)) {
                    try (RandomAccessFile f = new RandomAccessFile(file.toFile(), "r")) {
                        long size = f.length();
                        if (size < offset) {
                            offset = 0;
                            partial.setLength(0);
                        }
                        if (size > offset) {
                            byte[] buf = new byte[(int) Math.min(size - offset, 1 << 20)];
                            f.seek(offset);
                            f.readFully(buf);
                            offset += buf.length;
                            partial.append(new String(buf, StandardCharsets.UTF_8));
                            runLines(partial);
                        }
                    }
                }
                Thread.sleep(50);
            } catch (InterruptedException e) {
                return;
            } catch (IOException e) {
                System.err.println("push commands: " + file + ": " + e.getMessage());
            }
        }
    }

    private static void runLines(StringBuilder partial) {
        int nl;
        while ((nl = partial.indexOf("\n")) >= 0) {
            String line = partial.substring(0, nl).trim();
            partial.delete(0, nl + 1);
            if (line.isEmpty() || line.startsWith("#")) continue;
            try {
                TPNSVelaProxy.command(line);
            } catch (RuntimeException e) {
                System.err.println("push commands: " + line + ": " + e);
            }
        }
    }
}
