// The JVM tests' own EGL helper (farmhoptest.TestEgl): an OpenGL ES 3 context of Mesa's on a
// pbuffer of a given size, made current on the calling thread, with no display server (the
// surfaceless platform); a new one for each call, as a phone's GL view makes a new context after
// a pause. Also reads the drawn frame back and takes the GL error flag. Failures say why on
// standard error and give 0 / false / null.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

void fail(const char* what) {
    std::fprintf(stderr, "TestEgl: %s failed (EGL error 0x%x)\n", what, static_cast<unsigned>(eglGetError()));
}

// The one display of the process, initialised once and kept (terminating it would take every
// context of every thread with it).
EGLDisplay display() {
    static std::once_flag once;
    static EGLDisplay d = EGL_NO_DISPLAY;
    std::call_once(once, [] {
        auto platformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!platformDisplay) {
            fail("eglGetPlatformDisplayEXT lookup");
            return;
        }
        EGLDisplay candidate = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, &major, &minor)) {
            fail("opening Mesa's surfaceless display");
            return;
        }
        d = candidate;
    });
    return d;
}

EGLSurface pbuffer(const Context& c, jint width, jint height) {
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface s = eglCreatePbufferSurface(c.display, c.config, size);
    if (s == EGL_NO_SURFACE) fail("eglCreatePbufferSurface");
    return s;
}

Context* contextOf(jlong handle) {
    return reinterpret_cast<Context*>(static_cast<intptr_t>(handle));
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_farmhoptest_TestEgl_makeCurrent(JNIEnv*, jclass, jint width, jint height) {
    auto* c = new Context;
    c->display = display();
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES3_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 16,
                                 EGL_NONE};
    EGLint found = 0;
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    if (c->display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API) ||
        !eglChooseConfig(c->display, attributes, &c->config, 1, &found) || found < 1) {
        fail("choosing an ES 3 pbuffer configuration");
    } else if ((c->context = eglCreateContext(c->display, c->config, EGL_NO_CONTEXT, version)) ==
               EGL_NO_CONTEXT) {
        fail("eglCreateContext");
    } else if ((c->surface = pbuffer(*c, width, height)) == EGL_NO_SURFACE) {
    } else if (!eglMakeCurrent(c->display, c->surface, c->surface, c->context)) {
        fail("eglMakeCurrent");
    } else {
        return static_cast<jlong>(reinterpret_cast<intptr_t>(c));
    }
    if (c->surface != EGL_NO_SURFACE) eglDestroySurface(c->display, c->surface);
    if (c->context != EGL_NO_CONTEXT) eglDestroyContext(c->display, c->context);
    delete c;
    return 0;
}

// A new surface of the new size for the same context (a rotated window), made current.
JNIEXPORT jboolean JNICALL Java_farmhoptest_TestEgl_resize(JNIEnv*, jclass, jlong handle, jint width,
                                                           jint height) {
    Context* c = contextOf(handle);
    if (!c) return JNI_FALSE;
    EGLSurface s = pbuffer(*c, width, height);
    if (s == EGL_NO_SURFACE) return JNI_FALSE;
    if (!eglMakeCurrent(c->display, s, s, c->context)) {
        fail("eglMakeCurrent on the new surface");
        eglDestroySurface(c->display, s);
        return JNI_FALSE;
    }
    eglDestroySurface(c->display, c->surface);
    c->surface = s;
    return JNI_TRUE;
}

// Nothing current on this thread any more; the context goes, and every GL object with it.
JNIEXPORT void JNICALL Java_farmhoptest_TestEgl_destroy(JNIEnv*, jclass, jlong handle) {
    Context* c = contextOf(handle);
    if (!c) return;
    eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(c->display, c->surface);
    eglDestroyContext(c->display, c->context);
    delete c;
}

// The first GL error since the last call (0: none); the flags are cleared.
JNIEXPORT jint JNICALL Java_farmhoptest_TestEgl_glError(JNIEnv*, jclass) {
    GLenum first = glGetError();
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return static_cast<jint>(first);
}

// The bound framebuffer's pixels, RGBA, bottom row first.
JNIEXPORT jbyteArray JNICALL Java_farmhoptest_TestEgl_readPixels(JNIEnv* env, jclass, jint width,
                                                                 jint height) {
    if (width <= 0 || height <= 0) return nullptr;
    std::vector<jbyte> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    jbyteArray out = env->NewByteArray(static_cast<jsize>(pixels.size()));
    if (out) env->SetByteArrayRegion(out, 0, static_cast<jsize>(pixels.size()), pixels.data());
    return out;
}

}  // extern "C"
