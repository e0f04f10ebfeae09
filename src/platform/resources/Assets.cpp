// The folder reader, asset names, and opening a location of either kind.
#include "platform/resources/Assets.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform {

namespace {

// Passed to AssetBytes as its keeper, so the pages are unmapped when the last copy of the bytes
// goes. A null address means nothing was mapped, and the destructor then does nothing.
struct Mapping {
    void* at = nullptr;
    size_t size = 0;
    ~Mapping() {
        if (at) munmap(at, size);
    }
};

std::string systemError(int error) {
    return std::strerror(error);
}

// A large file's bytes are mapped rather than read: of a font of megabytes a screen's glyphs touch
// a small part, and only touched pages take memory. Smaller files (every shipped one) are read:
// mappings made and dropped for each file of each game would scatter the address space the
// allocator grows into.
constexpr size_t kMapFrom = size_t{1} << 20;

// The file's bytes; read whole where the file cannot be mapped.
std::optional<AssetBytes> readFile(const std::filesystem::path& path, std::string* error) {
    // Puts the path before the reason and gives nullopt, so a failing step can return its message
    // in one line. A null error drops the message.
    auto fail = [&](const std::string& why) -> std::optional<AssetBytes> {
        if (error) *error = fmt::format("{}: {}", path.string(), why);
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno == ENOENT ? "no such file" : "cannot be opened: " + systemError(errno));
    struct stat st {};
    // The check asks the open descriptor, not the path, so type and size belong to the file that
    // was opened even if the path is replaced meanwhile. A folder can be opened read-only and is
    // refused here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // An empty file is a success: the caller gets an engaged optional of size 0, not nullopt.
    if (size == 0) {
        ::close(fd);
        return AssetBytes::copyOf({});
    }
    // A file of 1,048,575 bytes skips mmap and takes the MAP_FAILED route to the read loop, as
    // does a larger one whose mapping fails. A mapping outlives its descriptor, so the descriptor
    // can be closed at once.
    if (void* p = size >= kMapFrom ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        p != MAP_FAILED) {
        ::close(fd);
        auto keeper = std::make_shared<Mapping>();
        keeper->at = p;
        keeper->size = size;
        return AssetBytes(static_cast<const unsigned char*>(p), size, std::move(keeper));
    }
    auto copy = std::make_shared<std::vector<unsigned char>>(size);
    // One read may return fewer bytes than asked, so each pass continues at got. An interrupted
    // call is retried, and 0 before the end means the file shrank after fstat.
    for (size_t got = 0; got < size;) {
        ssize_t n = ::read(fd, copy->data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, because close may overwrite errno.
            const int e = errno;
            ::close(fd);
            return fail(n < 0 ? "cannot be read: " + systemError(e) : "shorter than its size");
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Taken before copy is moved from. Moving the shared_ptr leaves the vector's buffer where it
    // is, so the pointer stays good.
    const unsigned char* data = copy->data();
    return AssetBytes(data, size, std::move(copy));
}

// A file shorter than four bytes fails the read and counts as no zip.
bool isZipFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::memcmp(magic, "PK\x03\x04", 4) == 0;
}

}  // namespace

AssetBytes AssetBytes::copyOf(std::string_view bytes) {
    auto copy = std::make_shared<std::vector<unsigned char>>(bytes.begin(), bytes.end());
    const unsigned char* data = copy->data();
    const size_t size = copy->size();
    return AssetBytes(data, size, std::move(copy));
}

// Keeps a stack of segments: for "a/./b/../c" it holds a, then a b, then a, then a c, giving
// "a/c". "a/../../b" pops an empty stack and is refused, and "a/.." ends with nothing left, which
// is refused too.
std::optional<std::string> normalAssetName(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The last segment sets start to size + 1, which ends the loop. A trailing slash gives one
    // more, empty segment, which is skipped.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view seg = name.substr(start, end - start);
        if (seg == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            // A NUL would cut the path short at c_str(), and another file than the one named would
            // be opened.
            if (seg.find('\0') != std::string_view::npos) return std::nullopt;
            parts.push_back(seg);
        }
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (std::string_view p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

FolderAssets::FolderAssets(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path FolderAssets::path(std::string_view name) const {
    const std::filesystem::path given{std::string(name)};
    // Tested before normalAssetName, which would refuse the leading slash.
    if (given.is_absolute()) return given;
    auto normal = normalAssetName(name);
    return normal ? root_ / *normal : std::filesystem::path{};
}

AssetReader::Kind FolderAssets::kind(std::string_view name) const {
    const auto p = path(name);
    // With an error code the filesystem calls don't throw on failure; they answer false, so a path
    // that cannot be examined reads as missing.
    std::error_code ec;
    if (p.empty() || !std::filesystem::exists(p, ec)) return Kind::missing;
    return std::filesystem::is_regular_file(p, ec) ? Kind::file : Kind::other;
}

std::optional<AssetBytes> FolderAssets::read(std::string_view name, std::string* error) const {
    const auto p = path(name);
    if (p.empty()) {
        if (error) *error = fmt::format("\"{}\": not a plain relative asset name", name);
        return std::nullopt;
    }
    return readFile(p, error);
}

std::optional<AssetReader::Stamp> FolderAssets::stamp(std::string_view name) const {
    const auto p = path(name);
    std::error_code ec;
    // A refused name arrives as an empty path, for which this fails, so it needs no check of its
    // own.
    const auto size = std::filesystem::file_size(p, ec);
    if (ec) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return Stamp{size, static_cast<int64_t>(modified.time_since_epoch().count())};
}

// Symbolic links in the part of the path that exists are resolved, so two names for one file
// through a link share a key. A file that doesn't exist still gets one.
std::string FolderAssets::key(std::string_view name) const {
    const auto p = path(name);
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal().string() : canonical.string();
}

std::shared_ptr<const AssetReader> openAssets(const std::filesystem::path& location, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(location, ec)) return std::make_shared<FolderAssets>(location);
    if (!std::filesystem::exists(location, ec)) {
        if (error) *error = fmt::format("{}: no such folder or archive", location.string());
        return nullptr;
    }
    if (!isZipFile(location)) {
        if (error) *error = fmt::format("{}: neither a folder nor a zip archive", location.string());
        return nullptr;
    }
    return openZipAssets(location, "assets/", error);
}

}  // namespace platform
