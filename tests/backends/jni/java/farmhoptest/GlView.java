// A render thread that behaves as a phone's GL view drives its renderer: events queued from
// other threads run on it in order; a context is made when it is needed (onSurfaceCreated), the
// surface size is told before the next frame (onSurfaceChanged, also after a rotation); onPause
// drops the context (unless it is to be preserved) and onResume makes a new one; frames are drawn
// when asked for (the "when dirty" render mode). Events still queued when the thread is told to
// exit are dropped, as the platform's view drops them.
package farmhoptest;

import java.util.ArrayDeque;
import java.util.concurrent.Callable;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;

final class GlView {
    interface Renderer {
        void onSurfaceCreated();

        void onSurfaceChanged(int width, int height);

        void onDrawFrame();
    }

    /** What one drawn frame left in the framebuffer. */
    static final class Frame {
        final int width, height, glError;
        final byte[] rgba;  // bottom row first

        Frame(int width, int height, int glError, byte[] rgba) {
            this.width = width;
            this.height = height;
            this.glError = glError;
            this.rgba = rgba;
        }
    }

    private final Renderer renderer;
    private final Thread thread;
    // Guarded by this object.
    private final ArrayDeque<Runnable> events = new ArrayDeque<>();
    private boolean paused, pausedSeen, exit;
    private boolean preserveContext;
    private boolean sizeChanged = true;
    private int width, height;
    private int renderRequests;
    private int framesDrawn;
    private int contextsMade;
    private boolean capture;
    private Frame captured;
    private Throwable failure;
    // Only the render thread touches these.
    private long context;

    GlView(String name, Renderer renderer, int width, int height) {
        this.renderer = renderer;
        this.width = width;
        this.height = height;
        thread = new Thread(this::run, name);
        thread.start();
    }

    Thread thread() {
        return thread;
    }

    synchronized void setPreserveContextOnPause(boolean preserve) {
        preserveContext = preserve;
    }

    /** Runs on the render thread, after what was queued before. */
    synchronized void queueEvent(Runnable event) {
        events.add(event);
        notifyAll();
    }

    /** Runs `call` on the render thread and waits for its answer. */
    <T> T onRenderThread(Callable<T> call) throws Exception {
        CompletableFuture<T> answer = new CompletableFuture<>();
        queueEvent(() -> {
            try {
                answer.complete(call.call());
            } catch (Throwable t) {
                answer.completeExceptionally(t);
            }
        });
        try {
            return answer.get(60, TimeUnit.SECONDS);
        } catch (ExecutionException e) {
            throw new Exception("on the render thread: " + e.getCause(), e.getCause());
        }
    }

    /** The window's new size (a rotation): told to the renderer before the next frame. */
    synchronized void resize(int width, int height) {
        this.width = width;
        this.height = height;
        sizeChanged = true;
        ++renderRequests;
        notifyAll();
    }

    /** Returns once the render thread has paused (and dropped its context, unless preserved). */
    synchronized void onPause() throws InterruptedException {
        paused = true;
        pausedSeen = false;
        notifyAll();
        while (!pausedSeen && thread.isAlive()) wait(100);
    }

    synchronized void onResume() {
        paused = false;
        ++renderRequests;
        notifyAll();
    }

    /** Draws `n` frames, one after another, and returns once they are drawn. */
    void drawFrames(int n) throws Exception {
        for (int i = 0; i < n; ++i) {
            int target;
            synchronized (this) {
                target = framesDrawn + 1;
                ++renderRequests;
                notifyAll();
            }
            waitForFrame(target);
        }
    }

    /** Draws one frame and gives what it left in the framebuffer, with the GL error flag after it. */
    Frame drawAndRead() throws Exception {
        synchronized (this) {
            capture = true;
            captured = null;
            ++renderRequests;
            notifyAll();
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
            while (captured == null) {
                if (failure != null) throw new Exception("the render thread failed", failure);
                if (!thread.isAlive()) throw new IllegalStateException("the render thread has ended");
                long left = deadline - System.nanoTime();
                if (left <= 0) throw new TimeoutException("no frame was drawn within a minute");
                wait(Math.max(1, TimeUnit.NANOSECONDS.toMillis(left)));
            }
            return captured;
        }
    }

    synchronized int contextsMade() {
        return contextsMade;
    }

    /** Tells the render thread to end, dropping queued events, and waits until it has. */
    void requestExitAndWait() throws InterruptedException {
        requestExit();
        thread.join(60_000);
    }

    synchronized void requestExit() {
        exit = true;
        notifyAll();
    }

    private synchronized void waitForFrame(int target) throws Exception {
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
        while (framesDrawn < target) {
            if (failure != null) throw new Exception("the render thread failed", failure);
            if (!thread.isAlive()) throw new IllegalStateException("the render thread has ended");
            long left = deadline - System.nanoTime();
            if (left <= 0) throw new TimeoutException("no frame was drawn within a minute");
            wait(Math.max(1, TimeUnit.NANOSECONDS.toMillis(left)));
        }
    }

    private void dropContext() {
        if (context != 0) TestEgl.destroy(context);
        context = 0;
    }

    private void run() {
        try {
            loop();
        } catch (Throwable t) {
            synchronized (this) {
                failure = t;
                notifyAll();
            }
            System.out.println("FAIL: the render thread failed: " + t);
            t.printStackTrace(System.out);
        } finally {
            dropContext();
        }
    }

    private void loop() {
        while (true) {
            Runnable event = null;
            boolean created = false, changed = false, read = false;
            int w, h;
            synchronized (this) {
                while (true) {
                    if (exit) return;
                    if (!events.isEmpty()) {
                        event = events.poll();
                        break;
                    }
                    if (paused) {
                        // The surface goes in any case: a new one (of a size told again) on resume.
                        if (!preserveContext) dropContext();
                        sizeChanged = true;
                        pausedSeen = true;
                        notifyAll();
                        waitHere();
                        continue;
                    }
                    if (renderRequests > 0) {
                        if (context == 0) {
                            context = TestEgl.makeCurrent(width, height);
                            if (context == 0) throw new IllegalStateException("no EGL context could be made");
                            ++contextsMade;
                            created = true;
                            sizeChanged = true;
                        } else if (sizeChanged && !TestEgl.resize(context, width, height)) {
                            throw new IllegalStateException("the surface could not take the new size");
                        }
                        changed = sizeChanged;
                        sizeChanged = false;
                        renderRequests = 0;
                        read = capture;
                        capture = false;
                        break;
                    }
                    waitHere();
                }
                w = width;
                h = height;
            }
            if (event != null) {
                event.run();
                continue;
            }
            if (created) renderer.onSurfaceCreated();
            if (changed) renderer.onSurfaceChanged(w, h);
            renderer.onDrawFrame();
            Frame frame = null;
            if (read) {
                int error = TestEgl.glError();
                frame = new Frame(w, h, error, TestEgl.readPixels(w, h));
            }
            synchronized (this) {
                if (read) captured = frame;
                ++framesDrawn;
                notifyAll();
            }
        }
    }

    private void waitHere() {
        try {
            wait();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            exit = true;
        }
    }
}
