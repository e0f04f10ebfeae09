// The native library on a GL surface that comes and goes, driven as a phone drives it: a GL
// view's render thread with a real EGL context (Mesa, no display), the activity's moments on the
// reference host's UI thread. One scenario per run; exits 0 when every check holds, else prints
// what failed and exits 1.
//   java farmhoptest.SurfaceLossTest SCENARIO LIBRARY ASSET_DIR SETTINGS_DIR
// Scenarios: pause-resume, untold-new-context, rotation, destroy-as-render-thread-exits, create-destroy-cycles,
// advert-on-ui-thread.
package farmhoptest;

import app.quenby.game.sdk.MainPageV4Activity;
import farmhop.FarmhopNative;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.HashSet;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

public final class SurfaceLossTest {
    private static int failures = 0;
    private static String assets, settings;

    // A phone-shaped surface, small enough for a software rasterizer; taps are placed by its size.
    private static final int W = 540, H = 960;

    private static boolean check(boolean ok, String what) {
        if (!ok) {
            System.out.println("FAIL: " + what);
            ++failures;
        }
        return ok;
    }

    // --- the drawn frame ----------------------------------------------------------------------

    // Rough classes of lit colours, wide enough for the light and the water's shimmer.
    private static boolean grass(int r, int g, int b) {
        return g > r + 30 && g > b + 30;
    }

    private static boolean track(int r, int g, int b) {
        return r > 140 && r >= g && g > b && r - b > 45;
    }

    private static boolean water(int r, int g, int b) {
        return b > r + 60 && b > g + 10;
    }

    /** Shares of the frame's pixels by kind of ground, and how many colours it has. */
    static final class Look {
        final double grass, track, water, black;
        final int colours, glError;

        Look(GlView.Frame f) {
            int g = 0, t = 0, w = 0, k = 0, n = f.width * f.height;
            Set<Integer> seen = new HashSet<>();
            for (int i = 0; i < n; ++i) {
                int r = f.rgba[i * 4] & 0xff, gr = f.rgba[i * 4 + 1] & 0xff, b = f.rgba[i * 4 + 2] & 0xff;
                if (grass(r, gr, b)) ++g;
                if (track(r, gr, b)) ++t;
                if (water(r, gr, b)) ++w;
                if (r + gr + b < 30) ++k;
                if (i % 7 == 0) seen.add((r << 16) | (gr << 8) | b);
            }
            grass = g / (double) n;
            track = t / (double) n;
            water = w / (double) n;
            black = k / (double) n;
            colours = seen.size();
            glError = f.glError;
        }

        @Override
        public String toString() {
            return String.format("grass %.3f, track %.3f, water %.4f, black %.3f, %d colours", grass, track, water,
                    black, colours);
        }
    }

    /** Empty when the frame shows the title over the farm (its grounds, whichever are in view); else what is wrong. */
    static String titleProblem(GlView.Frame f) {
        if (f == null || f.rgba == null) return "no frame was read";
        Look look = new Look(f);
        if (look.glError != 0) return "GL error 0x" + Integer.toHexString(look.glError);
        if (look.black > 0.5) return "mostly black (" + look + ")";
        if (look.colours < 200 || look.grass + look.track + look.water < 0.3) return "not the farm (" + look + ")";
        return "";
    }

    /**
     * Empty when the frame shows the farm: no GL error, many colours, grass and track, and water
     * too when `reference` (the same run drawn earlier) showed some; else what is wrong.
     */
    static String farmProblem(GlView.Frame f, Look reference) {
        if (f == null || f.rgba == null) return "no frame was read";
        Look look = new Look(f);
        if (look.glError != 0) return "GL error 0x" + Integer.toHexString(look.glError);
        if (look.black > 0.5) return "mostly black (" + look + ")";
        if (look.colours < 200 || look.grass < 0.2 || look.track < 0.05) return "not the farm (" + look + ")";
        if (reference != null && reference.water > 0.001 && look.water < reference.water / 2)
            return "the water is missing (" + look + "; before: " + reference + ")";
        return "";
    }

