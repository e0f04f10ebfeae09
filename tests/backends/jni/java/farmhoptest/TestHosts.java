// Hosts and helpers for the JVM tests: the reference host with short stand-in delays, a host
// whose spendHP throws, a counting host for call floods, and message floods from Java threads.
package farmhoptest;

import app.quenby.game.sdk.MainPageV4Activity;
import farmhop.FarmhopNative;

import java.util.ArrayList;
import java.util.List;

public final class TestHosts {
    private TestHosts() {}

    static MainPageV4Activity.Config quick(String country, boolean doubleReward, int maxLives, int refillSeconds) {
        MainPageV4Activity.Config c = new MainPageV4Activity.Config();
        c.country = country;
        c.doubleReward = doubleReward;
        c.maxLives = maxLives;
        c.refillPeriodSeconds = refillSeconds;
        c.entryDelayMillis = 30;
        c.advertMillis = 30;
        c.videoMillis = 30;
        return c;
    }

    /** Makes the reference host the running activity. */
    public static void startReference(String country, boolean doubleReward, int maxLives, int refillSeconds) {
        new MainPageV4Activity(quick(country, doubleReward, maxLives, refillSeconds)).onCreate();
    }

    /** A reference host whose spendHP fails the way a broken account service would. */
    public static final class Throwing extends MainPageV4Activity {
        Throwing() {
            super(quick("US", false, 5, 180));
        }

        @Override
        public void spendHP(String count) {
            throw new IllegalStateException("the lives service is down");
        }
    }

    public static void startThrowing() {
        new Throwing().onCreate();
    }

    /** A reference host on a wall clock the test sets. */
    public static final class Clocked extends MainPageV4Activity {
        static volatile long nowMillis;

        Clocked(int maxLives, int refillSeconds) {
            super(quick("US", false, maxLives, refillSeconds));
        }

        @Override
        protected long nowMillis() {
            return nowMillis;
        }
    }

    public static void startClocked(int maxLives, int refillSeconds, long nowMillis) {
        Clocked.nowMillis = nowMillis;
        new Clocked(maxLives, refillSeconds).onCreate();
    }

    public static void setClock(long nowMillis) {
        Clocked.nowMillis = nowMillis;
    }

    public static String runningBest() {
        return String.join(";", MainPageV4Activity.current().bestRuns());
    }

    public static int runningLives() {
        return MainPageV4Activity.current().lives();
    }

    public static int runningEntries() {
        return MainPageV4Activity.current().entries();
    }

    // --- floods of messages --------------------------------------------------------------------

    private static final List<Thread> flood = new ArrayList<>();

    /** Starts `threads` Java threads that each send `perThread` messages "T:I" (I from 0). */
    public static synchronized void startFlood(int threads, int perThread, String target, String method) {
        for (int t = 0; t < threads; ++t) {
            final int id = t;
            Thread thread = new Thread(() -> {
                for (int i = 0; i < perThread; ++i) FarmhopNative.sendMessage(target, method, id + ":" + i);
            }, "flood-" + t);
            flood.add(thread);
            thread.start();
        }
    }

    /** The same with whole numbers: thread T sends T * perThread + I, I from 0. */
    public static synchronized void startNumberFlood(int threads, int perThread, String target, String method) {
        for (int t = 0; t < threads; ++t) {
            final int first = t * perThread;
            Thread thread = new Thread(() -> {
                for (int i = 0; i < perThread; ++i) FarmhopNative.sendMessage(target, method, Integer.toString(first + i));
            }, "flood-" + t);
            flood.add(thread);
            thread.start();
        }
    }

    public static synchronized void joinFlood() throws InterruptedException {
        for (Thread t : flood) t.join();
        flood.clear();
    }

    /** Live threads named "farmhop": threads the native side attached and did not detach. */
    public static int threadsNamedFarmhop() {
        return threadsNamed("farmhop");
    }

    static int threadsNamed(String name) {
        int n = 0;
        for (Thread t : Thread.getAllStackTraces().keySet())
            if (t.getName().equals(name)) ++n;
        return n;
    }
}
