// Reads the package's assets with AAssetManager: each read opens its own AAsset (the manager may
// be used from any thread; an asset may not) in buffer mode and lends its buffer until the bytes
// are dropped.
#include "backends/android/AndroidAssets.h"

#include "backends/android/AndroidApi.h"
#include "backends/jni/Jni.h"

#include <fmt/format.h>

namespace android_host {

namespace {

class PackageAssets final : public platform::AssetReader {
  public:
    // Takes over `manager`, which must already be a global reference, as the destructor deletes
    // it. `native` is borrowed: it is good for as long as that Java object is held, so the two are
    // kept side by side.
    PackageAssets(JavaVM* vm, jobject manager, AAssetManager* native)
        : vm_(vm), manager_(manager), native_(native) {}
    ~PackageAssets() override {
        // The last owner may let go on another thread than the one that opened the reader, so the
        // environment is asked for here rather than stored. Without one the reference is left
        // alone.
        if (JNIEnv* env = jni::threadEnv(vm_)) env->DeleteGlobalRef(manager_);
    }
    PackageAssets(const PackageAssets&) = delete;
    PackageAssets& operator=(const PackageAssets&) = delete;

    std::string describe() const override { return "the app package's assets"; }

    Kind kind(std::string_view name) const override {
        auto normal = platform::normalAssetName(name);
        if (!normal) return Kind::missing;
        // Being able to open the name is the test for a file; no bytes are wanted, hence no
        // particular access mode.
        if (AAsset* a = AAssetManager_open(native_, normal->c_str(), AASSET_MODE_UNKNOWN)) {
            AAsset_close(a);
            return Kind::file;
        }
        // The manager lists only files: a folder is a name with files under it.
        AAssetDir* dir = AAssetManager_openDir(native_, normal->c_str());
        if (!dir) return Kind::missing;
        // One name is enough to prove the folder. The platform lists no subfolders here, so a
        // folder holding nothing but other folders counts as missing.
        const bool any = AAssetDir_getNextFileName(dir) != nullptr;
        AAssetDir_close(dir);
        return any ? Kind::other : Kind::missing;
    }

    std::optional<platform::AssetBytes> read(std::string_view name, std::string* error) const override {
        auto normal = platform::normalAssetName(name);
        if (!normal) {
            if (error) *error = fmt::format("\"{}\": not a plain relative asset name", name);
            return std::nullopt;
        }
        AAsset* a = AAssetManager_open(native_, normal->c_str(), AASSET_MODE_BUFFER);
        if (!a) {
            if (error) *error = fmt::format("{}: no such file in the app package", where(*normal));
            return std::nullopt;
        }
        // From here the asset is closed on each way out. On success this pointer moves into the
        // returned bytes, which keeps the buffer valid until they are dropped.
        std::shared_ptr<AAsset> asset(a, AAsset_close);
        const int64_t length = AAsset_getLength64(a);
        // The buffer is asked for only when there are bytes, so that a null one means a failed
        // read and an empty file is not mistaken for it.
        const void* buffer = length > 0 ? AAsset_getBuffer(a) : nullptr;
        if (length < 0 || (length > 0 && !buffer)) {
            if (error) *error = fmt::format("{}: cannot be read from the app package", where(*normal));
            return std::nullopt;
        }
        // An empty file is a success with zero bytes; the asset itself is closed on return.
        if (length == 0) return platform::AssetBytes::copyOf({});
        return platform::AssetBytes(static_cast<const unsigned char*>(buffer), static_cast<size_t>(length),
                                    std::move(asset));
    }

    std::optional<Stamp> stamp(std::string_view name) const override {
        auto normal = platform::normalAssetName(name);
        if (!normal) return std::nullopt;
        AAsset* a = AAssetManager_open(native_, normal->c_str(), AASSET_MODE_UNKNOWN);
        if (!a) return std::nullopt;
        const int64_t length = AAsset_getLength64(a);
        AAsset_close(a);
        // The package does not change while the app runs.
        return Stamp{static_cast<uintmax_t>(length < 0 ? 0 : length), 0};
    }

    // Spellings that normalize alike share one key. A name that cannot be normalized stands for
    // itself, so this has an answer where the other lookups fail.
    std::string key(std::string_view name) const override {
        auto normal = platform::normalAssetName(name);
        return normal ? *normal : std::string(name);
    }

    std::string where(std::string_view name) const override { return fmt::format("assets/{}", name); }

  private:
    JavaVM* vm_;
    jobject manager_;  // a global reference
    AAssetManager* native_;
};

}  // namespace

std::shared_ptr<const platform::AssetReader> openPackageAssets(JavaVM* vm, JNIEnv* env, jobject assetManager,
                                                               std::string* error) {
    if (!assetManager) {
        if (error) *error = "no asset manager given";
        return nullptr;
    }
    jni::LocalFrame frame(env, 2);
    jclass managerClass = env->FindClass("android/content/res/AssetManager");
    // A failed FindClass leaves a Java exception pending, which has to be gone before further JNI
    // calls are made.
    if (!managerClass || !env->IsInstanceOf(assetManager, managerClass)) {
        jni::cleared(env);
        if (error) *error = "the object given for the assets is not an android.content.res.AssetManager";
        return nullptr;
    }
    AAssetManager* native = AAssetManager_fromJava(env, assetManager);
    // The caller's reference may end with its JNI call, so the reader needs one of its own. A null
    // here covers both failures, no native manager and no global reference.
    jobject global = native ? env->NewGlobalRef(assetManager) : nullptr;
    if (!global) {
        if (error) *error = "the platform gave no native asset manager";
        return nullptr;
    }
    return std::make_shared<PackageAssets>(vm, global, native);
}

}  // namespace android_host
