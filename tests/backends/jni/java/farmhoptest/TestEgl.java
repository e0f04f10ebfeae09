// The tests' own EGL helper (libfarmhop_test_egl.so): a fresh OpenGL ES 3 context of Mesa's on a
// pbuffer, current on the calling thread, and the drawn frame read back.
package farmhoptest;

final class TestEgl {
    private TestEgl() {}

    /** A new context on a new width x height pbuffer, current on this thread; 0 when it failed. */
    static native long makeCurrent(int width, int height);

    /** A new surface of this size for the context, made current (false: failed, the old one kept). */
    static native boolean resize(long context, int width, int height);

    /** Nothing current any more; the context and its surface are destroyed. */
    static native void destroy(long context);

    /** The first GL error flag since the last call, 0 for none; clears them all. */
    static native int glError();

    /** The framebuffer's pixels as RGBA bytes, bottom row first. */
    static native byte[] readPixels(int width, int height);
}
