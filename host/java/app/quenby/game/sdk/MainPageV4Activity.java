// The reference host activity: everything the game asks of its host application, in plain Java.
// It keeps the player's lives with their refill clock and the entries (coins), stands in for
// interstitial adverts and rewarded videos with short pauses, tells the game the country and
// whether a double-reward period runs, and answers every request with the messages the game
// expects, through FarmhopNative.sendMessage. On a phone, make this class extend the app's
// Activity and replace the stand-ins (presentInterstitial, presentRewardedVideo, the store);
// docs/phone-host.md says how.
package app.quenby.game.sdk;

import farmhop.FarmhopNative;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.channels.FileChannel;
import java.nio.channels.OverlappingFileLockException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.text.SimpleDateFormat;
import java.util.ArrayList;
import java.util.Date;
import java.util.List;
import java.util.Locale;
import java.util.Properties;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledThreadPoolExecutor;
import java.util.concurrent.TimeUnit;

public class MainPageV4Activity {
    /** The scene object that carries the game's host-message receiver. */
    public static final String RECEIVER = "GameSystem";

    /** What this host announces and how long its stand-ins take. */
    public static final class Config {
        public int maxLives = 5;
        public int refillPeriodSeconds = 180;
        /** Two-letter country code to announce; null: from the default locale. */
        public String country = null;
        public boolean doubleReward = false;
        /** Length of the double-reward period in seconds; 0: it does not end by itself. */
        public int doubleRewardSeconds = 0;
        /** Whether a rewarded video is ready from the start. */
        public boolean rewardedVideo = false;
        /** Delay of the "setEntries" answer (the game allows up to about 1.3 s). */
        public long entryDelayMillis = 500;
        public long advertMillis = 1000;
        public long videoMillis = 1000;
        /** Properties file that keeps lives and entries between runs; null: kept in memory. */
        public String storeFile = null;

        /** The defaults, overridden by the system properties farmhop.host.NAME of the fields. */
        public static Config fromSystemProperties() {
            Config c = new Config();
            c.maxLives = intProperty("maxLives", c.maxLives);
            c.refillPeriodSeconds = intProperty("refillPeriodSeconds", c.refillPeriodSeconds);
            c.country = System.getProperty("farmhop.host.country", c.country);
            c.doubleReward = Boolean.parseBoolean(System.getProperty("farmhop.host.doubleReward", "false"));
            c.doubleRewardSeconds = intProperty("doubleRewardSeconds", c.doubleRewardSeconds);
            c.rewardedVideo = Boolean.parseBoolean(System.getProperty("farmhop.host.rewardedVideo", "false"));
            c.entryDelayMillis = intProperty("entryDelayMillis", (int) c.entryDelayMillis);
            c.advertMillis = intProperty("advertMillis", (int) c.advertMillis);
            c.videoMillis = intProperty("videoMillis", (int) c.videoMillis);
            c.storeFile = System.getProperty("farmhop.host.storeFile", c.storeFile);
            return c;
        }

        private static int intProperty(String name, int fallback) {
            String v = System.getProperty("farmhop.host." + name);
            if (v == null) return fallback;
            try {
                return Integer.parseInt(v.trim());
            } catch (NumberFormatException e) {
                System.err.println("host: farmhop.host." + name + " is not a whole number: '" + v + "'; using " + fallback);
                return fallback;
            }
        }
    }

    private static final long NONE = Long.MAX_VALUE;  // no refill due

    private static MainPageV4Activity running;  // guarded by the class

    private final Config config;
    private ScheduledExecutorService timers;  // the stand-ins and the refill clock; null until onCreate
    // The stand-in for the platform's main thread: one event loop that shows adverts and videos.
    // Null until onCreate.
    private ExecutorService uiThread;
    private volatile Thread uiThreadItself;
    // The player's account, guarded by this object: the game calls in on its own thread, the
    // timers on theirs.
    private int lives;
    private int entries;
    private long refillAtMillis = NONE;
    private boolean doubleReward;
    private boolean rewardedVideo;
    private int announcements;
    // Why the store file is not written (it could not be read), or null.
    private String storeBlocked;
    /** The best runs the game reported, best first: each {rows, coins}. */
    private final List<int[]> best = new ArrayList<>();
    public static final int BEST_RUNS = 5;
    // The lock beside the store file, held from onCreate to onDestroy: a second game on the same
    // file reads it and does not write it.
    private FileChannel lockChannel;

    /** What the game constructs before it asks for the running activity; it keeps nothing. */
    public MainPageV4Activity() {
        this(Config.fromSystemProperties());
    }