    /** Writes the frame as a PNG (top row first) into the scenario's folder, to look at. */
    static void save(GlView.Frame f, String name) throws java.io.IOException {
        if (f == null || f.rgba == null) return;
        java.awt.image.BufferedImage image =
                new java.awt.image.BufferedImage(f.width, f.height, java.awt.image.BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                int i = ((f.height - 1 - y) * f.width + x) * 4;
                image.setRGB(x, y, ((f.rgba[i] & 0xff) << 16) | ((f.rgba[i + 1] & 0xff) << 8) | (f.rgba[i + 2] & 0xff));
            }
        javax.imageio.ImageIO.write(image, "png", Paths.get(settings, name + ".png").toFile());
    }

    // --- the game's state ------------------------------------------------------------------------

    /** The run's rows, lives and coins, and the game-flow state, from FarmhopNative.state. */
    static final class Run {
        final int rows, lives, coins;
        final String flow;

        Run(String json) {
            rows = number(json, "\"how_far\":(-?\\d+)");
            lives = number(json, "\"lives\":\\{\"num\":(-?\\d+)");
            coins = number(json, "\"coins\":\\{\"num\":(-?\\d+)");
            Matcher m = Pattern.compile("\"game_state\":\"(\\w+)\"").matcher(json == null ? "" : json);
            flow = m.find() ? m.group(1) : "?";
        }

        private static int number(String json, String pattern) {
            Matcher m = Pattern.compile(pattern).matcher(json == null ? "" : json);
            return m.find() ? Integer.parseInt(m.group(1)) : Integer.MIN_VALUE;
        }

        boolean sameAs(Run o) {
            return rows == o.rows && lives == o.lives && coins == o.coins;
        }

        @Override
        public String toString() {
            return "rows " + rows + ", lives " + lives + ", coins " + coins + " (" + flow + ")";
        }
    }

    // --- playing -------------------------------------------------------------------------------

    /** Past the life gate into a run, and a few hops forward. */
    static Run startRun(PhoneActivity a, int hops) throws Exception {
        a.view.drawFrames(20);
        check(a.game.get() != 0, "the game was not made at the first onSurfaceCreated");
        // The check-life button, 280 px below the middle; then the title starts the run.
        a.tap(W / 2f, H / 2f + 280);
        a.view.drawFrames(20);
        a.tap(W / 2f, 300);
        a.view.drawFrames(20);
        for (int i = 0; i < hops; ++i) {
            a.swipe(W / 2f, 600, 0, -150);
            a.view.drawFrames(12);
        }
        Run run = settle(a);
        check(run.lives == 4, "the run did not spend a life: " + run);
        return run;
    }

    /** Draws until the player has landed and the run's numbers stand still; gives them. */
    static Run settle(PhoneActivity a) throws Exception {
        Run last = null;
        for (int i = 0; i < 100; ++i) {
            a.view.drawFrames(10);
            String state = a.state();
            Run now = new Run(state);
            if (last != null && now.sameAs(last) && !state.contains("\"hopping\":true")) return now;
            last = now;
        }
        check(false, "the run did not settle: " + last);
        return last;
    }

    static MainPageV4Activity referenceHost() {
        // A long refill period: no life comes back while a scenario runs.
        MainPageV4Activity host = new MainPageV4Activity(TestHosts.quick("US", false, 5, 3600));
        host.onCreate();
        return host;
    }

    // --- the scenarios ---------------------------------------------------------------------------

