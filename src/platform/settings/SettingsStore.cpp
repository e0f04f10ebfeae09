// Loading, checking and atomically writing the settings file. Every failure is reported through
// the log with the file's path; nothing here throws to the caller.
#include "platform/settings/SettingsStore.h"

#include "platform/core/Context.h"
#include "platform/core/JsonPointer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Far larger than any real settings file; a bigger file is not ours.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;
// How many kept-aside files may share one timestamp before giving up on finding a free name.
constexpr int kMaxAsideAttempts = 1000;

// Well-formed UTF-8 as the JSON writer demands it: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c == 0xE0) {
            length = 3;
            low = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            length = 3;
        } else if (c == 0xED) {
            length = 3;
            high = 0x9F;
        } else if (c == 0xF0) {
            length = 4;
            low = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            length = 4;
        } else if (c == 0xF4) {
            length = 4;
            high = 0x8F;
        } else {
            return false;
        }
        if (i + length > s.size()) return false;
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

// Keeps a log line on one line: control bytes (and, when asked, every non-ASCII byte) as \xNN.
// Text that is not valid UTF-8 (a parser's excerpt of a broken file) has every non-ASCII byte
// escaped too, so the line stays valid text wherever it is shown.
std::string printable(std::string_view s, bool escapeNonAscii) {
    escapeNonAscii = escapeNonAscii || !isValidUtf8(s);
    std::string out;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || (escapeNonAscii && c >= 0x80) || c == '\\')
            out += c == '\\' ? std::string("\\\\") : fmt::format("\\x{:02x}", c);
        else
            out += ch;
    }
    return out;
}

std::string pointerTo(std::string_view parent, std::string_view key) {
    std::string out(parent);
    appendPointerToken(out, key);
    return printable(out, false);
}

// "number 1.5", "string \"x\"", or just "array" / "object": printing a container could be
// long, and for a deeply nested one the recursive printer could exhaust the stack.
std::string describe(const Json& value) {
    if (!value.is_primitive()) return value.type_name();
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return fmt::format("{} {}", value.type_name(), printable(text, false));
}

std::string errnoText(int error) {
    return std::strerror(error);
}

struct FileRead {
    enum class Result { kMissing, kRead, kFailed } result;
    std::string content;  // the bytes when kRead, the reason when kFailed
};

FileRead readWhole(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR: a folder on the way is a plain file, so there is no settings file either.
        if (errno == ENOENT || errno == ENOTDIR) return {FileRead::Result::kMissing, {}};
        return {FileRead::Result::kFailed, "cannot open: " + errnoText(errno)};
    }
    FileRead read{FileRead::Result::kRead, {}};
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > kMaxFileBytes) {
        read = {FileRead::Result::kFailed,
                fmt::format("{} bytes, too large for a settings file", info.st_size)};
    } else {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                read.content.append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                read = {FileRead::Result::kFailed, "cannot read: " + errnoText(errno)};
                break;
            }
        }
    }
    ::close(fd);
    return read;
}

