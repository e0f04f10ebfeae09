// libfarmhop.so: the game as a native library for a host activity. JNI_OnLoad registers the
// native methods of farmhop.FarmhopNative; create makes a game (the simulator's game on real time,
// its host reached through JNI) and returns its handle, which every later lifecycle call names.
// All of them run on the game's thread, the one that called create; only sendMessage may come
// from any thread. Nothing of a game outlives its destroy: the next create starts afresh.
#include "backends/aaudio/AAudioSink.h"
#include "backends/gl/UiRenderer.h"
#include "backends/gl/WorldRenderer.h"
#include "backends/jni/Jni.h"
#include "backends/jni/JniHost.h"
#include "frontend/EmbeddedGame.h"
#include "platform/core/Context.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <jni.h>

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace {

// The machine that loaded the library: the process's, the same for every game.
JavaVM* loadedBy = nullptr;

// One game behind a handle. The handle is checked against the live game before use, so a stale or
// made-up handle from Java is refused instead of followed.
struct PhoneGame {
    std::unique_ptr<frontend::EmbeddedGame> game;
    std::thread::id thread;  // the game's thread
    bool wrongThreadLogged = false;
    // Drawing on the host's GL surface: the renderers are set up on the first frame, on the
    // render thread whose context the host made current. Without a context (or when set-up
    // fails) that is said once and the game plays on undrawn.
    gl::WorldRenderer world;
    gl::UiRenderer ui;
    bool drawSetUp = false;
    bool canDraw = false;
};

void draw(PhoneGame& g) {
    if (!g.drawSetUp) {
        g.drawSetUp = true;
        std::string error = g.world.init();
        if (error.empty()) error = g.ui.init();
        if (!error.empty()) platform::log("farmhop: frame: nothing is drawn: " + error);
        g.canDraw = error.empty();
    }
    if (!g.canDraw) return;
    const int w = g.game->width(), h = g.game->height();
    gl::drawWorld(g.world, g.ui, g.game->scene(), gl::Viewport{0, 0, w, h});
    g.ui.draw(g.game->scene(), w, h);
}

// The live game, if any. Games share process-wide engine state for now, so one lives at a time.
std::mutex liveMutex;
PhoneGame* live = nullptr;

platform::LogSink hostLog() {
#ifdef __ANDROID__
    return [](std::string_view line) {
        __android_log_print(ANDROID_LOG_INFO, "farmhop", "%.*s", static_cast<int>(line.size()), line.data());
    };
#else
    return {};  // standard error
#endif
}

// The live game of `handle` when called on its thread; otherwise logs why not and gives nullptr.
PhoneGame* gameOf(jlong handle, const char* entry) {
    PhoneGame* g = reinterpret_cast<PhoneGame*>(static_cast<intptr_t>(handle));
    {
        std::lock_guard lock(liveMutex);
        if (g == nullptr || g != live) {
            platform::log(fmt::format("farmhop: {}: {} is not a live game; ignored", entry, handle));
            return nullptr;
        }
    }
    if (std::this_thread::get_id() != g->thread) {
        // Game state is touched only on the game's thread; a host posts to it (on a phone:
        // GLSurfaceView.queueEvent).
        if (!g->wrongThreadLogged)
            platform::log(
                fmt::format("farmhop: {} was called off the game's thread (the thread that called "
                            "create); ignored",
                            entry));
        g->wrongThreadLogged = true;
        return nullptr;
    }
    return g;
}

// Runs `body` and keeps C++ exceptions from crossing into Java, where they would end the process.
template <class Fn>
void guarded(const char* entry, Fn&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        platform::log(fmt::format("farmhop: {} failed: {}", entry, e.what()));
    } catch (...) {
        platform::log(fmt::format("farmhop: {} failed", entry));
    }
}

