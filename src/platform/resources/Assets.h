// Assets: the one way the game reads its files (scenes, templates, the catalogue, the palette,
// clip lists, fonts). A reader answers for one place the files live in:
//   - a folder (desktop builds, tests): `FolderAssets`;
//   - a zip archive read in place, laid out as an app package (its files under "assets/"):
//     `ZipAssets` (not in the phone's own build, which reads the package through the platform);
//   - the phone's asset manager: backends/android.
// Names are relative paths ("scenes/game.json"); a name never reaches outside its reader's files
// ("../x" is refused). A folder reader also takes absolute paths as they stand, so tools and tests
// can hand it a file of their own. One game's reader is its Resources' (Resources::assets()).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// One file's bytes, kept readable as long as any copy of this lives (a mapped file, an inflated
// copy, or a buffer the platform lends). Cheap to copy.
class AssetBytes {
  public:
    AssetBytes() = default;
    // `keeper` holds whatever keeps [data, data + size) readable.
    AssetBytes(const unsigned char* data, size_t size, std::shared_ptr<const void> keeper)
        : data_(data), size_(size), keeper_(std::move(keeper)) {}
    static AssetBytes copyOf(std::string_view bytes);

    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

  private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    std::shared_ptr<const void> keeper_;
};

class AssetReader {
  public:
    enum class Kind { missing, file, other };
    // What changed files are told apart by: size and a time or checksum.
    struct Stamp {
        uintmax_t size = 0;
        int64_t modified = 0;
        bool operator==(const Stamp&) const = default;
    };

    virtual ~AssetReader() = default;

    // What this reader reads from, for messages ("/srv/game/assets", "game.apk (assets/)").
    virtual std::string describe() const = 0;
    // Whether `name` is a file, something else (a folder), or nothing (also for a refused name).
    virtual Kind kind(std::string_view name) const = 0;
    // The file's bytes; nullopt with one line in *error naming the file and what was wrong.
    virtual std::optional<AssetBytes> read(std::string_view name, std::string* error) const = 0;
    // The file's stamp, for caches of parsed files; nullopt when it cannot be had.
    virtual std::optional<Stamp> stamp(std::string_view name) const = 0;
    // One spelling per file ("a/../b.json" and "b.json" agree), for caches and include cycles.
    virtual std::string key(std::string_view name) const = 0;
    // How messages name the file.
    virtual std::string where(std::string_view name) const = 0;
    // The folder, for a folder reader; empty for every other kind.
    virtual std::filesystem::path folder() const { return {}; }
};

// `name` as a plain relative name inside a reader's files ("a/./b/../c" -> "a/c"); nullopt when
// it is empty, absolute, or climbs out.
std::optional<std::string> normalAssetName(std::string_view name);

class FolderAssets final : public AssetReader {
  public:
    explicit FolderAssets(std::filesystem::path root);

    std::string describe() const override { return root_.string(); }
    Kind kind(std::string_view name) const override;
    std::optional<AssetBytes> read(std::string_view name, std::string* error) const override;
    std::optional<Stamp> stamp(std::string_view name) const override;
    std::string key(std::string_view name) const override;
    std::string where(std::string_view name) const override { return path(name).string(); }
    std::filesystem::path folder() const override { return root_; }

  private:
    // Relative names under the root (refused ones: empty); absolute paths as they stand.
    std::filesystem::path path(std::string_view name) const;
    std::filesystem::path root_;
};

// Opens `location`: a folder, or a zip archive holding the files under "assets/" (an app
// package's layout; an archive without that folder is read from its top). nullptr with the reason
// in *error when it is neither, or the archive cannot be read.
std::shared_ptr<const AssetReader> openAssets(const std::filesystem::path& location, std::string* error);

// The zip reader on its own (what openAssets uses for a file). `prefix`: the archive's folder
// that holds the files ("assets/"; "" for the whole archive).
std::shared_ptr<const AssetReader> openZipAssets(const std::filesystem::path& archive, std::string prefix,
                                                 std::string* error);
// Whether this build has the zip reader (the phone's own build reads its package otherwise).
bool haveZipAssets();

// The folder a build made on this machine reads when nothing else is said (the environment
// variable FARMHOP_ASSETS overrides it): the source tree's assets for the desktop programs and
// tests; empty in the phone library, whose host always names its assets.
std::filesystem::path builtInAssetDir();

}  // namespace platform
