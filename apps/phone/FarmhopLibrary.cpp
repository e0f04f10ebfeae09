// libfarmhop.so: the game as a native library for a host activity. JNI_OnLoad registers the
// native methods of farmhop.FarmhopNative; create makes a game (the simulator's game on real time,
// its host reached through JNI) and returns its handle, which every later lifecycle call names.
// They run on the game's thread, the one that called create (a phone's GL render thread); only
// sendMessage may come from any thread, and destroy too. Nothing of a game outlives its destroy:
// the next create starts afresh.
//
// The GL surface comes and goes under the game: surfaceCreated says a new context is current
// (the renderers forget the objects the old one took with it and make them all again; the game
// itself goes on untouched), surfaceChanged gives the size, surfaceDestroyed stops drawing until
// the next size, and lowMemory drops what the screens can make again.
#include "backends/aaudio/AAudioSink.h"
#include "backends/gl/GlUtil.h"
#include "backends/gl/UiRenderer.h"
#include "backends/gl/WorldRenderer.h"
#include "backends/jni/Jni.h"
#include "backends/jni/JniHost.h"
#include "frontend/EmbeddedGame.h"
#include "platform/audio/MixerBackend.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <jni.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#if FARMHOP_ANDROID
#include "backends/android/AndroidApi.h"
#include "backends/android/AndroidAssets.h"
#endif