jlong JNICALL nativeCreate(JNIEnv* env, jclass nativeClass, jstring assetDir, jstring settingsDir) {
    jlong handle = 0;
    guarded("create", [&] {
        {
            std::lock_guard lock(liveMutex);
            if (live) {
                platform::log("farmhop: create: a game is already running; destroy it first");
                return;
            }
        }
        const std::string assets = jni::fromJava(env, assetDir);
        const std::string settings = jni::fromJava(env, settingsDir);
        if (assets.empty()) {
            platform::log("farmhop: create: no asset folder given");
            return;
        }
        frontend::EmbeddedGame::Config config;
        config.assetDir = assets;
        if (!settings.empty()) config.settingsFile = std::filesystem::path(settings) / "settings.json";
        config.log = hostLog();
        auto g = std::make_unique<PhoneGame>();
        g->thread = std::this_thread::get_id();
        g->game = std::make_unique<frontend::EmbeddedGame>(std::move(config));
        // Host classes are found through the class loader of FarmhopNative, the app's, which
        // also works from threads that native code started.
        jni::LocalFrame frame(env, 4);
        jclass classClass = env->FindClass("java/lang/Class");
        jmethodID getLoader =
            classClass ? env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;")
                       : nullptr;
        jobject loader = getLoader ? env->CallObjectMethod(nativeClass, getLoader) : nullptr;
        if (jni::failed(env, "farmhop: create: the app's class loader")) loader = nullptr;
        g->game->setHostBackend(std::make_unique<jni::JniHost>(loadedBy, loader));
        {
            // Sound through the engine's mixer on an AAudio stream; without one the game plays on
            // silently, which is said once in the game's log.
            platform::Context::Use use(g->game->scene());
            g->game->simulator().setAudioBackend(backends::openPhoneAudio(platform::Resources::current()));
        }
        std::string error;
        if (!g->game->start(&error)) {
            platform::log(fmt::format("farmhop: create: the game could not start: {}", error));
            return;
        }
        std::lock_guard lock(liveMutex);
        live = g.release();
        handle = static_cast<jlong>(reinterpret_cast<intptr_t>(live));
    });
    return handle;
}

void JNICALL nativeSurfaceChanged(JNIEnv*, jclass, jlong handle, jint width, jint height) {
    guarded("surfaceChanged", [&] {
        if (PhoneGame* g = gameOf(handle, "surfaceChanged")) g->game->resize(width, height);
    });
}

void JNICALL nativeFrame(JNIEnv*, jclass, jlong handle) {
    guarded("frame", [&] {
        if (PhoneGame* g = gameOf(handle, "frame")) {
            g->game->frame();
            draw(*g);
        }
    });
}

void JNICALL nativeTouch(JNIEnv*, jclass, jlong handle, jint action, jint pointer, jfloat x, jfloat y) {
    guarded("touch", [&] {
        PhoneGame* g = gameOf(handle, "touch");
        if (!g) return;
        // The platform measures from the top-left; the game from the bottom-left.
        const platform::Vec2 at{x, static_cast<float>(g->game->height()) - y};
        switch (action) {
            case 0:
                g->game->pointerDown(pointer, at);
                break;
            case 1:
                g->game->pointerUp(pointer, at);
                break;
            case 2:
                g->game->pointerMove(pointer, at);
                break;
            case 3:
                g->game->pointerCancel(pointer);
                break;
            default:
                platform::log(fmt::format("farmhop: touch: unknown action {}; ignored", action));
        }
    });
}

void JNICALL nativePause(JNIEnv*, jclass, jlong handle) {
    guarded("pause", [&] {
        if (PhoneGame* g = gameOf(handle, "pause")) g->game->pause();
    });
}

void JNICALL nativeResume(JNIEnv*, jclass, jlong handle) {
    guarded("resume", [&] {
        if (PhoneGame* g = gameOf(handle, "resume")) g->game->resume();
    });
}

void JNICALL nativeDestroy(JNIEnv*, jclass, jlong handle) {
    guarded("destroy", [&] {
        PhoneGame* g = gameOf(handle, "destroy");
        if (!g) return;
        {
            std::lock_guard lock(liveMutex);
            live = nullptr;
        }
        delete g;
    });
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    loadedBy = vm;
    // Lines logged outside a game (a refused call, a failed create) go where the games' go.
    if (platform::LogSink sink = hostLog()) platform::setLogSink(std::move(sink));
    JNIEnv* env = jni::threadEnv(vm);
    if (!env) return JNI_ERR;
    jni::LocalFrame frame(env, 2);
    jclass native = env->FindClass(jni::slashed(jni::kNativeClass).c_str());
    if (!native) {
        jni::failed(env, fmt::format("farmhop: the class {} is missing", jni::kNativeClass));
        return JNI_ERR;
    }
    const JNINativeMethod methods[] = {
        {const_cast<char*>("sendMessage"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&jni::sendMessageNative)},
        {const_cast<char*>("create"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)J"),
         reinterpret_cast<void*>(&nativeCreate)},
        {const_cast<char*>("surfaceChanged"), const_cast<char*>("(JII)V"),
         reinterpret_cast<void*>(&nativeSurfaceChanged)},
        {const_cast<char*>("frame"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&nativeFrame)},
        {const_cast<char*>("touch"), const_cast<char*>("(JIIFF)V"), reinterpret_cast<void*>(&nativeTouch)},
        {const_cast<char*>("pause"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&nativePause)},
        {const_cast<char*>("resume"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&nativeResume)},
        {const_cast<char*>("destroy"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&nativeDestroy)},
    };
    if (env->RegisterNatives(native, methods, static_cast<jint>(std::size(methods))) != 0) {
        jni::failed(env, fmt::format("farmhop: cannot register the native methods of {}", jni::kNativeClass));
        return JNI_ERR;
    }
    return jni::kVersion;
}