    public MainPageV4Activity(Config config) {
        this.config = config;
    }

    /**
     * The running activity, which every later call of the game goes to. When nothing runs yet
     * (a desktop program that only embeds the game) one is made with the default configuration.
     * The game asks once each time it starts, so this is where the running activity tells the
     * new game its state.
     */
    public static MainPageV4Activity getmForOrvoActitviy() {
        MainPageV4Activity activity;
        synchronized (MainPageV4Activity.class) {
            if (running == null) new MainPageV4Activity().onCreate();
            activity = running;
        }
        activity.announce();
        return activity;
    }

    /** The running activity, or null; does not announce anything. */
    public static synchronized MainPageV4Activity current() {
        return running;
    }

    /** Becomes the running activity (on a phone: from the activity's onCreate). */
    public void onCreate() {
        MainPageV4Activity previous;
        synchronized (MainPageV4Activity.class) {
            previous = running;
            running = this;
        }
        if (previous != null && previous != this) previous.onDestroy();
        synchronized (this) {
            load();
            doubleReward = config.doubleReward;
            rewardedVideo = config.rewardedVideo;
            if (timers == null) {
                ScheduledThreadPoolExecutor t = new ScheduledThreadPoolExecutor(1, r -> {
                    Thread thread = new Thread(r, "farmhop-host");
                    thread.setDaemon(true);
                    return thread;
                });
                t.setRemoveOnCancelPolicy(true);
                timers = t;
                uiThread = Executors.newSingleThreadExecutor(r -> {
                    Thread thread = new Thread(r, "farmhop-ui");
                    thread.setDaemon(true);
                    uiThreadItself = thread;
                    return thread;
                });
                timers.scheduleAtFixedRate(this::tick, 1, 1, TimeUnit.SECONDS);
                if (doubleReward && config.doubleRewardSeconds > 0)
                    timers.schedule(this::endDoubleReward, config.doubleRewardSeconds, TimeUnit.SECONDS);
            }
        }
    }

    /** Stops the timers and keeps the account (on a phone: from the activity's onDestroy). */
    public void onDestroy() {
        synchronized (MainPageV4Activity.class) {
            if (running == this) running = null;
        }
        synchronized (this) {
            if (timers != null) timers.shutdownNow();
            timers = null;
            if (uiThread != null) uiThread.shutdown();
            uiThread = null;
            save();
            unlock();
        }
    }

    // --- the host methods the game calls (on the game's thread) ------------------------------
    // On a phone that is the GL render thread, not the UI thread: whatever shows a view (an
    // advert, a video) goes to the UI thread with runOnUiThread, and the answers come back
    // through sendMessage, which any thread may call.

    public void showInterstitialAd() {
        log("advert (stand-in)");
        runOnUiThread(() -> presentInterstitial(() -> sendToGame("gameResume", "")));
    }

    public synchronized void earnEntryFromReward(String coins) {
        // Negative awards are not credits; the total saturates instead of wrapping.
        int n = Math.max(0, parseInt(coins));
        entries = entries > Integer.MAX_VALUE - n ? Integer.MAX_VALUE : entries + n;
        save();
        final String total = Integer.toString(entries);
        later(config.entryDelayMillis, () -> sendToGame("setEntries", total));
    }

    public synchronized void spendHP(String count) {
        refill();
        int n = Math.max(0, parseInt(count));
        boolean wasFull = lives >= config.maxLives;
        lives = Math.max(0, lives - n);
        if (wasFull && lives < config.maxLives) refillAtMillis = nowMillis() + config.refillPeriodSeconds * 1000L;
        save();
        sendLives();
    }

    public void showRewardedVideo() {
        log("rewarded video (stand-in)");
        runOnUiThread(() -> presentRewardedVideo(0, this::refillAll, null));
    }

    public void showRewardedVideoWithType(String type) {
        final int t = parseInt(type);
        log("rewarded video of type " + t + " (stand-in)");
        runOnUiThread(() -> presentRewardedVideo(t, t % 10 == 0 ? this::refillAll : null,
                () -> sendToGame("onRewardedVideoCompleted", Integer.toString(t))));
    }