namespace {

// The machine that loaded the library: the process's, the same for every game.
JavaVM* loadedBy = nullptr;

// One game behind a handle. The handle is checked against the live game before use, so a stale or
// made-up handle from Java is refused instead of followed.
struct PhoneGame {
    std::unique_ptr<frontend::EmbeddedGame> game;
    std::thread::id thread;  // the game's thread
    int calls = 0;  // entry points of this game running now on its thread (a host method may call in)
    // Drawing on the host's GL surface: the renderers are set up on the first frame (or at
    // surfaceCreated), on the render thread whose context the host made current. Without a
    // context (or when set-up fails) that is said once per context and the game plays on undrawn.
    gl::WorldRenderer world;
    gl::UiRenderer ui;
    bool drawSetUp = false;  // tried in the current context
    bool canDraw = false;
    bool hasSurface = true;          // false from surfaceDestroyed to the next surfaceChanged
    bool dropCachesPending = false;  // lowMemory came while no context was current
    bool untoldContextLogged = false;
    // The sound's stream, owned by the game's audio backend (none when the game plays silently).
    // It is stopped while the game is paused, so that the device can sleep.
    backends::AAudioSink* sound = nullptr;
    // Guarded by liveMutex:
    bool threadEnded = false;  // the game's thread has ended: only destroy can reach the game now
    bool wrongThreadLogged = false;
};

void setUpDrawing(PhoneGame& g) {
    g.drawSetUp = true;
    // The palette and the fonts come from the game's own assets.
    gl::WorldRendererOptions worldOptions;
    worldOptions.assets = platform::Resources::of(g.game->scene()).sharedAssets();
    gl::UiRendererOptions uiOptions;
    uiOptions.assets = worldOptions.assets;
    std::string error = g.world.init(worldOptions);
    if (error.empty()) error = g.ui.init(uiOptions);
    if (!error.empty()) platform::log("farmhop: frame: nothing is drawn: " + error);
    if (error.empty() && !g.ui.warning().empty()) platform::log("farmhop: frame: " + g.ui.warning());
    g.canDraw = error.empty();
    g.dropCachesPending = false;
}

void draw(PhoneGame& g) {
    if (!g.hasSurface) return;
    if (g.canDraw && !g.ui.objectsInCurrentContext()) {
        // A new context that surfaceCreated did not announce: its objects are not there.
        if (!g.untoldContextLogged)
            platform::log(
                "farmhop: frame: the GL context was replaced without surfaceCreated; the GL objects are made "
                "again (call surfaceCreated from onSurfaceCreated)");
        g.untoldContextLogged = true;
        g.world.contextLost();
        g.ui.contextLost();
        g.drawSetUp = false;
    }
    if (!g.drawSetUp) setUpDrawing(g);
    if (!g.canDraw) return;
    if (g.dropCachesPending) {
        g.ui.dropCaches();
        g.dropCachesPending = false;
    }
    const int w = g.game->width(), h = g.game->height();
    gl::drawWorld(g.world, g.ui, g.game->scene(), gl::Viewport{0, 0, w, h});
    g.ui.draw(g.game->scene(), w, h);
}

// The live game, if any. Games share process-wide engine state for now, so one lives at a time.
std::mutex liveMutex;
PhoneGame* live = nullptr;
// A game destroyed from another thread while its own thread still runs: nothing of the engine is
// bound to a thread, but the game's GL objects belong to the context current on its own thread,
// and a call of that thread may still be running in the game; so it is freed there, at that
// thread's next call into the library, or by whichever thread calls in once that thread has ended
// (its context is gone with it, and the objects are forgotten instead of deleted).
PhoneGame* doomed = nullptr;

// Frees a game that is no longer live. Its GL objects are deleted only on its own thread with a
// context current; elsewhere (or once the context is gone) they are forgotten, as the context
// that held them is gone or going with its thread.
void freeGame(PhoneGame* g) {
    if (std::this_thread::get_id() != g->thread || g->threadEnded || !gl::hasCurrentContext()) {
        g->world.contextLost();
        g->ui.contextLost();
    }
    delete g;
}

// Signalled when a thread that made a game ends.
std::condition_variable threadEnded;

// Frees the doomed game when this thread may: its own thread outside any of its calls, or any
// thread once its own has ended. With `waitForItsThread`, waits a moment for that thread to end
// first: a host that joined the render thread before destroying its game may call in while the
// thread's last moments (after Java's join returns) are still running.
void reapDoomed(bool waitForItsThread = false) {
    PhoneGame* g = nullptr;
    {
        std::unique_lock lock(liveMutex);
        auto reapable = [] {
            return doomed && ((doomed->thread == std::this_thread::get_id() && doomed->calls == 0) ||
                              doomed->threadEnded);
        };
        if (waitForItsThread && doomed && !reapable())
            threadEnded.wait_for(lock, std::chrono::seconds(1), [&] { return !doomed || reapable(); });
        if (reapable()) std::swap(g, doomed);
    }
    if (g) freeGame(g);
}

// Notes, when a thread that made a game ends, that the game has no thread any more.
struct ThreadWatch {
    bool armed = false;
    ThreadWatch() = default;
    ThreadWatch(const ThreadWatch&) = delete;
    ThreadWatch& operator=(const ThreadWatch&) = delete;
    ~ThreadWatch() {
        if (!armed) return;
        {
            std::lock_guard lock(liveMutex);
            for (PhoneGame* g : {live, doomed})
                if (g && g->thread == std::this_thread::get_id()) g->threadEnded = true;
        }
        threadEnded.notify_all();
    }
};
thread_local ThreadWatch threadWatch;

platform::LogSink hostLog() {
#if FARMHOP_ANDROID
    return [](std::string_view line) {
        __android_log_write(ANDROID_LOG_INFO, "farmhop", std::string(line).c_str());
    };
#else
    return {};  // standard error
#endif
}

// The live game of `handle` when called on its thread; otherwise logs why not and gives nullptr.
PhoneGame* gameOf(jlong handle, const char* entry) {
    reapDoomed();
    PhoneGame* g = reinterpret_cast<PhoneGame*>(static_cast<intptr_t>(handle));
    std::lock_guard lock(liveMutex);
    if (g == nullptr || g != live) {
        platform::log(fmt::format("farmhop: {}: {} is not a live game; ignored", entry, handle));
        return nullptr;
    }
    if (std::this_thread::get_id() != g->thread || g->threadEnded) {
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

// Runs `body` with the live game of `handle` on its thread (see gameOf), counted as one of the
// game's calls so that a destroy from inside it (a host method calling back) waits for its end.
template <class Fn>
void withGame(jlong handle, const char* entry, Fn&& body) {
    guarded(entry, [&] {
        PhoneGame* g = gameOf(handle, entry);
        if (!g) return;
        ++g->calls;
        struct Done {
            PhoneGame* g;
            ~Done() { --g->calls; }
        } done{g};
        body(*g);
    });
}

// The game's assets: the package's through the platform's asset manager when the host gives one,
// else the folder or archive it names.
std::shared_ptr<const platform::AssetReader> assetsOf(JNIEnv* env, jobject assetManager, jstring assetPath,
                                                      std::string* error) {
    if (assetManager) {
#if FARMHOP_ANDROID
        return android_host::openPackageAssets(loadedBy, env, assetManager, error);
#else
        *error = "an asset manager was given, and this build has none (name a folder or an archive)";
        return nullptr;
#endif
    }
    const std::string path = jni::fromJava(env, assetPath);
    if (path.empty()) {
        *error = "no asset manager, folder or archive given";
        return nullptr;
    }
    return platform::openAssets(path, error);
}

jlong JNICALL nativeCreate(JNIEnv* env, jclass nativeClass, jobject assetManager, jstring assetPath,
                           jstring settingsDir) {
    jlong handle = 0;
    guarded("create", [&] {
        reapDoomed(true);
        {
            std::lock_guard lock(liveMutex);
            if (live) {
                platform::log(
                    "farmhop: create: a game is already running; destroy it first (for a new GL "
                    "context, call surfaceCreated with its handle instead)");
                return;
            }
            if (doomed) {
                platform::log(
                    "farmhop: create: the last game, destroyed from another thread, is freed on its own "
                    "thread, which has not called in since; call in from there or end that thread first");
                return;
            }
        }
        std::string assetError;
        auto assets = assetsOf(env, assetManager, assetPath, &assetError);
        if (!assets) {
            platform::log("farmhop: create: the game's assets cannot be read: " + assetError);
            return;
        }
        const std::string settings = jni::fromJava(env, settingsDir);
        frontend::EmbeddedGame::Config config;
        config.assets = assets;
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
            auto audio = backends::openPhoneAudio(platform::Resources::of(g->game->scene()));
            if (auto* mixer = dynamic_cast<platform::MixerBackend*>(audio.get()))
                g->sound = dynamic_cast<backends::AAudioSink*>(mixer->sink());
            g->game->simulator().setAudioBackend(std::move(audio));
        }
        std::string error;
        if (!g->game->start(&error)) {
            platform::log(fmt::format("farmhop: create: the game could not start: {}", error));
            return;
        }
        threadWatch.armed = true;
        std::lock_guard lock(liveMutex);
        live = g.release();
        handle = static_cast<jlong>(reinterpret_cast<intptr_t>(live));
    });
    return handle;
}

void JNICALL nativeSurfaceCreated(JNIEnv*, jclass, jlong handle) {
    withGame(handle, "surfaceCreated", [](PhoneGame& g) {
        // A new context: whatever the renderers had went with the old one.
        g.world.contextLost();
        g.ui.contextLost();
        g.hasSurface = true;
        setUpDrawing(g);
    });
}

void JNICALL nativeSurfaceChanged(JNIEnv*, jclass, jlong handle, jint width, jint height) {
    withGame(handle, "surfaceChanged", [&](PhoneGame& g) {
        g.game->resize(width, height);
        g.hasSurface = true;
    });
}

void JNICALL nativeSafeArea(JNIEnv*, jclass, jlong handle, jint left, jint top, jint right, jint bottom) {
    withGame(handle, "safeArea", [&](PhoneGame& g) { g.game->setSafeArea(left, top, right, bottom); });
}

void JNICALL nativeSurfaceDestroyed(JNIEnv*, jclass, jlong handle) {
    // The context may live on (a later surfaceCreated says when it did not): only drawing stops.
    withGame(handle, "surfaceDestroyed", [](PhoneGame& g) { g.hasSurface = false; });
}

void JNICALL nativeFrame(JNIEnv*, jclass, jlong handle) {
    withGame(handle, "frame", [](PhoneGame& g) {
        g.game->frame();
        draw(g);
    });
}

void JNICALL nativeTouch(JNIEnv*, jclass, jlong handle, jint action, jint pointer, jfloat x, jfloat y) {
    withGame(handle, "touch", [&](PhoneGame& g) {
        // The platform measures from the top-left; the game from the bottom-left.
        const platform::Vec2 at{x, static_cast<float>(g.game->height()) - y};
        switch (action) {
            case 0:
                g.game->pointerDown(pointer, at);
                break;
            case 1:
                g.game->pointerUp(pointer, at);
                break;
            case 2:
                g.game->pointerMove(pointer, at);
                break;
            case 3:
                g.game->pointerCancel(pointer);
                break;
            default:
                platform::log(fmt::format("farmhop: touch: unknown action {}; ignored", action));
        }
    });
}

void JNICALL nativePause(JNIEnv*, jclass, jlong handle) {
    withGame(handle, "pause", [](PhoneGame& g) {
        g.game->pause();
        if (g.sound) g.sound->pause();
    });
}

void JNICALL nativeResume(JNIEnv*, jclass, jlong handle) {
    withGame(handle, "resume", [](PhoneGame& g) {
        std::string why;
        if (g.sound && !g.sound->resume(&why)) platform::log("farmhop: resume: sound: " + why);
        g.game->resume();
    });
}

void JNICALL nativeLowMemory(JNIEnv*, jclass, jlong handle) {
    withGame(handle, "lowMemory", [](PhoneGame& g) {
        if (!g.canDraw) return;  // nothing made yet, or made afresh at the next set-up
        if (gl::hasCurrentContext()) {
            g.ui.dropCaches();
        } else {
            g.dropCachesPending = true;  // at the next frame, unless a new context starts afresh
        }
        platform::log(
            "farmhop: lowMemory: the painted pictures and glyphs were let go; they are made again as they "
            "are shown");
    });
}

jstring JNICALL nativeState(JNIEnv* env, jclass, jlong handle) {
    jstring state = nullptr;
    withGame(handle, "state",
             [&](PhoneGame& g) { state = jni::toJava(env, g.game->simulator().dumpState().dump()); });
    return state;
}

jstring JNICALL nativeLayout(JNIEnv* env, jclass, jlong handle) {
    jstring layout = nullptr;
    withGame(handle, "layout",
             [&](PhoneGame& g) { layout = jni::toJava(env, g.game->simulator().layoutState().dump()); });
    return layout;
}

void JNICALL nativeDestroy(JNIEnv*, jclass, jlong handle) {
    guarded("destroy", [&] {
        reapDoomed();
        PhoneGame* g = reinterpret_cast<PhoneGame*>(static_cast<intptr_t>(handle));
        bool now = false;
        {
            std::lock_guard lock(liveMutex);
            if (g == nullptr || g != live) {
                platform::log(fmt::format("farmhop: destroy: {} is not a live game; ignored", handle));
                return;
            }
            // From now on no call reaches the game.
            live = nullptr;
            now = g->threadEnded || (g->thread == std::this_thread::get_id() && g->calls == 0);
            // A game freed later on its own thread is silent from now on.
            if (!now && g->sound) g->sound->pause();
            if (!now) doomed = g;
        }
        if (now) freeGame(g);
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
        {const_cast<char*>("create"),
         const_cast<char*>("(Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)J"),
         reinterpret_cast<void*>(&nativeCreate)},
        {const_cast<char*>("surfaceChanged"), const_cast<char*>("(JII)V"),
         reinterpret_cast<void*>(&nativeSurfaceChanged)},
        {const_cast<char*>("frame"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&nativeFrame)},
        {const_cast<char*>("touch"), const_cast<char*>("(JIIFF)V"), reinterpret_cast<void*>(&nativeTouch)},
        {const_cast<char*>("pause"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&nativePause)},
        {const_cast<char*>("resume"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&nativeResume)},
        {const_cast<char*>("destroy"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&nativeDestroy)},
        {const_cast<char*>("surfaceCreated"), const_cast<char*>("(J)V"),
         reinterpret_cast<void*>(&nativeSurfaceCreated)},
        {const_cast<char*>("surfaceDestroyed"), const_cast<char*>("(J)V"),
         reinterpret_cast<void*>(&nativeSurfaceDestroyed)},
        {const_cast<char*>("lowMemory"), const_cast<char*>("(J)V"),
         reinterpret_cast<void*>(&nativeLowMemory)},
        {const_cast<char*>("state"), const_cast<char*>("(J)Ljava/lang/String;"),
         reinterpret_cast<void*>(&nativeState)},
        {const_cast<char*>("safeArea"), const_cast<char*>("(JIIII)V"),
         reinterpret_cast<void*>(&nativeSafeArea)},
        {const_cast<char*>("layout"), const_cast<char*>("(J)Ljava/lang/String;"),
         reinterpret_cast<void*>(&nativeLayout)},
    };
    if (env->RegisterNatives(native, methods, static_cast<jint>(std::size(methods))) != 0) {
        jni::failed(env, fmt::format("farmhop: cannot register the native methods of {}", jni::kNativeClass));
        return JNI_ERR;
    }
    return jni::kVersion;
}
