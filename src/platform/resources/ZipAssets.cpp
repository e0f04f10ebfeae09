// The zip reader: an archive read in place through minizip (zlib's own unzip, in Debian as
// libminizip-dev). Chosen because it is small (about 50 KB linked), kept with zlib, ships a static
// archive that links into a shared library, and reads entries straight from the archive file;
// libzip brings more than reading needs and has no static archive in Debian. Its only dependency
// is zlib. The archive's directory is read once, at open; each read seeks to its entry, inflates
// it and checks its CRC.
#include "platform/resources/Assets.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <set>
#include <vector>

#if FARMHOP_HAVE_ZIP
#include <unzip.h>
#endif

namespace platform {

#if FARMHOP_HAVE_ZIP

namespace {

// The largest entry read: a claim beyond it is a broken or hostile archive, not a game file.
constexpr uint64_t kMaxEntryBytes = uint64_t{256} << 20;

class ZipAssets final : public AssetReader {
  public:
    struct Entry {
        unz64_file_pos pos{};
        uint64_t size = 0;
        uint32_t crc = 0;
        uint32_t dosDate = 0;
    };

    ZipAssets(std::filesystem::path archive, std::string prefix, unzFile zip)
        : archive_(std::move(archive)), prefix_(std::move(prefix)), zip_(zip) {}
    ~ZipAssets() override { unzClose(zip_); }
    ZipAssets(const ZipAssets&) = delete;
    ZipAssets& operator=(const ZipAssets&) = delete;

    // Reads the archive's directory; false with the reason when it is broken.
    bool index(std::string* error) {
        int rc = unzGoToFirstFile(zip_);
        std::vector<char> name(1024);
        while (rc == UNZ_OK) {
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip_, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                        nullptr, 0) != UNZ_OK)
                return fail("its directory cannot be read", error);
            std::string entryName(name.data(), std::min<size_t>(info.size_filename, name.size() - 1));
            const bool isFolder = !entryName.empty() && entryName.back() == '/';
            if (isFolder && entryName.compare(0, prefix_.size(), prefix_) == 0) {
                if (auto normal = normalAssetName(std::string_view(entryName).substr(prefix_.size())))
                    assetFolders_.insert(std::move(*normal));
            } else if (!isFolder && entryName.compare(0, prefix_.size(), prefix_) == 0) {
                if (auto normal = normalAssetName(std::string_view(entryName).substr(prefix_.size()))) {
                    Entry e;
                    if (unzGetFilePos64(zip_, &e.pos) != UNZ_OK)
                        return fail("its directory cannot be read", error);
                    e.size = info.uncompressed_size;
                    e.crc = static_cast<uint32_t>(info.crc);
                    e.dosDate = static_cast<uint32_t>(info.dosDate);
                    // Every folder above the file is a folder of the assets.
                    for (size_t slash = normal->find('/'); slash != std::string::npos;
                         slash = normal->find('/', slash + 1))
                        assetFolders_.insert(normal->substr(0, slash));
                    files_.insert_or_assign(std::move(*normal), e);
                }
            }
            rc = unzGoToNextFile(zip_);
        }
        if (rc != UNZ_END_OF_LIST_OF_FILE) return fail("its directory is broken", error);
        return true;
    }

    size_t fileCount() const { return files_.size(); }

    std::string describe() const override {
        return prefix_.empty() ? archive_.string() : fmt::format("{} ({})", archive_.string(), prefix_);
    }

    Kind kind(std::string_view name) const override {
        auto normal = normalAssetName(name);
        if (!normal) return Kind::missing;
        if (files_.count(*normal)) return Kind::file;
        return assetFolders_.count(*normal) ? Kind::other : Kind::missing;
    }