    /**
     * Optional: the run just ended, {@code "ROWS,COINS"}. Kept in a best-of list (by rows, then
     * coins) that a real app could show as a leaderboard or reward. A game whose host lacks this
     * method asks once and never again.
     */
    public synchronized void runEnded(String result) {
        String[] parts = result == null ? new String[0] : result.split(",", -1);
        int rows = parts.length == 2 ? parseCount(parts[0]) : -1;
        int coins = parts.length == 2 ? parseCount(parts[1]) : -1;
        if (rows < 0 || coins < 0) {
            log("runEnded needs ROWS,COINS, not \"" + result + "\"; not kept");
            return;
        }
        int at = 0;
        while (at < best.size() && (best.get(at)[0] > rows || (best.get(at)[0] == rows && best.get(at)[1] >= coins))) ++at;
        if (at >= BEST_RUNS) return;
        best.add(at, new int[] {rows, coins});
        if (best.size() > BEST_RUNS) best.remove(best.size() - 1);
        save();
    }

    /** Optional: a short vibration of {@code milliseconds}, on death and as a chest opens. */
    public void vibrate(String milliseconds) {
        presentVibration(Math.max(0, parseInt(milliseconds)));
    }

    /** The best runs so far, best first: "ROWS,COINS" each. */
    public synchronized List<String> bestRuns() {
        List<String> out = new ArrayList<>();
        for (int[] r : best) out.add(r[0] + "," + r[1]);
        return out;
    }

    /** Part of the host's interface; the game does not call it. Adds lives up to the maximum. */
    public synchronized void earnHP(String count) {
        int n = Math.max(0, parseInt(count));
        lives = (int) Math.min(config.maxLives, (long) lives + n);
        if (lives >= config.maxLives) refillAtMillis = NONE;
        save();
        sendLives();
    }

    // --- what a real app replaces ------------------------------------------------------------

    /**
     * Runs {@code action} on the UI thread: this stand-in's own event-loop thread, "farmhop-ui"
     * (at once when called there, or when the activity is not running). An Activity has this
     * method itself (final): delete this one when the class extends Activity.
     */
    public void runOnUiThread(Runnable action) {
        ExecutorService ui;
        synchronized (this) {
            ui = uiThread;
        }
        if (ui != null && Thread.currentThread() != uiThreadItself) {
            try {
                ui.execute(() -> {
                    try {
                        action.run();
                    } catch (RuntimeException e) {
                        log("a UI task failed: " + e);
                    }
                });
                return;
            } catch (java.util.concurrent.RejectedExecutionException e) {
                // destroyed meanwhile: run it here
            }
        }
        action.run();
    }

    /**
     * Shows an interstitial advert and runs {@code done} once it is closed (any thread). Called
     * on the UI thread.
     */
    protected void presentInterstitial(Runnable done) {
        later(config.advertMillis, done);
    }

    /**
     * Plays a rewarded video of a type (0 for the untyped one). Once it has been watched, runs
     * {@code reward} when not null, then {@code completed} when not null (any thread). Called on
     * the UI thread.
     */
    protected void presentRewardedVideo(int type, Runnable reward, Runnable completed) {
        later(config.videoMillis, () -> {
            if (reward != null) reward.run();
            if (completed != null) completed.run();
        });
    }

    /** Buzzes the device; a phone app calls its Vibrator here. The reference host only notes it. */
    protected void presentVibration(int milliseconds) {
    }

    /** The wall clock of the refill clock, in milliseconds. */
    protected long nowMillis() {
        return System.currentTimeMillis();
    }

    protected void log(String line) {
        System.err.println("host: " + line);
    }

    /** One message to the game's receiver. */
    protected void sendToGame(String method, String arg) {
        FarmhopNative.sendMessage(RECEIVER, method, arg);
    }

    // --- the state and the messages -------------------------------------------------------------

    /** Tells the game everything it mirrors: what a host sends at start. */
    public synchronized void announce() {
        ++announcements;
        refill();
        sendToGame("setCountry", country());
        sendToGame("setMaxHp", Integer.toString(config.maxLives));
        sendToGame("setRefillPeriod", Integer.toString(config.refillPeriodSeconds));
        sendLives();
        sendToGame("setEntries", Integer.toString(entries));
        sendToGame("updateEntryUI", "");
        sendToGame(rewardedVideo ? "setRewardedVideo" : "clearRewardedVideo", "");
        sendToGame(doubleReward ? "setDoubleReward" : "clearDoubleReward", "");
    }

    /** A double-reward period starts now (for {@code seconds}, or until ended when 0). */
    public synchronized void startDoubleReward(int seconds) {
        doubleReward = true;
        sendToGame("setDoubleReward", "");
        if (seconds > 0) later(seconds * 1000L, this::endDoubleReward);
    }

    public synchronized void endDoubleReward() {
        if (!doubleReward) return;
        doubleReward = false;
        sendToGame("clearDoubleReward", "");
    }

