// The process's Java virtual machine: libjvm opened with dlopen, the machine made once.
#include "backends/jni/Jvm.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace jni {

namespace {

using CreateVm = jint(JNICALL*)(JavaVM**, void**, void*);
using CreatedVms = jint(JNICALL*)(JavaVM**, jsize, jsize*);

std::string joinedClassPath(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ':';
        out += p;
    }
    return out;
}

}  // namespace

// Ordered by preference: processJvm takes the first that loads. An empty JAVA_HOME counts as
// unset; a value of /jdk gives /jdk/lib/server/libjvm.so.
std::vector<std::string> jvmLibraryCandidates() {
    std::vector<std::string> out;
    if (const char* home = std::getenv("JAVA_HOME"); home && *home)
        out.push_back((std::filesystem::path(home) / "lib" / "server" / "libjvm.so").string());
#ifdef FARMHOP_JVM_LIBRARY
    out.push_back(FARMHOP_JVM_LIBRARY);
#endif
    out.push_back("libjvm.so");  // the loader's own search path
    return out;
}

// `made` is set only on success, so a failed call can be tried again, with other settings too.
// Once it is set, later calls return that machine and ignore their settings. The lock is held for
// the whole start, so two threads cannot both create one.
JavaVM* processJvm(const JvmSettings& settings, std::string* error) {
    static std::mutex mutex;
    static JavaVM* made = nullptr;
    std::lock_guard lock(mutex);
    if (made) return made;

    void* library = nullptr;
    std::string tried;
    for (const auto& path : jvmLibraryCandidates()) {
        // Already loaded (a test that links it) or found: either way the same library.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (library) break;
        if (!tried.empty()) tried += ", ";
        tried += path;
    }
    if (!library) {
        if (error)
            *error = "no Java runtime found (looked for " + tried +
                     "); install openjdk-17-jdk-headless or set JAVA_HOME to a JDK";
        return nullptr;
    }
    auto created = reinterpret_cast<CreatedVms>(dlsym(library, "JNI_GetCreatedJavaVMs"));
    auto create = reinterpret_cast<CreateVm>(dlsym(library, "JNI_CreateJavaVM"));
    if (!created || !create) {
        if (error) *error = "the Java runtime library has no JNI_CreateJavaVM";
        return nullptr;
    }
    JavaVM* existing = nullptr;
    jsize count = 0;
    // A process can hold one Java machine, so one that is already running is adopted instead of
    // creating a second; it keeps the options it was started with.
    if (created(&existing, 1, &count) == JNI_OK && count > 0) return made = existing;

    std::vector<std::string> texts;
    texts.push_back("-Djava.class.path=" + joinedClassPath(settings.classPath));
    for (const auto& o : settings.options) texts.push_back(o);
    // texts must be complete before this point: the options keep pointers into its strings, and a
    // further push_back could move them.
    std::vector<JavaVMOption> options;
    for (auto& t : texts) options.push_back({t.data(), nullptr});
    if (settings.output)
        options.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(settings.output)});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // An option the machine does not know makes the start fail instead of being skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    // Success also attaches the calling thread, so threadEnv later finds its environment through
    // GetEnv and will not detach it.
    const jint result = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (result != JNI_OK) {
        if (error)
            *error = "the Java virtual machine did not start (JNI_CreateJavaVM returned " +
                     std::to_string(result) + ")";
        return nullptr;
    }
    return made = vm;
}

}  // namespace jni

namespace jni {

// The build must define FARMHOP_HOST_JAR; there is no fallback here, unlike the optional
// FARMHOP_JVM_LIBRARY.
std::string referenceHostJar() {
    return FARMHOP_HOST_JAR;
}

}  // namespace jni
