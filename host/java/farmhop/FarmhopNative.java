// The Java side of the native game library (libfarmhop.so): the messages a host sends to the
// game, and the lifecycle calls a host activity makes. The native methods are registered by the
// library when it loads (or by a desktop program that embeds a JVM), not found by name.
package farmhop;

public final class FarmhopNative {
    private FarmhopNative() {}

    /** Touch actions, the values of Android's MotionEvent actions for one pointer. */
    public static final int TOUCH_DOWN = 0;
    public static final int TOUCH_UP = 1;
    public static final int TOUCH_MOVE = 2;
    public static final int TOUCH_CANCEL = 3;

    /**
     * Queues a named message with one text argument for the scene object named {@code target}
     * (null or empty: the game's host-message receiver). Any thread may call it, at any time; the
     * game delivers queued messages on its own thread between frames, in arrival order. A message
     * sent while no game is running is dropped (the next game that starts logs how many were).
     * A null {@code arg} is the empty text.
     */
    public static native void sendMessage(String target, String method, String arg);

    // The lifecycle of one game. Every call below is made on the game's thread (the GL render
    // thread on a phone: the thread that called create), except destroy, which any thread may
    // make, also once the render thread has ended.

    /**
     * Creates a game keeping its settings in {@code settingsDir}; returns its handle, or 0 when it
     * could not start (the reason is logged). The thread that calls create is the game's thread.
     * The game reads its assets from {@code assetManager}, the activity's
     * {@code getAssets()} (an {@code android.content.res.AssetManager}: the files packed under the
     * package's assets/ folder, read in place). Without one (null: a desktop host, tests) it reads
     * them from {@code assets}: a folder, or a zip archive laid out as an app package.
     */
    public static native long create(Object assetManager, String assets, String settingsDir);

    /**
     * A new GL context is current on the game's thread (GLSurfaceView.Renderer.onSurfaceCreated
     * for a game made earlier): the game makes every GL object again in it, as the old context
     * took its objects with it. The game itself (its scene, run, lives and coins) goes on.
     */
    public static native void surfaceCreated(long game);

    /** The drawing surface has this size in pixels (again, after a surfaceDestroyed). */
    public static native void surfaceChanged(long game, int width, int height);

    /**
     * The parts of the surface that a display cutout, rounded corners or the system's bars may
     * cover, in pixels from the left, top, right and bottom edge (on a phone: the insets of
     * {@code WindowInsets}, for the cutout and the system bars). Optional: a host that never calls
     * it gets the whole surface as safe. The lives, coins and score keep clear of these parts;
     * full-screen layers still reach every edge. Call it again when the insets change (a
     * rotation); a negative inset is refused (logged).
     */
    public static native void safeArea(long game, int left, int top, int right, int bottom);

    /** The drawing surface is gone: nothing is drawn until the next surfaceChanged. */
    public static native void surfaceDestroyed(long game);

    /** Runs one frame, timed by the real clock. */
    public static native void frame(long game);

    /**
     * One pointer event: an action above, the pointer's id, and its position in surface pixels
     * with the origin at the top-left (as the platform reports it).
     */
    public static native void touch(long game, int action, int pointerId, float x, float y);

    /** The activity went to the background / came back: time stops / goes on. */
    public static native void pause(long game);
    public static native void resume(long game);

    /**
     * Memory is short: the game lets go of what it can make again (the painted pictures and the
     * glyphs of its screens), each made again when it is next shown.
     */
    public static native void lowMemory(long game);

    /**
     * The game's state as one line of JSON (what it shows, the run's rows, lives and coins), for
     * diagnostics; null for a handle that is not the live game's.
     */
    public static native String state(long game);

    /**
     * Where the screens' buttons and edge-anchored elements are now, as one line of JSON (the
     * surface's size, its safe area, each element's rectangle in pixels from the bottom-left), for
     * diagnostics; null for a handle that is not the live game's.
     */
    public static native String layout(long game);

    /**
     * Ends the game and frees everything it held. The handle is invalid afterwards. Any thread
     * may call it, also after the render thread has ended; called from another thread while the
     * game's thread still runs, the game is finished off there at that thread's next call.
     */
    public static native void destroy(long game);
}
