// A Java virtual machine inside this process, for desktop programs and tests that play through
// the Java host. The runtime library (libjvm) is found at run time, so a program built with JNI
// support still starts, and says why, on a machine without Java. A process can hold only one
// machine, and one that was destroyed cannot be made again: it is made on first use and kept
// until the process ends.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace jni {

struct JvmSettings {
    std::vector<std::string> classPath;  // jars and folders
    std::vector<std::string> options;    // further options, such as "-Dname=value" or "-Xcheck:jni"
    // Receives everything the machine itself prints (its warnings); nullptr: standard error.
    jint(JNICALL* output)(FILE* stream, const char* format, va_list args) = nullptr;
};

// The machine of this process: made with `settings` on the first call (which also returns a
// machine some other code made), the same one later, when `settings` are ignored. nullptr with
// the reason in *error when no Java runtime is found or it refuses the settings. libjvm is
// looked for in $JAVA_HOME, then in the JDK found when this program was built.
JavaVM* processJvm(const JvmSettings& settings, std::string* error);

// Where libjvm was looked for, for messages: the paths in the order they are tried.
std::vector<std::string> jvmLibraryCandidates();

}  // namespace jni

namespace jni {

// The jar of the Java reference host (host/java) built with this program.
std::string referenceHostJar();

}  // namespace jni
