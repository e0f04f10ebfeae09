// The JNI host backend: cached class and method lookups, calls with exception checks, handles
// as global references, and the native message method with the slot of the attached game.
#include "backends/jni/JniHost.h"

#include "backends/jni/Jni.h"
#include "platform/host/HostText.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace jni {

using platform::hostdetail::shown;

namespace {

// "class.method" as log lines show host names: quoted, control bytes escaped.
std::string qualified(std::string_view classPath, std::string_view method) {
    std::string name(classPath);
    name += '.';
    name += method;
    return shown(name);
}

// A host object: a global reference to it and to its class, which keeps the cached method ids
// valid. Methods are few (the host has five), so a short list beats a map.
struct JniObject final : platform::HostObjectRef {
    // The name alone does not identify an entry: a Java class may have both show() and
    // show(String), which are kept as two entries with their own ids.
    struct Method {
        std::string name;
        bool withArg;
        jmethodID id;  // nullptr: the object has no such method (logged when first met)
    };

    // `o` may be a local reference that dies soon after, so global ones are made here. The path
    // serves log lines only: methods are looked up on the object's runtime class, which for a
    // static getter's result may differ from the path's class.
    JniObject(JavaVM* machine, JNIEnv* env, jobject o, std::string path)
        : vm(machine), className(std::move(path)) {
        object = env->NewGlobalRef(o);
        jclass cls = env->GetObjectClass(o);
        objectClass = static_cast<jclass>(env->NewGlobalRef(cls));
        env->DeleteLocalRef(cls);
    }
    ~JniObject() override {
        // A JNIEnv belongs to one thread, so it is fetched for the thread that destroys the object
        // instead of being stored.
        if (JNIEnv* env = threadEnv(vm)) {
            env->DeleteGlobalRef(object);
            env->DeleteGlobalRef(objectClass);
        }
    }
    JniObject(const JniObject&) = delete;
    JniObject& operator=(const JniObject&) = delete;

    // Searches the list first and asks JNI only for a new pair of name and withArg. A miss is
    // stored as nullptr as well, so a missing method is logged once per object and later calls
    // return quietly.
    jmethodID method(JNIEnv* env, std::string_view name, bool withArg) {
        for (const Method& m : methods)
            if (m.withArg == withArg && m.name == name) return m.id;
        const std::string n(name);
        jmethodID id = env->GetMethodID(objectClass, n.c_str(), withArg ? "(Ljava/lang/String;)V" : "()V");
        if (cleared(env) || !id) {
            id = nullptr;
            platform::log(fmt::format("host: there is no method {}({}); requests that need it do nothing",
                                      qualified(className, name), withArg ? "String" : ""));
        }
        methods.push_back({n, withArg, id});
        return id;
    }

    JavaVM* vm;
    std::string className;
    jobject object = nullptr;
    jclass objectClass = nullptr;
    std::vector<Method> methods;
};

// Where FarmhopNative.sendMessage puts messages: the attached game's queue. The one lock of the
// host path; held while a message is handed over, so a game cannot go while one is being queued.
struct Slot {
    // Guards the three fields below and is not recursive: post runs under it, so a sink must not
    // call attach or send a message from within post on the same thread.
    std::mutex mutex;
    platform::HostMessageSink* sink = nullptr;
    const JniHost* owner = nullptr;
    uint64_t dropped = 0;  // sent while no game was attached
};

Slot& slot() {
    static Slot s;
    return s;
}

constexpr jint kModifierStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC

}  // namespace

void JNICALL sendMessageNative(JNIEnv* env, jclass, jstring target, jstring method, jstring arg) {
    // Text is converted before the lock is taken, so the slot is not held during calls into the
    // machine. A null string becomes empty text and is still posted.
    std::string t = fromJava(env, target);
    std::string m = fromJava(env, method);
    std::string a = fromJava(env, arg);
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.sink) {
        ++s.dropped;
        return;
    }
    s.sink->post(std::move(t), std::move(m), std::move(a));
}

bool registerMessageNative(JNIEnv* env, jclass nativeClass) {
    JNINativeMethod method{const_cast<char*>("sendMessage"),
                           const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                           reinterpret_cast<void*>(&sendMessageNative)};
    // Registration fails with an exception pending when the class declares no matching native
    // method; failed logs and clears it, so the caller can carry on without messages.
    if (env->RegisterNatives(nativeClass, &method, 1) == 0) return true;
    failed(env, fmt::format("host: cannot register {}.sendMessage", kNativeClass));
    return false;
}