// Checks the document and fills `values`; returns the problem, or nullopt when it is valid.
std::optional<std::string> parseSettings(const std::string& text,
                                         std::map<std::string, int32_t, std::less<>>& values) {
    // The parser takes a NUL for the end of the text and would accept whatever comes before it,
    // losing the rest unseen; JSON text never holds one.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        return fmt::format("bad JSON at byte {}: a NUL character", nul + 1);
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // The library's message starts with its own error code in brackets; the rest says where.
        std::string_view what = e.what();
        if (const size_t end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
        return fmt::format("bad JSON at byte {}: {}", e.byte, printable(what, false));
    } catch (const Json::exception& e) {
        // A number too large for a double, say: the text is well formed but cannot be read.
        std::string_view what = e.what();
        if (const size_t end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
        return fmt::format("bad JSON: {}", printable(what, false));
    }
    if (!doc.is_object()) return fmt::format("expected an object at the top, found {}", describe(doc));
    for (const auto& [name, _] : doc.items())
        if (name != "format" && name != "values") return pointerTo("", name) + ": unexpected field";

    const auto format = doc.find("format");
    if (format == doc.end()) return std::string("/format: missing");
    if (!format->is_number_integer()) return "/format: expected an integer, found " + describe(*format);
    if (*format != SettingsStore::kFormat) return "/format: unsupported version " + describe(*format);

    const auto found = doc.find("values");
    if (found == doc.end()) return std::string("/values: missing");
    if (!found->is_object()) return "/values: expected an object, found " + describe(*found);

    std::map<std::string, int32_t, std::less<>> loaded;
    for (const auto& [key, value] : found->items()) {
        if (!value.is_number_integer())
            return pointerTo("/values", key) + ": expected an integer, found " + describe(value);
        const bool fits = value.is_number_unsigned()
                              ? value.get<uint64_t>() <= uint64_t{INT32_MAX}
                              : value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
        if (!fits) return pointerTo("/values", key) + ": " + describe(value) + " is out of the 32-bit range";
        loaded.emplace(key, static_cast<int32_t>(value.get<int64_t>()));
    }
    values = std::move(loaded);
    return std::nullopt;
}

struct MovedAside {
    fs::path to;        // set on success
    std::string error;  // set on failure
};

// Renames `file` to a name no earlier kept-aside file holds. A hard link claims the new name
// atomically (it fails instead of replacing); where links are impossible (a folder, some file
// systems) the name is checked and then renamed.
std::string asideSuffix() {
    const LocalDateTime now = platform::clock().now().toLocal();
    return fmt::format(".corrupt-{:04}{:02}{:02}-{:02}{:02}{:02}", now.year, now.month, now.day, now.hour,
                       now.minute, now.second);
}

MovedAside moveAside(const fs::path& file) {
    const std::string stamp = asideSuffix();
    for (int attempt = 1; attempt <= kMaxAsideAttempts; ++attempt) {
        fs::path aside = file;
        aside += attempt == 1 ? stamp : fmt::format("{}-{}", stamp, attempt);
        if (::link(file.c_str(), aside.c_str()) == 0) {
            // Should the unlink fail, both names share the kept content; a later flush only
            // replaces the original name, never the content behind the kept one.
            ::unlink(file.c_str());
            return {aside, {}};
        }
        if (errno == EEXIST) continue;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        if (::rename(file.c_str(), aside.c_str()) == 0) return {aside, {}};
        return {{}, errnoText(errno)};
    }
    return {{}, "no free name for it"};
}

fs::path folderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string tempPrefix(const fs::path& file) {
    return file.filename().string() + ".tmp-";
}

// Temporary files are "<name>.tmp-<pid>-<counter>"; any left beside the file were abandoned by a
// flush that never finished.
void removeStaleTemps(const fs::path& file) {
    const std::string prefix = tempPrefix(file);
    std::error_code ec;
    for (auto it = fs::directory_iterator(folderOf(file), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        const size_t dash = rest.find('-');
        const auto allDigits = [](std::string_view s) {
            return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) ||
            !allDigits(rest.substr(dash + 1)))
            continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool failWrite(const fs::path& file, std::string_view step, const std::string& reason) {
    log(fmt::format("settings: cannot write {}: {}: {}", file.string(), step, reason));
    return false;
}

// Temporary file, fsync, rename over the target, fsync the folder: a reader (or a restart after a
// crash at any point) sees either the complete old file or the complete new one.
bool writeAtomically(const fs::path& file, std::string_view content) {
    const fs::path folder = folderOf(file);
    std::error_code ec;
    // Said once: the folder exists from then on. A path the user mistyped shows here.
    if (fs::create_directories(folder, ec) && !ec)
        log(fmt::format("settings: created the folder {} for {}", folder.string(), file.string()));
    if (ec) return failWrite(file, "creating folder " + folder.string(), ec.message());

    static std::atomic<unsigned> counter{0};
    fs::path temp = file;
    temp += fmt::format(".tmp-{}-{}", ::getpid(), ++counter);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return failWrite(file, "creating " + temp.string(), errnoText(errno));

    const auto abandon = [&](std::string_view step) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return failWrite(file, step, errnoText(error));
    };
    if (!writeAll(fd, content)) return abandon("writing " + temp.string());
    if (::fsync(fd) != 0) return abandon("syncing " + temp.string());
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failWrite(file, "closing " + temp.string(), errnoText(error));
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failWrite(file, "renaming " + temp.string() + " over it", errnoText(error));
    }

    // Without this the rename itself may not survive a power cut.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return failWrite(file, "opening folder " + folder.string() + " to sync it", errnoText(errno));
    // Some file systems cannot sync a folder (EINVAL); the rename is as durable as they allow.
    const bool synced = ::fsync(dirFd) == 0 || errno == EINVAL;
    const int syncError = errno;
    ::close(dirFd);
    if (!synced) return failWrite(file, "syncing folder " + folder.string(), errnoText(syncError));
    return true;
}

}  // namespace

SettingsStore SettingsStore::open(std::filesystem::path file) {
    SettingsStore store;
    store.file_ = std::move(file);
    const fs::path& path = store.file_;

    FileRead read = readWhole(path);
    std::optional<std::string> problem;
    if (read.result == FileRead::Result::kFailed)
        problem = std::move(read.content);
    else if (read.result == FileRead::Result::kRead)
        problem = parseSettings(read.content, store.values_);

    if (problem) {
        const MovedAside aside = moveAside(path);
        if (!aside.to.empty()) {
            log(fmt::format("settings: {}: {}; kept aside as {}, starting empty", path.string(), *problem,
                            aside.to.string()));
        } else {
            store.writeBlocked_ = true;
            log(fmt::format("settings: {}: {}; could not move it aside ({}); not saving over it",
                            path.string(), *problem, aside.error));
        }
    }
    removeStaleTemps(path);
    return store;
}