    // 50 pauses, each dropping the context; after each resume the game makes its GL objects again
    // in the new one and the frame shows the farm, with the run as it was. Along the way: the
    // surface destroyed before some pauses, low memory while paused and while drawing, and a few
    // pauses with the context preserved (no onSurfaceCreated then).
    static void pauseResume() throws Exception {
        PhoneActivity a = new PhoneActivity(referenceHost(), assets, settings, W, H);
        Run before = startRun(a, 3);
        check(before.rows > 0, "three hops forward made no rows: " + before);
        GlView.Frame first = a.view.drawAndRead();
        save(first, "before-pause");
        String problem0 = farmProblem(first, null);
        check(problem0.isEmpty(), "before any pause: " + problem0);
        Look reference = new Look(first);
        System.out.println("before the first pause: " + reference);
        int contexts = a.view.contextsMade();
        for (int cycle = 1; cycle <= 55; ++cycle) {
            boolean preserve = cycle > 50;
            a.view.setPreserveContextOnPause(preserve);
            if (cycle % 2 == 0) {
                long g = a.game.get();
                a.view.queueEvent(() -> FarmhopNative.surfaceDestroyed(g));
            }
            a.onPause();
            if (cycle % 10 == 3) a.onLowMemory();  // no context: dropped at the next frame
            a.onResume();
            if (cycle % 10 == 7) a.onLowMemory();  // dropped at once
            GlView.Frame f = a.view.drawAndRead();
            if (cycle == 1 || cycle == 7 || cycle == 13 || cycle == 55) save(f, "after-pause-" + cycle);
            String problem = farmProblem(f, reference);
            Run now = new Run(a.state());
            boolean ok = check(problem.isEmpty(), "pause " + cycle + ": the frame after resuming: " + problem);
            ok &= check(now.sameAs(before), "pause " + cycle + ": the run was " + before + ", now " + now);
            if (!ok) break;
        }
        check(a.view.contextsMade() == contexts + 50,
                "50 fresh contexts were expected, " + (a.view.contextsMade() - contexts) + " were made");
        check(a.creates() == 1, "the game was made " + a.creates() + " times");
        a.onDestroy(false);
    }

    // A host that keeps its game across new contexts without calling surfaceCreated: the game
    // sees that its objects are not in the context and makes them again.
    static void untoldNewContext() throws Exception {
        PhoneActivity a = new PhoneActivity(referenceHost(), assets, settings, W, H);
        a.announcesNewContexts = false;
        Run before = startRun(a, 1);
        Look reference = new Look(a.view.drawAndRead());
        for (int cycle = 1; cycle <= 5; ++cycle) {
            a.onPause();
            a.onResume();
            String problem = farmProblem(a.view.drawAndRead(), reference);
            Run now = new Run(a.state());
            check(problem.isEmpty(), "pause " + cycle + ": the frame after resuming: " + problem);
            check(now.sameAs(before), "pause " + cycle + ": the run was " + before + ", now " + now);
        }
        check(a.view.contextsMade() == 6, "5 fresh contexts were expected");
        a.onDestroy(false);
    }

    // The device turns to landscape in the middle of a run and back: each frame shows the farm at
    // the new size, the run goes on as it was.
    static void rotation() throws Exception {
        PhoneActivity a = new PhoneActivity(referenceHost(), assets, settings, W, H);
        Run before = startRun(a, 2);
        Look portrait = new Look(a.view.drawAndRead()), landscapeLook = null;
        for (int turn = 1; turn <= 4; ++turn) {
            a.rotate();
            GlView.Frame f = a.view.drawAndRead();
            save(f, "turn-" + turn);
            boolean landscape = turn % 2 == 1;
            check(f != null && (f.width > f.height) == landscape, "turn " + turn + ": the surface did not turn");
            // Each way round is compared with the same view drawn before (the first landscape one
            // with nothing: it sees the farm from another shape).
            String problem = farmProblem(f, landscape ? landscapeLook : portrait);
            check(problem.isEmpty(), "turn " + turn + (landscape ? " (landscape)" : " (portrait)") + ": " + problem);
            if (landscape && landscapeLook == null && f != null && f.rgba != null) landscapeLook = new Look(f);
            a.view.drawFrames(10);
            Run now = new Run(a.state());
            check(now.sameAs(before), "turn " + turn + ": the run was " + before + ", now " + now);
        }
        // The run plays on in portrait: one more hop forward.
        a.swipe(W / 2f, 600, 0, -150);
        a.view.drawFrames(30);
        Run after = new Run(a.state());
        check(after.rows >= before.rows, "after turning back: " + after);
        check(a.view.contextsMade() == 1, "a turn made a new context");
        a.onDestroy(false);
    }