JniHost::JniHost(JavaVM* vm, jobject classLoader) : vm_(vm) {
    JNIEnv* e = env();
    if (!e) return;
    if (classLoader) {
        LocalFrame frame(e, 2);
        jclass loaderClass = e->FindClass("java/lang/ClassLoader");
        loadClass_ = loaderClass
                         ? e->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;")
                         : nullptr;
        if (failed(e, "host: cannot use the given class loader", say()) || !loadClass_)
            loadClass_ = nullptr;
        else
            classLoader_ = e->NewGlobalRef(classLoader);
    }
    if (jclass native = findClass(e, kNativeClass)) registerMessageNative(e, native);
}

JniHost::~JniHost() {
    // Leaves the slot first, so that no Java thread can post through this host's attachment while
    // the rest is taken down. It changes nothing if a newer host has taken the slot.
    attach(nullptr);
    JNIEnv* e = env();
    if (!e) return;
    // Missing classes are cached as null and skipped. methods_ needs no release: method ids are
    // not references.
    for (auto& [path, cls] : classes_)
        if (cls) e->DeleteGlobalRef(cls);
    if (classLoader_) e->DeleteGlobalRef(classLoader_);
}

JNIEnv* JniHost::env() {
    JNIEnv* e = threadEnv(vm_);
    if (!e) log("host: this thread cannot be attached to the Java virtual machine");
    return e;
}

void JniHost::attach(platform::HostMessageSink* sink) {
    uint64_t dropped = 0;
    {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        if (sink) {
            s.sink = sink;
            s.owner = this;
            dropped = s.dropped;
            s.dropped = 0;
        } else if (s.owner == this) {
            s.sink = nullptr;
            s.owner = nullptr;
        }
    }
    if (dropped > 0)
        log(fmt::format("host: {} message(s) sent while no game was running were dropped", dropped));
}

jclass JniHost::findClass(JNIEnv* env, std::string_view classPath) {
    if (auto it = classes_.find(classPath); it != classes_.end()) return it->second;
    jclass global = nullptr;
    {
        LocalFrame frame(env, 4);
        jclass local = nullptr;
        if (classLoader_) {
            if (jstring name = toJava(env, classPath))
                local = static_cast<jclass>(env->CallObjectMethod(classLoader_, loadClass_, name));
        } else {
            local = env->FindClass(slashed(classPath).c_str());
        }
        if (!cleared(env) && local) global = static_cast<jclass>(env->NewGlobalRef(local));
    }
    if (!global)
        log(fmt::format("host: there is no class {}; requests that need it do nothing", shown(classPath)));
    classes_.emplace(std::string(classPath), global);
    return global;
}

jmethodID JniHost::constructor(JNIEnv* env, jclass cls, std::string_view classPath) {
    std::string key = fmt::format("{}.<init>", classPath);
    if (auto it = methods_.find(key); it != methods_.end()) return it->second;
    jmethodID id = env->GetMethodID(cls, "<init>", "()V");
    if (cleared(env) || !id) {
        id = nullptr;
        log(fmt::format("host: {} has no constructor without arguments", shown(classPath)));
    }
    methods_.emplace(std::move(key), id);
    return id;
}

