// The native library's lifecycle as a host activity drives it: load libfarmhop.so, create a
// game, size its surface, run frames, touch the check-life button, destroy it, and do it all
// again in the same process (a phone app recreates its activity on rotation). Exits 0 when every
// check holds; otherwise prints what failed and exits 1.
//   java farmhoptest.LifecycleTest LIBRARY ASSET_DIR SETTINGS_DIR
package farmhoptest;

import app.quenby.game.sdk.MainPageV4Activity;
import farmhop.FarmhopNative;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

public final class LifecycleTest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        if (!ok) {
            System.out.println("FAIL: " + what);
            ++failures;
        }
    }

    private static void frames(long game, int n) throws InterruptedException {
        for (int i = 0; i < n; ++i) {
            FarmhopNative.frame(game);
            Thread.sleep(5);
        }
    }

    // A tap in surface pixels from the top-left, as a touch screen reports it.
    private static void tap(long game, float x, float y) throws InterruptedException {
        FarmhopNative.touch(game, FarmhopNative.TOUCH_DOWN, 0, x, y);
        frames(game, 2);
        FarmhopNative.touch(game, FarmhopNative.TOUCH_UP, 0, x, y);
        frames(game, 2);
    }

    private static void swipe(long game, float x, float y, float dx, float dy) throws InterruptedException {
        FarmhopNative.touch(game, FarmhopNative.TOUCH_DOWN, 0, x, y);
        frames(game, 1);
        FarmhopNative.touch(game, FarmhopNative.TOUCH_MOVE, 0, x + dx / 2, y + dy / 2);
        frames(game, 1);
        FarmhopNative.touch(game, FarmhopNative.TOUCH_UP, 0, x + dx, y + dy);
        frames(game, 2);
    }

    // The rectangle {x, y, width, height} (pixels from the bottom-left) of the element at `path` in
    // the game's layout report, or null when it is not on the screen.
    private static double[] rect(String layout, String path) {
        java.util.regex.Matcher m = java.util.regex.Pattern.compile(
                "\\{\"path\":\"" + java.util.regex.Pattern.quote(path)
                + "\",\"x\":([-0-9.e]+),\"y\":([-0-9.e]+),\"width\":([-0-9.e]+),\"height\":([-0-9.e]+)").matcher(layout);
        if (!m.find()) return null;
        return new double[] {Double.parseDouble(m.group(1)), Double.parseDouble(m.group(2)),
                             Double.parseDouble(m.group(3)), Double.parseDouble(m.group(4))};
    }

    // The insets a host passes (a notch of 120 px at the top, a home bar of 80 px at the bottom):
    // the coin panel moves below the notch, the check-life view's shade still covers the surface,
    // and a refused inset changes nothing.
    private static void safeArea(long game, int round) throws InterruptedException {
        FarmhopNative.safeArea(game, 0, 120, 0, 80);
        FarmhopNative.safeArea(game, -5, 0, 0, 0);
        frames(game, 1);
        String layout = FarmhopNative.layout(game);
        check(layout != null && layout.contains("\"safe_area\":{\"left\":0.0,\"top\":120.0,\"right\":0.0,\"bottom\":80.0}"),
              "round " + round + ": the safe area is not the host's: " + layout);
        double[] coins = rect(layout == null ? "" : layout, "Canvas/GameCanvas/CoinPanel");
        check(coins != null && coins[1] + coins[3] <= 1920 - 120 && coins[1] + coins[3] > 1920 - 120 - 40,
              "round " + round + ": the coin panel is not just below the notch: " + layout);
        double[] shade = rect(layout == null ? "" : layout, "Canvas/GameCanvas/CheckLifeView");
        check(shade != null && shade[0] == 0 && shade[1] == 0 && shade[2] == 1080 && shade[3] == 1920,
              "round " + round + ": the check-life view does not cover the surface: " + layout);
        FarmhopNative.safeArea(game, 0, 0, 0, 0);
    }

    private static void play(String assets, String settings, int round) throws InterruptedException {
        long game = FarmhopNative.create(null, assets, settings);
        check(game != 0, "round " + round + ": create gave no game");
        if (game == 0) return;
        // A second game while one runs is refused.
        check(FarmhopNative.create(null, assets, settings) == 0, "round " + round + ": a second live game was made");
        FarmhopNative.surfaceChanged(game, 1080, 1920);
        frames(game, 20);
        safeArea(game, round);
        MainPageV4Activity host = MainPageV4Activity.current();
        check(host.announcements() == round, "round " + round + ": the game asked for its host "
                + host.announcements() + " times in all");
        int livesBefore = host.lives();
        // The check-life button, centred 560 px below the middle of a 1080x1920 surface.
        tap(game, 540, 960 + 560);
        frames(game, 20);
        check(host.lives() == livesBefore - 1, "round " + round + ": the tap on the check-life button spent no life (lives "
                + livesBefore + " -> " + host.lives() + ")");
        // The title starts the run; a few swipes play it.
        tap(game, 540, 600);
        frames(game, 10);
        for (int i = 0; i < 3; ++i) swipe(game, 540, 1200, 0, -300);
        FarmhopNative.pause(game);
        frames(game, 5);
        FarmhopNative.resume(game);
        frames(game, 5);
        FarmhopNative.destroy(game);
        // The handle is dead now: calls with it are refused, not followed.
        FarmhopNative.frame(game);
        FarmhopNative.destroy(game);
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 3) {
            System.out.println("usage: LifecycleTest LIBRARY ASSET_DIR SETTINGS_DIR");
            System.exit(2);
        }
        System.load(Paths.get(args[0]).toAbsolutePath().toString());
        Path settings = Paths.get(args[2], "settings.json");
        Files.deleteIfExists(settings);
        TestHosts.startReference("US", false, 5, 180);
        check(FarmhopNative.create(null, "/nonexistent/assets", args[2]) == 0, "a game was made without its assets");
        FarmhopNative.frame(0);
        FarmhopNative.frame(12345);
        play(args[1], args[2], 1);
        play(args[1], args[2], 2);
        // Both games kept the player's settings in the settings folder; the last wrote 3 lives.
        check(Files.exists(settings), "no settings file in the settings folder");
        if (Files.exists(settings)) {
            String text = new String(Files.readAllBytes(settings), "UTF-8");
            check(text.contains("\"NUMLIFE\": 3") || text.contains("\"NUMLIFE\":3"), "NUMLIFE is not 3 in " + text);
        }
        if (failures > 0) {
            System.out.println(failures + " check(s) failed");
            System.exit(1);
        }
        System.out.println("ok");
    }
}