    /** A rewarded video became ready or stopped being ready. */
    public synchronized void setRewardedVideoReady(boolean ready) {
        rewardedVideo = ready;
        sendToGame(ready ? "setRewardedVideo" : "clearRewardedVideo", "");
    }

    public synchronized int lives() {
        return lives;
    }

    public synchronized int entries() {
        return entries;
    }

    /** How many times a game asked for this activity (each start of a game asks once). */
    public synchronized int announcements() {
        return announcements;
    }

    /** Seconds to the next refill, or -1 when none is due. */
    public synchronized int secondsToRefill() {
        if (lives >= config.maxLives || refillAtMillis == NONE) return -1;
        return (int) Math.max(0, (refillAtMillis - nowMillis()) / 1000);
    }

    private void sendLives() {
        sendToGame("hpNumSync", Integer.toString(lives));
        sendToGame("hpTimeSync", Integer.toString(secondsToRefill()));
    }

    private synchronized void refillAll() {
        lives = config.maxLives;
        refillAtMillis = NONE;
        save();
        sendLives();
    }

    private synchronized void tick() {
        if (refill()) sendLives();
    }

    // Catches up with the wall clock: one life for each period that passed, the clock stopping
    // once the lives are full. True when lives arrived. A clock moved back (by the player or a
    // time-zone change) would leave the refill due years ahead: it is never due more than one
    // period from now.
    private boolean refill() {
        if (refillAtMillis == NONE) return false;
        long now = nowMillis();
        boolean changed = false;
        long periodMillis = Math.max(0, config.refillPeriodSeconds) * 1000L;
        if (refillAtMillis - now > periodMillis) {
            refillAtMillis = now + periodMillis;
            save();
        }
        while (lives < config.maxLives && now >= refillAtMillis) {
            ++lives;
            changed = true;
            refillAtMillis = config.refillPeriodSeconds > 0 ? refillAtMillis + config.refillPeriodSeconds * 1000L : now;
        }
        if (lives >= config.maxLives) refillAtMillis = NONE;
        if (changed) save();
        return changed;
    }

    private void later(long millis, Runnable task) {
        ScheduledExecutorService t;
        synchronized (this) {
            t = timers;
        }
        if (t == null) {  // not running (made by the game's constructor call, or destroyed)
            task.run();
            return;
        }
        try {
            t.schedule(() -> {
                try {
                    task.run();
                } catch (RuntimeException e) {
                    log("a timed answer failed: " + e);
                }
            }, Math.max(0, millis), TimeUnit.MILLISECONDS);
        } catch (java.util.concurrent.RejectedExecutionException e) {
            log("destroyed: an answer was dropped");
        }
    }

    private String country() {
        if (config.country != null && !config.country.isEmpty()) return config.country;
        Locale locale = Locale.getDefault();
        if ("ja".equals(locale.getLanguage())) return "JP";
        String c = locale.getCountry();
        return c == null || c.isEmpty() ? "US" : c.toUpperCase(Locale.ROOT);
    }

    /** Integers from the game: blanks and a sign allowed; anything else is 0, as the game reads the host. */
    static int parseInt(String text) {
        if (text == null) return 0;
        String t = text.trim();
        if (t.startsWith("+")) t = t.substring(1);
        try {
            return Integer.parseInt(t);
        } catch (NumberFormatException e) {
            return 0;
        }
    }

    /** A whole number from 0 up (blanks around it allowed), or -1. */
    static int parseCount(String text) {
        try {
            int n = Integer.parseInt(text.trim());
            return n >= 0 ? n : -1;
        } catch (NumberFormatException e) {
            return -1;
        }
    }

