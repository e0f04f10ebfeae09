// The app package's assets through the platform's asset manager: the files packed under the
// package's assets/ folder, read in place (nothing is copied out at first start).
#pragma once

#include "platform/resources/Assets.h"

#include <jni.h>

#include <memory>
#include <string>

namespace android_host {

// The reader over the Java AssetManager `assetManager` (the activity's getAssets()); nullptr with
// the reason when it is not one. The reader holds a global reference to it for as long as it
// lives, so the native manager stays valid; `vm` lets it drop that reference from any thread.
std::shared_ptr<const platform::AssetReader> openPackageAssets(JavaVM* vm, JNIEnv* env, jobject assetManager,
                                                               std::string* error);

}  // namespace android_host