    // onDestroy queues the destroy to the render thread while the view stops that thread: the
    // event may run or be dropped; either way the game is destroyed once (on the render thread,
    // or on the UI thread after it ended) and the next activity's game starts. Also a destroy
    // made straight from the UI thread while the render thread still draws.
    static void destroyAsRenderThreadExits() throws Exception {
        MainPageV4Activity host = referenceHost();
        for (int round = 1; round <= 24; ++round) {
            PhoneActivity a = new PhoneActivity(host, assets, settings, W, H);
            a.view.drawFrames(3 + round % 5);
            if (!check(a.game.get() != 0, "round " + round + ": no game was made (the last one was not destroyed?)"))
                break;
            if (round % 3 == 0) {
                // Straight from the UI thread while the render thread goes on drawing: the game is
                // finished off at the render thread's next call.
                PhoneActivity.onUi(host, () -> {
                    long g = a.game.getAndSet(0);
                    FarmhopNative.destroy(g);
                });
                a.view.drawFrames(2);
                a.view.requestExitAndWait();
            } else {
                a.onDestroy(round % 3 == 1);
            }
            check(!a.view.thread().isAlive(), "round " + round + ": the render thread did not end");
            check(a.game.get() == 0, "round " + round + ": the game handle was left");
        }
        System.out.println("onDestroy's destroy ran on the render thread " + PhoneActivity.destroyedOnRenderThread
                + " times, on the UI thread " + PhoneActivity.destroyedOnUiThread + " times");
        // And the render thread ends first, with the game never destroyed on it.
        PhoneActivity a = new PhoneActivity(host, assets, settings, W, H);
        a.view.drawFrames(3);
        a.view.requestExitAndWait();
        long g = a.game.getAndSet(0);
        PhoneActivity.onUi(host, () -> FarmhopNative.destroy(g));
        PhoneActivity next = new PhoneActivity(host, assets, settings, W, H);
        next.view.drawFrames(3);
        check(next.game.get() != 0, "no game after one destroyed once its render thread had ended");
        GlView.Frame title = next.view.drawAndRead();
        save(title, "title");
        String problem = titleProblem(title);
        check(problem.isEmpty(), "the next game's frame: " + problem);
        next.onDestroy(false);
    }

    // 100 games made, drawn and destroyed on one render thread in one context: the process's
    // resident memory stays flat.
    static void createDestroyCycles() throws Exception {
        MainPageV4Activity host = referenceHost();
        GlView view = new GlView("GLThread", new GlView.Renderer() {
            public void onSurfaceCreated() {}

            public void onSurfaceChanged(int w, int h) {}

            public void onDrawFrame() {}
        }, W, H);
        view.drawFrames(1);  // the context, current on the render thread from now on
        long warm = 0;
        long[] rss = new long[Integer.getInteger("cycles", 100) + 1];
        for (int cycle = 1; cycle < rss.length; ++cycle) {
            final int c = cycle;
            String problem = view.onRenderThread(() -> {
                long g = FarmhopNative.create(null, assets, settings);
                if (g == 0) return "create gave no game";
                FarmhopNative.surfaceChanged(g, W, H);
                for (int i = 0; i < 3; ++i) FarmhopNative.frame(g);
                int error = TestEgl.glError();
                FarmhopNative.destroy(g);
                if (error != 0) return "GL error 0x" + Integer.toHexString(error);
                if (c == 1 && FarmhopNative.state(g) != null) return "the destroyed game still answers";
                return c % 25 == 0 ? titleProblem(readBack()) : "";
            });
            if (!check(problem.isEmpty(), "cycle " + cycle + ": " + problem)) break;
            rss[cycle] = residentKb();
            if (cycle == 40) warm = rss[cycle];  // past the allocators' and the machine's warm-up
        }
        long growth = rss[100] - warm;
        StringBuilder curve = new StringBuilder("resident memory (KB) after each 10 cycles:");
        for (int i = 10; i < rss.length; i += 10) curve.append(' ').append(rss[i]);
        System.out.println(curve);
        // A game left behind (its scene, its atlas texture) would add well over 1 MB a cycle.
        check(growth < 8 * 1024, "resident memory grew " + growth + " KB over the last 60 cycles");
        view.requestExitAndWait();
        host.onDestroy();
    }

    private static GlView.Frame readBack() {
        // Called on the render thread right after a frame: the frame before the next one.
        return new GlView.Frame(W, H, TestEgl.glError(), TestEgl.readPixels(W, H));
    }