    // Reads the account. A value that cannot be read is reported and takes its default, every
    // other value is kept, and the file as it was is kept aside (copied: the next save replaces
    // the file itself). A file that cannot be read at all is never written over: the account
    // then lives in memory only.
    private void load() {
        best.clear();
        lives = config.maxLives;
        entries = 0;
        refillAtMillis = NONE;
        storeBlocked = null;
        if (config.storeFile == null) return;
        Path file = Paths.get(config.storeFile);
        if (!lock(file)) {
            storeBlocked = "another game is using it";
            log("another game is using " + file + "; the account is not saved");
        }
        if (!Files.exists(file)) return;
        Properties p = new Properties();
        try (InputStream in = Files.newInputStream(file)) {
            p.load(in);
        } catch (IOException | IllegalArgumentException e) {
            storeBlocked = e.toString();
            log("cannot read " + file + ": " + e + "; left as it is, and the account is not saved");
            lives = config.maxLives;
            return;
        }
        List<String> bad = new ArrayList<>();
        Long e = readLong(p, "entries", bad);
        if (e != null) entries = (int) Math.max(0, Math.min(Integer.MAX_VALUE, e));
        Long l = readLong(p, "lives", bad);
        if (l != null) lives = (int) Math.max(0, Math.min(config.maxLives, l));
        Long at = readLong(p, "refillAtMillis", bad);
        if (lives < config.maxLives)
            refillAtMillis = at != null ? at : nowMillis() + config.refillPeriodSeconds * 1000L;
        for (String run : p.getProperty("best", "").split(";")) {
            String[] parts = run.split(",", -1);
            if (parts.length == 2 && parseCount(parts[0]) >= 0 && parseCount(parts[1]) >= 0 && best.size() < BEST_RUNS)
                best.add(new int[] {parseCount(parts[0]), parseCount(parts[1])});
        }
        if (bad.isEmpty()) return;
        String kept = keepAside(file);
        log("cannot read " + String.join(", ", bad) + " in " + file + "; kept every other value"
                + (kept != null ? "; the file as it was is kept as " + kept : "; could not keep a copy of it"));
        if (kept == null) storeBlocked = "no copy of the damaged file could be kept";
    }

    // True unless another game holds the lock beside `file`. Where no lock file can be made the
    // store goes without one: writing fails there anyway, and says so.
    private boolean lock(Path file) {
        unlock();
        Path lockFile = file.toAbsolutePath().resolveSibling(file.getFileName() + ".lock");
        FileChannel channel = null;
        try {
            Path dir = lockFile.getParent();
            if (dir != null) Files.createDirectories(dir);
            channel = FileChannel.open(lockFile, StandardOpenOption.CREATE, StandardOpenOption.WRITE);
            if (channel.tryLock() == null) {
                channel.close();
                return false;
            }
            lockChannel = channel;
            return true;
        } catch (OverlappingFileLockException e) {  // held by another activity in this process
            try {
                channel.close();
            } catch (IOException ignored) {
                // closing only gives the descriptor back
            }
            return false;
        } catch (IOException e) {
            return true;
        }
    }

    private void unlock() {
        if (lockChannel == null) return;
        try {
            lockChannel.close();  // releases the lock
        } catch (IOException ignored) {
            // the descriptor is gone either way
        }
        lockChannel = null;
    }

    // The whole number stored under `key`, null when it is missing or cannot be read (then named
    // in `bad`).
    private static Long readLong(Properties p, String key, List<String> bad) {
        String v = p.getProperty(key);
        if (v == null) return null;
        try {
            return Long.parseLong(v.trim());
        } catch (NumberFormatException e) {
            bad.add(key + "=" + v);
            return null;
        }
    }

    // Copies `file` to a new name of its own beside it; null when that fails.
    private String keepAside(Path file) {
        String stamp = new SimpleDateFormat("yyyyMMdd-HHmmss", Locale.ROOT).format(new Date());
        for (int n = 1; n < 1000; ++n) {
            Path to = file.resolveSibling(file.getFileName() + ".corrupt-" + stamp + (n == 1 ? "" : "-" + n));
            try {
                Files.copy(file, to);  // refuses to replace an earlier copy
                return to.toString();
            } catch (FileAlreadyExistsException e) {
                continue;
            } catch (IOException e) {
                log("cannot keep a copy of " + file + ": " + e);
                return null;
            }
        }
        return null;
    }

    private void save() {
        if (config.storeFile == null || storeBlocked != null) return;
        Path file = Paths.get(config.storeFile);
        Properties p = new Properties();
        p.setProperty("entries", Integer.toString(entries));
        p.setProperty("lives", Integer.toString(lives));
        if (refillAtMillis != NONE) p.setProperty("refillAtMillis", Long.toString(refillAtMillis));
        p.setProperty("best", String.join(";", bestRuns()));
        try {
            // A link is written through: the file it names is replaced, the link stays.
            for (int hop = 0; hop < 40 && Files.isSymbolicLink(file); ++hop)
                file = file.toAbsolutePath().resolveSibling(Files.readSymbolicLink(file));
            Path dir = file.toAbsolutePath().getParent();
            if (dir != null) Files.createDirectories(dir);
            Path tmp = Files.createTempFile(dir, "host", ".tmp");
            try (OutputStream out = Files.newOutputStream(tmp)) {
                p.store(out, "farmhop reference host");
            }
            Files.move(tmp, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            log("cannot write " + file + ": " + e.getMessage());
        }
    }
}