jmethodID JniHost::staticGetter(JNIEnv* env, jclass cls, std::string_view classPath,
                                std::string_view method) {
    std::string key = fmt::format("{}.{}", classPath, method);
    if (auto it = methods_.find(key); it != methods_.end()) return it->second;
    // Found through reflection, so that the getter may declare any object type as its result
    // (the activity's own class, a base class of it, Object).
    jmethodID id = nullptr;
    std::string problem = "there is no such public method without arguments";
    {
        LocalFrame frame(env, 8);
        jclass classClass = env->FindClass("java/lang/Class");
        jclass methodClass = env->FindClass("java/lang/reflect/Method");
        jmethodID getMethod = env->GetMethodID(
            classClass, "getMethod", "(Ljava/lang/String;[Ljava/lang/Class;)Ljava/lang/reflect/Method;");
        jmethodID getModifiers = env->GetMethodID(methodClass, "getModifiers", "()I");
        jmethodID getReturnType = env->GetMethodID(methodClass, "getReturnType", "()Ljava/lang/Class;");
        jmethodID isPrimitive = env->GetMethodID(classClass, "isPrimitive", "()Z");
        jstring name = cleared(env) ? nullptr : toJava(env, method);
        jobjectArray noTypes = name ? env->NewObjectArray(0, classClass, nullptr) : nullptr;
        jobject reflected = noTypes ? env->CallObjectMethod(cls, getMethod, name, noTypes) : nullptr;
        if (!cleared(env) && reflected) {
            const jint modifiers = env->CallIntMethod(reflected, getModifiers);
            jobject returnType = cleared(env) ? nullptr : env->CallObjectMethod(reflected, getReturnType);
            const bool primitive =
                cleared(env) || !returnType || env->CallBooleanMethod(returnType, isPrimitive);
            if (cleared(env) || !returnType)
                problem = "its declaration cannot be read";
            else if (!(modifiers & kModifierStatic))
                problem = "it is not static";
            else if (primitive)
                problem = "it does not return an object";
            else
                id = env->FromReflectedMethod(reflected);
        }
    }
    if (!id)
        log(fmt::format("host: cannot call {}: {}; requests that need it do nothing",
                        qualified(classPath, method), problem));
    methods_.emplace(std::move(key), id);
    return id;
}

platform::HostHandle JniHost::construct(std::string_view classPath) {
    JNIEnv* e = env();
    if (!e) return {};
    jclass cls = findClass(e, classPath);
    if (!cls) return {};
    jmethodID ctor = constructor(e, cls, classPath);
    if (!ctor) return {};
    LocalFrame frame(e, 2);
    jobject object = e->NewObject(cls, ctor);
    if (failed(e, fmt::format("host: constructing {} failed", shown(classPath)), say()) || !object) return {};
    return platform::HostHandle(std::make_shared<JniObject>(vm_, e, object, std::string(classPath)));
}

platform::HostHandle JniHost::callStatic(std::string_view classPath, std::string_view method) {
    JNIEnv* e = env();
    if (!e) return {};
    jclass cls = findClass(e, classPath);
    if (!cls) return {};
    jmethodID getter = staticGetter(e, cls, classPath, method);
    if (!getter) return {};
    LocalFrame frame(e, 2);
    jobject object = e->CallStaticObjectMethod(cls, getter);
    if (e->ExceptionCheck()) {
        failed(e, fmt::format("host: {} threw", qualified(classPath, method)), say());
        return {};
    }
    if (!object) {
        log(fmt::format("host: {} returned null: no host object", qualified(classPath, method)));
        return {};
    }
    return platform::HostHandle(std::make_shared<JniObject>(vm_, e, object, std::string(classPath)));
}

bool JniHost::call(const platform::HostHandle& object, std::string_view method,
                   const std::vector<std::string>& args) {
    // An empty handle: obtaining it failed, and that was logged then.
    if (!object) return false;
    auto* target = dynamic_cast<JniObject*>(object.target());
    if (!target) {
        log(fmt::format("host: cannot call {}: the handle is not a Java object", shown(method)));
        return false;
    }
    if (args.size() > 1) {
        if (!tooManyArgsLogged_)
            log(fmt::format("host: cannot call {}: a host method takes at most one argument",
                            qualified(target->className, method)));
        tooManyArgsLogged_ = true;
        return false;
    }
    JNIEnv* e = env();
    if (!e) return false;
    const bool withArg = !args.empty();
    jmethodID id = target->method(e, method, withArg);
    if (!id) return false;
    // The one local reference a call makes (its argument) is released at once: cheaper than a
    // frame of local references, and calls from a native thread never return to Java to let go.
    if (withArg) {
        jstring text = toJava(e, args.front());
        if (!text) {
            log(fmt::format("host: cannot call {}: out of memory for its argument",
                            qualified(target->className, method)));
            return false;
        }
        e->CallVoidMethod(target->object, id, text);
        e->DeleteLocalRef(text);
    } else {
        e->CallVoidMethod(target->object, id);
    }
    // The context of the log line is only built when something was thrown: a call that succeeds
    // allocates nothing here.
    if (!e->ExceptionCheck()) return true;
    failed(e, fmt::format("host: {} threw", qualified(target->className, method)), say());
    return false;
}

}  // namespace jni
