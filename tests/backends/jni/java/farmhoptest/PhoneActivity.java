// A host activity as an app writes one around the game, driven the way the platform drives it:
// its lifecycle moments run on the UI thread (the reference host's own event-loop thread), and
// everything that reaches the game is queued to the GL view's render thread. The renderer makes
// the game at the first onSurfaceCreated and tells it of every later one (a new context).
package farmhoptest;

import app.quenby.game.sdk.MainPageV4Activity;
import farmhop.FarmhopNative;

import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;

final class PhoneActivity implements GlView.Renderer {
    final MainPageV4Activity host;
    final GlView view;
    final AtomicLong game = new AtomicLong();
    private final String assets, settings;
    private volatile int width, height;
    private volatile int creates;
    /** False: a host that keeps its game across a new context without calling surfaceCreated. */
    volatile boolean announcesNewContexts = true;
    /** Where onDestroy's destroy happened: the queued event on the render thread, or the UI thread. */
    static final java.util.concurrent.atomic.AtomicInteger destroyedOnRenderThread = new java.util.concurrent.atomic.AtomicInteger(),
            destroyedOnUiThread = new java.util.concurrent.atomic.AtomicInteger();

    PhoneActivity(MainPageV4Activity host, String assets, String settings, int width, int height) {
        this.host = host;
        this.assets = assets;
        this.settings = settings;
        this.width = width;
        this.height = height;
        view = new GlView("GLThread", this, width, height);
    }

    // --- the renderer, on the render thread ----------------------------------------------------

    @Override
    public void onSurfaceCreated() {
        long g = game.get();
        if (g == 0) {
            game.set(FarmhopNative.create(null, assets, settings));
            ++creates;
        } else if (announcesNewContexts) {
            FarmhopNative.surfaceCreated(g);
        }
    }

    @Override
    public void onSurfaceChanged(int w, int h) {
        FarmhopNative.surfaceChanged(game.get(), w, h);
    }

    @Override
    public void onDrawFrame() {
        FarmhopNative.frame(game.get());
    }

    // --- the activity's moments, each run on the UI thread; the caller waits for it --------------

    void onPause() throws Exception {
        onUi(() -> {
            long g = game.get();
            view.queueEvent(() -> FarmhopNative.pause(g));
            try {
                view.onPause();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        });
    }

    void onResume() throws Exception {
        onUi(() -> {
            view.onResume();
            long g = game.get();
            view.queueEvent(() -> FarmhopNative.resume(g));
        });
    }

    void onLowMemory() throws Exception {
        onUi(() -> {
            long g = game.get();
            view.queueEvent(() -> FarmhopNative.lowMemory(g));
        });
    }

    /** The device turned: the view keeps its context and gets the other size. */
    void rotate() throws Exception {
        onUi(() -> {
            int w = width;
            width = height;
            height = w;
            view.resize(width, height);
        });
    }

    /**
     * onDestroy as the guide has it: the destroy is queued to the render thread, and once the
     * view has stopped that thread (which may drop the event), whatever is left is destroyed on
     * the UI thread. `exitAtOnce` has the view stop its thread while the event is being queued.
     */
    void onDestroy(boolean exitAtOnce) throws Exception {
        onUi(() -> {
            view.queueEvent(() -> {
                long g = game.getAndSet(0);
                if (g != 0) {
                    FarmhopNative.destroy(g);
                    destroyedOnRenderThread.incrementAndGet();
                }
            });
            if (exitAtOnce) view.requestExit();
        });
        view.requestExitAndWait();
        onUi(() -> {
            long g = game.getAndSet(0);
            if (g != 0) {
                FarmhopNative.destroy(g);
                destroyedOnUiThread.incrementAndGet();
            }
        });
    }

    int width() {
        return width;
    }

    int height() {
        return height;
    }

    int creates() {
        return creates;
    }

    // --- input: a finger on the screen, from the UI thread ------------------------------------

    void touch(int action, float x, float y) throws Exception {
        onUi(() -> {
            long g = game.get();
            view.queueEvent(() -> FarmhopNative.touch(g, action, 0, x, y));
        });
    }

    void tap(float x, float y) throws Exception {
        touch(FarmhopNative.TOUCH_DOWN, x, y);
        view.drawFrames(2);
        touch(FarmhopNative.TOUCH_UP, x, y);
        view.drawFrames(2);
    }

    void swipe(float x, float y, float dx, float dy) throws Exception {
        touch(FarmhopNative.TOUCH_DOWN, x, y);
        view.drawFrames(1);
        touch(FarmhopNative.TOUCH_MOVE, x + dx / 2, y + dy / 2);
        view.drawFrames(1);
        touch(FarmhopNative.TOUCH_UP, x + dx, y + dy);
        view.drawFrames(2);
    }

    /** The game's state (FarmhopNative.state), asked on the render thread. */
    String state() throws Exception {
        return view.onRenderThread(() -> FarmhopNative.state(game.get()));
    }

    private void onUi(Runnable moment) throws Exception {
        onUi(host, moment);
    }

    /** Runs `moment` on the host's UI thread and waits for it. */
    static void onUi(MainPageV4Activity host, Runnable moment) throws Exception {
        CompletableFuture<Void> done = new CompletableFuture<>();
        host.runOnUiThread(() -> {
            try {
                moment.run();
                done.complete(null);
            } catch (Throwable t) {
                done.completeExceptionally(t);
            }
        });
        done.get(60, TimeUnit.SECONDS);
    }
}
