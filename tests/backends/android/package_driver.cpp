// Drives the phone library as a host app does, from its app package: a Java virtual machine
// loads libfarmhop.so (System.load, so JNI_OnLoad registers its methods), a GL ES 3 context of
// Mesa's (a pbuffer) stands in for the app's surface, and FarmhopNative creates a game that reads
// its assets from a zip archive laid out as an app package. Plays some frames, reads the drawn
// frame back and writes it as a PNG. Prints what it saw; exits non-zero when the game did not
// start or the frame shows no farm.
//   package_driver LIBRARY PACKAGE SETTINGS_DIR SHOT.png
#include "backends/jni/Jni.h"
#include "backends/jni/Jvm.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <stb_image_write.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 270, kHeight = 480;

int fail(const std::string& why) {
    std::fprintf(stderr, "package driver: %s\n", why.c_str());
    return 1;
}

bool makeContext(std::string* why) {
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        *why = "no EGL display";
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES3_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
        *why = "no ES 3 pbuffer configuration";
        return false;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, surface, surface, context)) {
        *why = "cannot make an ES 3 context current";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return fail("usage: package_driver LIBRARY PACKAGE SETTINGS_DIR SHOT.png");
    std::string why;
    jni::JvmSettings settings;
    settings.classPath = {jni::referenceHostJar()};
    settings.options = {"-Xcheck:jni", "-Xrs", "-XX:-UsePerfData"};
    JavaVM* vm = jni::processJvm(settings, &why);
    if (!vm) return fail("no Java virtual machine: " + why);
    JNIEnv* env = jni::threadEnv(vm);
    if (!env) return fail("cannot attach to the virtual machine");
    if (!makeContext(&why)) return fail(why);

    jclass systemClass = env->FindClass("java/lang/System");
    jmethodID load = env->GetStaticMethodID(systemClass, "load", "(Ljava/lang/String;)V");
    env->CallStaticVoidMethod(systemClass, load, env->NewStringUTF(argv[1]));
    if (jni::failed(env, "package driver: System.load")) return 1;

    jclass native = env->FindClass("farmhop/FarmhopNative");
    if (!native) return fail("no farmhop.FarmhopNative on the class path");
    jmethodID create =
        env->GetStaticMethodID(native, "create", "(Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)J");
    jmethodID surfaceChanged = env->GetStaticMethodID(native, "surfaceChanged", "(JII)V");
    jmethodID frame = env->GetStaticMethodID(native, "frame", "(J)V");
    jmethodID destroy = env->GetStaticMethodID(native, "destroy", "(J)V");
    if (!create || !surfaceChanged || !frame || !destroy) {
        jni::failed(env, "package driver: FarmhopNative's methods");
        return 1;
    }
    const jlong game = env->CallStaticLongMethod(native, create, nullptr, env->NewStringUTF(argv[2]),
                                                 env->NewStringUTF(argv[3]));
    if (jni::failed(env, "package driver: create") || game == 0) return fail("the game did not start");
    env->CallStaticVoidMethod(native, surfaceChanged, game, kWidth, kHeight);
    if (jni::failed(env, "package driver: surfaceChanged")) return 1;
    for (int i = 0; i < 30; ++i) {
        env->CallStaticVoidMethod(native, frame, game);
        if (jni::failed(env, "package driver: frame")) return 1;
    }

    std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const GLenum glError = glGetError();
    env->CallStaticVoidMethod(native, destroy, game);
    if (jni::failed(env, "package driver: destroy")) return 1;

    stbi_flip_vertically_on_write(1);
    stbi_write_png(argv[4], kWidth, kHeight, 4, rgba.data(), kWidth * 4);
    // The farm seen from above: grass (green well over red and blue), sky or water (blue over
    // red), and no black.
    size_t green = 0, blue = 0, black = 0;
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    for (size_t i = 0; i < pixels; ++i) {
        const int r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2];
        if (g > r + 30 && g > b + 20) ++green;
        if (b > r + 40 && b > g - 10) ++blue;
        if (r + g + b < 30) ++black;
    }
    std::printf("package driver: %zu pixels: %zu green, %zu blue, %zu black; GL error 0x%x; shot %s\n",
                pixels, green, blue, black, glError, argv[4]);
    if (glError != GL_NO_ERROR) return fail("GL reported an error");
    if (green < pixels / 20) return fail("the frame shows no grass");
    if (blue < pixels / 50) return fail("the frame shows no sky or water");
    if (black > pixels / 2) return fail("the frame is mostly black");
    return 0;
}
