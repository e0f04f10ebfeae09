// The few functions of the phone's own libraries that the game calls, declared here from the
// platform's public reference (libandroid's asset manager, liblog), so that the phone library
// needs no headers beyond the JNI ones. Each is exported by every device from the lowest
// Android version the game supports on.
#pragma once

#include <jni.h>

#include <cstdint>

extern "C" {

// libandroid: the app package's assets (read in place from the package).
struct AAssetManager;
struct AAsset;
struct AAssetDir;

enum : int {
    AASSET_MODE_UNKNOWN = 0,
    AASSET_MODE_RANDOM = 1,
    AASSET_MODE_STREAMING = 2,
    AASSET_MODE_BUFFER = 3,
};

AAssetManager* AAssetManager_fromJava(JNIEnv* env, jobject assetManager);
AAsset* AAssetManager_open(AAssetManager* mgr, const char* filename, int mode);
AAssetDir* AAssetManager_openDir(AAssetManager* mgr, const char* dirName);
const char* AAssetDir_getNextFileName(AAssetDir* assetDir);
void AAssetDir_close(AAssetDir* assetDir);
const void* AAsset_getBuffer(AAsset* asset);
int64_t AAsset_getLength64(AAsset* asset);
void AAsset_close(AAsset* asset);

// liblog: a line into the system log.
enum : int {
    ANDROID_LOG_INFO = 4,
    ANDROID_LOG_WARN = 5,
    ANDROID_LOG_ERROR = 6,
};
int __android_log_write(int prio, const char* tag, const char* text);

}  // extern "C"