    std::optional<AssetBytes> read(std::string_view name, std::string* error) const override {
        auto normal = normalAssetName(name);
        if (!normal) {
            if (error) *error = fmt::format("\"{}\": not a plain relative asset name", name);
            return std::nullopt;
        }
        auto it = files_.find(*normal);
        if (it == files_.end()) {
            if (error) *error = fmt::format("{}: no such file in the archive", where(*normal));
            return std::nullopt;
        }
        const Entry& e = it->second;
        auto failed = [&](const char* why) -> std::optional<AssetBytes> {
            if (error) *error = fmt::format("{}: {}", where(*normal), why);
            return std::nullopt;
        };
        if (e.size > kMaxEntryBytes) return failed("too large to be a game file");
        auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(e.size));
        std::lock_guard lock(mutex_);
        if (unzGoToFilePos64(zip_, &e.pos) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
            return failed("its entry cannot be opened (an encrypted or unknown compression?)");
        size_t got = 0;
        while (got < bytes->size()) {
            const unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes->size() - got, 1u << 20));
            const int n = unzReadCurrentFile(zip_, bytes->data() + got, chunk);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // Reading one byte more must find the end; closing checks the CRC of what was read.
        unsigned char extra = 0;
        const bool atEnd = got == bytes->size() && unzReadCurrentFile(zip_, &extra, 1) == 0;
        const int closed = unzCloseCurrentFile(zip_);
        if (!atEnd) return failed("its entry is damaged (the data does not match its size)");
        if (closed == UNZ_CRCERROR) return failed("its entry is damaged (checksum mismatch)");
        if (closed != UNZ_OK) return failed("its entry cannot be read");
        const unsigned char* data = bytes->data();
        const size_t size = bytes->size();
        return AssetBytes(data, size, std::move(bytes));
    }

    std::optional<Stamp> stamp(std::string_view name) const override {
        auto normal = normalAssetName(name);
        if (!normal) return std::nullopt;
        auto it = files_.find(*normal);
        if (it == files_.end()) return std::nullopt;
        // An archive is not changed in place; size, time and checksum tell a rebuilt one apart.
        return Stamp{it->second.size, int64_t{it->second.dosDate} << 32 | it->second.crc};
    }

    std::string key(std::string_view name) const override {
        auto normal = normalAssetName(name);
        return normal ? *normal : std::string(name);
    }

    std::string where(std::string_view name) const override {
        return fmt::format("{}!{}{}", archive_.string(), prefix_, name);
    }

  private:
    bool fail(const char* why, std::string* error) const {
        if (error) *error = fmt::format("{}: not a readable zip archive: {}", archive_.string(), why);
        return false;
    }

    std::filesystem::path archive_;
    std::string prefix_;
    unzFile zip_;
    mutable std::mutex mutex_;  // the archive handle has one current entry
    std::map<std::string, Entry, std::less<>> files_;
    std::set<std::string, std::less<>> assetFolders_;
};

}  // namespace

std::shared_ptr<const AssetReader> openZipAssets(const std::filesystem::path& archive, std::string prefix,
                                                 std::string* error) {
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) {
        if (error) *error = fmt::format("{}: not a readable zip archive", archive.string());
        return nullptr;
    }
    auto reader = std::make_shared<ZipAssets>(archive, prefix, zip);
    if (!reader->index(error)) return nullptr;
    if (reader->fileCount() == 0 && !prefix.empty()) {
        // No "assets/" folder: the archive holds the files at its top.
        zip = unzOpen64(archive.c_str());
        if (!zip) {
            if (error) *error = fmt::format("{}: not a readable zip archive", archive.string());
            return nullptr;
        }
        reader = std::make_shared<ZipAssets>(archive, "", zip);
        if (!reader->index(error)) return nullptr;
    }
    return reader;
}

bool haveZipAssets() {
    return true;
}

#else

std::shared_ptr<const AssetReader> openZipAssets(const std::filesystem::path& archive, std::string,
                                                 std::string* error) {
    if (error)
        *error = fmt::format("{}: this build reads no zip archives (the platform reads its package)",
                             archive.string());
    return nullptr;
}

bool haveZipAssets() {
    return false;
}

#endif

}  // namespace platform
