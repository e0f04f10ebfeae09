// Small helpers for talking to a Java virtual machine through JNI: the environment of the calling
// thread (attached once, detached when the thread ends), a pending exception turned into a log
// line and cleared, local-reference frames released on every path, and text converted between
// UTF-8 and Java's UTF-16 without the "modified UTF-8" pitfalls.
#pragma once

#include <jni.h>

#include <functional>
#include <string>
#include <string_view>

namespace jni {

constexpr jint kVersion = JNI_VERSION_1_6;  // what every Java runtime, phones included, offers

// The calling thread's environment. A thread the machine does not know yet is attached (as a
// daemon-less "farmhop" thread) and detached again when it ends. nullptr when attaching fails.
JNIEnv* threadEnv(JavaVM* vm);

// When an exception is pending: logs "<context>: <the exception's own description>" (to `say`
// when given, a game's log, else the process's), clears it and returns true. Returns false
// otherwise.
bool failed(JNIEnv* env, std::string_view context, const std::function<void(const std::string&)>& say = {});

// Clears a pending exception without a word: for lookups whose failure is reported otherwise.
bool cleared(JNIEnv* env);

// A frame of local references: everything made while it lives is released when it ends.
class LocalFrame {
  public:
    LocalFrame(JNIEnv* env, jint capacity);
    ~LocalFrame();
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    bool ok() const { return ok_; }

  private:
    JNIEnv* env_;
    bool ok_;
};

// Java text to UTF-8; null is the empty text. Unpaired surrogates become U+FFFD.
std::string fromJava(JNIEnv* env, jstring text);
// UTF-8 to a new local Java string; invalid bytes become U+FFFD. nullptr (with the exception
// cleared) only when the machine is out of memory.
jstring toJava(JNIEnv* env, std::string_view text);

// "a/b/C" for "a.b.C": the form FindClass takes.
std::string slashed(std::string_view classPath);

}  // namespace jni