SettingsStore SettingsStore::open(std::shared_ptr<SettingsMedium> medium) {
    SettingsStore store;
    if (!medium) return store;
    store.medium_ = std::move(medium);
    const std::string where = store.medium_->name();

    SettingsMedium::Read read = store.medium_->read();
    std::optional<std::string> problem;
    if (read.result == SettingsMedium::Read::Result::kFailed)
        problem = std::move(read.content);
    else if (read.result == SettingsMedium::Read::Result::kRead)
        problem = parseSettings(read.content, store.values_);
    if (problem) {
        const SettingsMedium::Aside aside = store.medium_->setAside(asideSuffix());
        if (aside.error.empty()) {
            log(fmt::format("settings: {}: {}; kept aside as {}, starting empty", where, *problem,
                            aside.name));
        } else {
            store.writeBlocked_ = true;
            log(fmt::format("settings: {}: {}; could not move it aside ({}); not saving over it", where,
                            *problem, aside.error));
        }
    }
    return store;
}

std::filesystem::path SettingsStore::defaultPath() {
    const auto env = [](const char* name) -> std::string_view {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    };
    if (const std::string_view explicitFile = env("FARMHOP_SETTINGS"); !explicitFile.empty())
        return fs::path(explicitFile);
    // The XDG rules say a relative XDG_CONFIG_HOME is to be ignored.
    if (const fs::path config = env("XDG_CONFIG_HOME"); !config.empty() && config.is_absolute())
        return config / "farmhop" / "settings.json";
    if (const std::string_view home = env("HOME"); !home.empty())
        return fs::path(home) / ".config" / "farmhop" / "settings.json";
    return fs::path("settings.json");
}

void SettingsStore::setInt(std::string_view key, int32_t value) {
    if (!isValidUtf8(key)) {
        log(fmt::format("settings: key \"{}\" is not valid UTF-8 text; not stored", printable(key, true)));
        return;
    }
    // An existing key is found by its view: no text is made for it.
    if (const auto it = values_.find(key); it != values_.end()) {
        it->second = value;
        return;
    }
    for (size_t i = 0; i < reserved_.size(); ++i) {
        if (reserved_[i].key() != key) continue;
        Values::node_type node = std::move(reserved_[i]);
        reserved_.erase(reserved_.begin() + static_cast<std::ptrdiff_t>(i));
        node.mapped() = value;
        values_.insert(std::move(node));
        return;
    }
    values_.emplace(std::string(key), value);
}

void SettingsStore::reserveKey(std::string_view key) {
    if (!isValidUtf8(key) || values_.find(key) != values_.end()) return;
    for (const auto& node : reserved_)
        if (node.key() == key) return;
    // Room for a game's handful of keys at once, rather than a list grown one step at a time.
    if (reserved_.capacity() == 0) reserved_.reserve(16);
    // A node is only to be had from a map: made in a scratch one and taken out of it.
    Values scratch;
    scratch.emplace(std::string(key), 0);
    reserved_.push_back(scratch.extract(scratch.begin()));
}

int32_t SettingsStore::getInt(std::string_view key, int32_t fallback) const {
    const auto it = values_.find(key);
    return it != values_.end() ? it->second : fallback;
}

bool SettingsStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void SettingsStore::deleteKey(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void SettingsStore::clear() {
    values_.clear();
}

namespace {
const PerGame<SettingsStore> gameSettings;
}  // namespace

SettingsStore& settings() {
    return gameSettings.get();
}

bool SettingsStore::flush() {
    if (file_.empty() && !medium_) return true;
    const std::string where = medium_ ? medium_->name() : file_.string();
    if (writeBlocked_) {
        log(fmt::format("settings: not writing {}: the unreadable file there could not be moved aside",
                        where));
        return false;
    }
    try {
        Json values = Json::object();
        for (const auto& [key, value] : values_) values[key] = value;
        const Json doc = {{"format", kFormat}, {"values", std::move(values)}};
        if (!medium_) return writeAtomically(file_, doc.dump(2) + "\n");
        if (const auto error = medium_->write(doc.dump() + "\n")) {
            log(fmt::format("settings: cannot write {}: {}", where, *error));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Only allocation can fail here (keys are checked on the way in); keep the values.
        return failWrite(file_.empty() ? fs::path(where) : file_, "building the file", e.what());
    }
}

std::vector<std::pair<std::string, int32_t>> SettingsStore::entries() const {
    return {values_.begin(), values_.end()};
}

}  // namespace platform
