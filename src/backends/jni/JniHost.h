// The host bridge's backend for a host written in Java, reached through JNI: host objects are
// Java objects kept as global references, classes and methods are looked up once and cached, and
// instance methods are called by name with String arguments ("()V" without an argument,
// "(Ljava/lang/String;)V" with one). Every call checks for a Java exception: it is described in
// the log and cleared, and the game goes on. A class or method that does not exist is logged
// once, by name; the requests that need it then do nothing.
//
// Messages from Java arrive through the native method farmhop.FarmhopNative.sendMessage, which
// any Java thread may call: it queues the message on the bridge of the game whose JniHost is
// attached (the most recently attached one), and the game delivers it between frames on its own
// thread. A message sent while no JniHost is attached is dropped and counted; the next one that
// attaches logs the count.
#pragma once

#include "platform/host/HostBackend.h"

#include <jni.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace jni {

// The Java class of the native methods.
inline constexpr const char* kNativeClass = "farmhop.FarmhopNative";

class JniHost final : public platform::HostBackend {
  public:
    // `vm` is the running machine. Host classes are found with `classLoader` (its loadClass;
    // kept as a global reference) when given, else with FindClass, which on a phone finds the
    // app's classes only from threads Java started. Registers FarmhopNative.sendMessage when
    // that class can be found (logged otherwise: messages from the host then cannot arrive).
    // Construct, use and destroy it on the game's thread.
    explicit JniHost(JavaVM* vm, jobject classLoader = nullptr);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    void attach(platform::HostMessageSink* sink) override;
    platform::HostHandle construct(std::string_view classPath) override;
    platform::HostHandle callStatic(std::string_view classPath, std::string_view method) override;
    bool call(const platform::HostHandle& object, std::string_view method,
              const std::vector<std::string>& args) override;

    JavaVM* vm() const { return vm_; }

  private:
    // Where a pending Java exception is told: this backend's game.
    std::function<void(const std::string&)> say() const {
        return [this](const std::string& line) { log(line); };
    }
    JNIEnv* env();
    // The class (a cached global reference), or nullptr when it does not exist (logged once).
    jclass findClass(JNIEnv* env, std::string_view classPath);
    // The no-argument constructor or the static getter of a class (cached; nullptr, logged the
    // first time, when there is none).
    jmethodID constructor(JNIEnv* env, jclass cls, std::string_view classPath);
    jmethodID staticGetter(JNIEnv* env, jclass cls, std::string_view classPath, std::string_view method);

    JavaVM* vm_;
    jobject classLoader_ = nullptr;  // global reference, or nullptr
    jmethodID loadClass_ = nullptr;
    // Lookups, cached by name; nullptr: known to be missing (and logged when first met).
    std::map<std::string, jclass, std::less<>> classes_;
    std::map<std::string, jmethodID, std::less<>> methods_;  // "path.<init>", "path.getter"
    bool tooManyArgsLogged_ = false;
};

// Registers FarmhopNative.sendMessage on `nativeClass`. False, with the exception described in
// the log, when the class has no such native method.
bool registerMessageNative(JNIEnv* env, jclass nativeClass);

// The message of FarmhopNative.sendMessage, for a native library that registers its methods
// itself (same effect as the registered one).
void JNICALL sendMessageNative(JNIEnv* env, jclass, jstring target, jstring method, jstring arg);

}  // namespace jni