    // A host request the game makes on the render thread (the advert of a lost run) reaches the
    // Java host there, which shows its stand-in advert on its UI thread; the game's pause ends
    // when the advert's answer comes back.
    static void advertOnUiThread() throws Exception {
        RecordingHost host = new RecordingHost();
        host.onCreate();
        PhoneActivity a = new PhoneActivity(host, assets, settings, W, H);
        startRun(a, 0);
        // Hop forward until the run is lost. The farm is not seeded, so a tree may stand in the way:
        // a forward hop that gained no row is followed by a sideways one, to each side in turn, and
        // by a wait on the spot (where runners pass).
        Run run = new Run(a.state());
        boolean forward = true;
        int side = 150;
        for (int hop = 0; hop < 1000 && !run.flow.equals("LoseStatus"); ++hop) {
            int rowsBefore = run.rows;
            float dx = forward ? 0 : (side = -side);
            a.swipe(W / 2f, 600, dx, forward ? -150 : 0);
            a.view.drawFrames(forward ? 6 : 20);
            run = new Run(a.state());
            forward = !forward || run.rows > rowsBefore;
        }
        check(run.flow.equals("LoseStatus"), "1000 hops did not end the run: " + run);
        // The advert and its answer come from other threads on timers of their own: wait for them
        // by the clock, not by a count of frames, which a fast machine draws before they arrive.
        long deadline = System.nanoTime() + 20_000_000_000L;
        while (host.shownOn() == null && System.nanoTime() < deadline) a.view.drawFrames(1);
        check("GLThread".equals(host.requestedOn()),
                "showInterstitialAd reached the host on " + host.requestedOn() + ", not the render thread");
        check("farmhop-ui".equals(host.shownOn()), "the advert was shown on " + host.shownOn() + ", not the UI thread");
        a.view.drawFrames(30);
        String state = a.state();
        while (!state.contains("\"pause\":false") && System.nanoTime() < deadline) {
            a.view.drawFrames(1);
            state = a.state();
        }
        check(state.contains("\"pause\":false"), "the game still waits for the advert: " + state);
        a.onDestroy(false);
    }

    /** The reference host, noting the thread each advert was asked for on and shown on. */
    static final class RecordingHost extends MainPageV4Activity {
        private volatile String requestedOn, shownOn;

        RecordingHost() {
            super(TestHosts.quick("US", false, 5, 3600));
        }

        @Override
        public void showInterstitialAd() {
            requestedOn = Thread.currentThread().getName();
            super.showInterstitialAd();
        }

        @Override
        protected void presentInterstitial(Runnable done) {
            shownOn = Thread.currentThread().getName();
            super.presentInterstitial(done);
        }

        String requestedOn() {
            return requestedOn;
        }

        String shownOn() {
            return shownOn;
        }
    }

    /** Resident memory of this process in KB, after a collection of the Java heap. */
    static long residentKb() throws Exception {
        System.gc();
        for (String line : Files.readAllLines(Paths.get("/proc/self/status")))
            if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        return -1;
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 5) {
            System.out.println("usage: SurfaceLossTest SCENARIO LIBRARY EGL_HELPER ASSET_DIR SETTINGS_DIR");
            System.exit(2);
        }
        System.load(Paths.get(args[2]).toAbsolutePath().toString());
        System.load(Paths.get(args[1]).toAbsolutePath().toString());
        assets = args[3];
        Path dir = Paths.get(args[4], args[0]);
        Files.createDirectories(dir);
        Files.deleteIfExists(dir.resolve("settings.json"));
        settings = dir.toString();
        switch (args[0]) {
            case "pause-resume":
                pauseResume();
                break;
            case "untold-new-context":
                untoldNewContext();
                break;
            case "rotation":
                rotation();
                break;
            case "destroy-as-render-thread-exits":
                destroyAsRenderThreadExits();
                break;
            case "create-destroy-cycles":
                createDestroyCycles();
                break;
            case "advert-on-ui-thread":
                advertOnUiThread();
                break;
            default:
                System.out.println("unknown scenario " + args[0]);
                System.exit(2);
        }
        if (failures > 0) {
            System.out.println(failures + " check(s) failed");
            System.exit(1);
        }
        System.out.println("ok");
        System.exit(0);
    }
}
