// Loading, checking and atomically writing the settings file. Every failure is reported through
// the log with the file's path, once while it lasts, and kept for the player; nothing here throws
// to the caller.
#include "platform/settings/SettingsStore.h"

#include "platform/core/Context.h"
#include "platform/core/JsonPointer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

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
    // kUnreadable: the file is there but cannot be read, or is not a plain file: never ours to
    // move or replace. kDamaged: read, but too large to be a settings file.
    enum class Result { kMissing, kRead, kUnreadable, kDamaged } result;
    std::string content;  // the bytes when kRead, the reason otherwise
    int mode = -1;        // permission bits of the file read
    bool readOnly = false;
};

FileRead readWhole(const fs::path& file) {
    // O_NONBLOCK: a named pipe given as the file must not hang the game; plain files ignore it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // ENOTDIR: a folder on the way is a plain file, so there is no settings file either.
        if (errno == ENOENT || errno == ENOTDIR) return {FileRead::Result::kMissing, {}};
        return {FileRead::Result::kUnreadable, "cannot open: " + errnoText(errno)};
    }
    FileRead read{FileRead::Result::kRead, {}};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        read = {FileRead::Result::kUnreadable, "cannot examine: " + errnoText(errno)};
    } else if (S_ISDIR(info.st_mode)) {
        read = {FileRead::Result::kUnreadable, "is a folder, not a file"};
    } else if (!S_ISREG(info.st_mode)) {
        read = {FileRead::Result::kUnreadable, "is not a plain file"};
    } else if (info.st_size > kMaxFileBytes) {
        read = {FileRead::Result::kDamaged,
                fmt::format("{} bytes, too large for a settings file", info.st_size)};
    } else {
        read.mode = static_cast<int>(info.st_mode & 07777);
        // Root may write anything: the permission bits say what the owner meant.
        read.readOnly = (info.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0;
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                read.content.append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                read = {FileRead::Result::kUnreadable, "cannot read: " + errnoText(errno)};
                break;
            }
        }
    }
    ::close(fd);
    return read;
}

// What reading a document found: a problem with the whole of it (nothing can be trusted), or
// problems with single values (dropped; the rest is good).
struct Parsed {
    std::optional<std::string> whole;
    std::vector<std::string> dropped;
};

// Checks the document and fills `values` with every valid value.
Parsed parseSettings(const std::string& text, std::map<std::string, int32_t, std::less<>>& values) {
    Parsed parsed;
    // The parser takes a NUL for the end of the text and would accept whatever comes before it,
    // losing the rest unseen; JSON text never holds one.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) {
        parsed.whole = fmt::format("bad JSON at byte {}: a NUL character", nul + 1);
        return parsed;
    }
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // The library's message starts with its own error code in brackets; the rest says where.
        std::string_view what = e.what();
        if (const size_t end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
        parsed.whole = fmt::format("bad JSON at byte {}: {}", e.byte, printable(what, false));
        return parsed;
    } catch (const Json::exception& e) {
        // A number too large for a double, say: the text is well formed but cannot be read.
        std::string_view what = e.what();
        if (const size_t end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
        parsed.whole = fmt::format("bad JSON: {}", printable(what, false));
        return parsed;
    }
    if (!doc.is_object()) {
        parsed.whole = fmt::format("expected an object at the top, found {}", describe(doc));
        return parsed;
    }
    const auto format = doc.find("format");
    if (format == doc.end())
        parsed.whole = "/format: missing";
    else if (!format->is_number_integer())
        parsed.whole = "/format: expected an integer, found " + describe(*format);
    else if (*format != SettingsStore::kFormat)
        parsed.whole = "/format: unsupported version " + describe(*format);
    if (parsed.whole) return parsed;

    const auto found = doc.find("values");
    if (found == doc.end()) {
        parsed.whole = "/values: missing";
        return parsed;
    }
    if (!found->is_object()) {
        parsed.whole = "/values: expected an object, found " + describe(*found);
        return parsed;
    }
    for (const auto& [name, _] : doc.items())
        if (name != "format" && name != "values")
            parsed.dropped.push_back(pointerTo("", name) + ": unexpected field");

    std::map<std::string, int32_t, std::less<>> loaded;
    for (const auto& [key, value] : found->items()) {
        if (!value.is_number_integer()) {
            parsed.dropped.push_back(pointerTo("/values", key) + ": expected an integer, found " +
                                     describe(value));
            continue;
        }
        const bool fits = value.is_number_unsigned()
                              ? value.get<uint64_t>() <= uint64_t{INT32_MAX}
                              : value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
        if (!fits) {
            parsed.dropped.push_back(pointerTo("/values", key) + ": " + describe(value) +
                                     " is out of the 32-bit range");
            continue;
        }
        loaded.emplace(key, static_cast<int32_t>(value.get<int64_t>()));
    }
    values = std::move(loaded);
    return parsed;
}

// "a; b; c" for the first few problems, then how many more.
std::string listed(const std::vector<std::string>& problems) {
    constexpr size_t kShown = 3;
    std::string out;
    for (size_t i = 0; i < problems.size() && i < kShown; ++i) out += (i ? "; " : "") + problems[i];
    if (problems.size() > kShown) out += fmt::format("; and {} more", problems.size() - kShown);
    return out;
}

struct MovedAside {
    fs::path to;        // set on success
    std::string error;  // set on failure
};

std::string asideSuffix(const Context* game) {
    const LocalDateTime now = (game ? platform::clock(*game) : systemClock()).now().toLocal();
    return fmt::format(".corrupt-{:04}{:02}{:02}-{:02}{:02}{:02}", now.year, now.month, now.day, now.hour,
                       now.minute, now.second);
}

// Gives `file` a second name no earlier kept-aside file holds; with `move`, the original name is
// then given up. A hard link claims the new name atomically (it fails instead of replacing);
// where links are impossible (some file systems) the content is copied to a new file, or, when
// moving, the name is checked and then renamed.
MovedAside keepAside(const fs::path& file, bool move, const Context* game) {
    const std::string stamp = asideSuffix(game);
    for (int attempt = 1; attempt <= kMaxAsideAttempts; ++attempt) {
        fs::path aside = file;
        aside += attempt == 1 ? stamp : fmt::format("{}-{}", stamp, attempt);
        if (::link(file.c_str(), aside.c_str()) == 0) {
            // Should the unlink fail, both names share the kept content; a later flush only
            // replaces the original name, never the content behind the kept one.
            if (move) ::unlink(file.c_str());
            return {aside, {}};
        }
        if (errno == EEXIST) continue;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        if (move) {
            if (::rename(file.c_str(), aside.c_str()) == 0) return {aside, {}};
            return {{}, errnoText(errno)};
        }
        // copy_file with the default options refuses to replace an existing file.
        if (fs::copy_file(file, aside, ec)) return {aside, {}};
        if (ec == std::errc::file_exists) continue;
        return {{}, ec.message()};
    }
    return {{}, "no free name for it"};
}

fs::path folderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Where a write to `file` lands: the file itself, or through symbolic links the file they name
// (a link that leads nowhere names the file a write creates). A loop of links is left as it is:
// opening it fails and says so.
fs::path followLinks(fs::path file) {
    constexpr int kMaxHops = 40;
    for (int hop = 0; hop < kMaxHops; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(file, ec)) || ec) return file;
        const fs::path to = fs::read_symlink(file, ec);
        if (ec) return file;
        file = to.is_absolute() ? to : folderOf(file) / to;
    }
    return file;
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

// A failed write: the log line (with the path and the step) and the player's short cause.
struct WriteFailure {
    std::string cause;
    std::string line;
};

WriteFailure failWrite(const fs::path& shown, std::string_view step, const std::string& reason) {
    return {fmt::format("writing failed ({})", reason),
            fmt::format("settings: cannot write {}: {}: {}", shown.string(), step, reason)};
}

// A size limit on files (ulimit -f) makes the kernel end a process whose write passes it, with
// SIGXFSZ. Ignored, the write fails with EFBIG instead, and is reported like any failed write.
// Left alone when a program has a handler of its own.
void failWritesInsteadOfDyingAtASizeLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

// Temporary file, fsync, rename over the target, fsync the folder: a reader (or a restart after a
// crash at any point) sees either the complete old file or the complete new one. `file` is where
// the bytes go (links followed), `shown` the path the log names; `mode` the permission bits to
// keep (negative: a new file's).
std::optional<WriteFailure> writeAtomically(const fs::path& file, const fs::path& shown,
                                            std::string_view content, int mode, std::string& note) {
    const fs::path folder = folderOf(file);
    std::error_code ec;
    // Said once: the folder exists from then on. A path the user mistyped shows here. (Handed
    // back rather than logged: a write may run on a thread of its own.)
    if (fs::create_directories(folder, ec) && !ec)
        note = fmt::format("settings: created the folder {} for {}", folder.string(), shown.string());
    if (ec) return failWrite(shown, "creating folder " + folder.string(), ec.message());

    static std::atomic<unsigned> counter{0};
    fs::path temp = file;
    temp += fmt::format(".tmp-{}-{}", ::getpid(), ++counter);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // The temporary file's name changes with every write: the line names the folder, so that
    // the same trouble reads the same each time.
    if (fd < 0) return failWrite(shown, "creating a temporary file in " + folder.string(), errnoText(errno));

    const auto abandon = [&](std::string_view step) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return failWrite(shown, step, errnoText(error));
    };
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) return abandon("keeping its permissions");
    if (!writeAll(fd, content)) return abandon("writing a temporary file");
    if (::fsync(fd) != 0) return abandon("syncing a temporary file");
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failWrite(shown, "closing a temporary file", errnoText(error));
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failWrite(shown, "renaming a temporary file over it", errnoText(error));
    }

    // Without this the rename itself may not survive a power cut.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return failWrite(shown, "opening folder " + folder.string() + " to sync it", errnoText(errno));
    // Some file systems cannot sync a folder (EINVAL); the rename is as durable as they allow.
    const bool synced = ::fsync(dirFd) == 0 || errno == EINVAL;
    const int syncError = errno;
    ::close(dirFd);
    if (!synced) return failWrite(shown, "syncing folder " + folder.string(), errnoText(syncError));
    return std::nullopt;
}

// The advisory lock beside `file`: a descriptor holding it, -1 when there is no place for one
// (the folder is missing or not writable; writing fails there anyway), or -2 when another game
// holds it.
int takeLock(const fs::path& file) {
    fs::path lockFile = file;
    lockFile += ".lock";
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? -2 : -1;
}

}  // namespace

// The thread that writes a file-backed store's documents while the game goes on: a write's two
// syncs can take tens of milliseconds, which a frame must not wait for. It keeps one document
// waiting at most: a newer one replaces it (the file only ever needs the latest values). What
// each write found is collected and reported by the game's thread.
class SettingsStore::Writer {
  public:
    struct Done {
        std::optional<WriteFailure> failure;
        std::string note;
    };

    Writer(fs::path target, fs::path shown, int mode)
        : target_(std::move(target)), shown_(std::move(shown)), mode_(mode), thread_([this] { run(); }) {}
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();  // after the waiting document is written: nothing saved is lost
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void submit(std::string document) {
        {
            std::lock_guard lock(mutex_);
            next_ = std::move(document);
        }
        wake_.notify_all();
    }
    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !next_ && !busy_; });
    }
    std::vector<Done> takeDone() {
        std::lock_guard lock(mutex_);
        return std::exchange(done_, {});
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return next_ || stop_; });
            if (!next_) return;  // stopping, and nothing waits
            std::string document = std::move(*next_);
            next_.reset();
            busy_ = true;
            lock.unlock();
            Done d;
            d.failure = writeAtomically(target_, shown_, document, mode_, d.note);
            lock.lock();
            busy_ = false;
            done_.push_back(std::move(d));
            idle_.notify_all();
        }
    }

    const fs::path target_;
    const fs::path shown_;
    const int mode_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<std::string> next_;
    bool busy_ = false;
    bool stop_ = false;
    std::vector<Done> done_;
    std::thread thread_;  // last: it starts once the rest is made
};

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(SettingsStore&& other) noexcept
    : game_(other.game_),
      file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      medium_(std::move(other.medium_)),
      values_(std::move(other.values_)),
      reserved_(std::move(other.reserved_)),
      blocked_(std::move(other.blocked_)),
      problem_(std::move(other.problem_)),
      lastLine_(std::move(other.lastLine_)),
      notices_(std::move(other.notices_)),
      noticed_(std::move(other.noticed_)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      mode_(other.mode_),
      coalesce_(other.coalesce_),
      dirty_(std::exchange(other.dirty_, false)),
      background_(other.background_),
      writer_(std::move(other.writer_)) {}

SettingsStore& SettingsStore::operator=(SettingsStore&& other) noexcept {
    if (this == &other) return *this;
    writer_.reset();  // what it was writing is written first
    releaseLock();
    if (other.game_) game_ = other.game_;  // an in-memory store keeps the game it was given to
    file_ = std::move(other.file_);
    target_ = std::move(other.target_);
    medium_ = std::move(other.medium_);
    values_ = std::move(other.values_);
    reserved_ = std::move(other.reserved_);
    blocked_ = std::move(other.blocked_);
    problem_ = std::move(other.problem_);
    lastLine_ = std::move(other.lastLine_);
    notices_ = std::move(other.notices_);
    noticed_ = std::move(other.noticed_);
    lockFd_ = std::exchange(other.lockFd_, -1);
    mode_ = other.mode_;
    coalesce_ = other.coalesce_;
    dirty_ = std::exchange(other.dirty_, false);
    background_ = other.background_;
    writer_ = std::move(other.writer_);
    return *this;
}

SettingsStore::~SettingsStore() {
    writer_.reset();  // the last document is written before the lock goes
    releaseLock();
}

void SettingsStore::releaseLock() {
    if (lockFd_ >= 0) ::close(lockFd_);  // closing the last descriptor releases the lock
    lockFd_ = -1;
}

void SettingsStore::report(const std::string& cause, const std::string& line) {
    problem_ = cause;
    if (line != lastLine_) {
        lastLine_ = line;
        say(line);
    }
    if (std::find(noticed_.begin(), noticed_.end(), cause) == noticed_.end()) {
        noticed_.push_back(cause);
        notices_.push_back("Progress can't be saved: " + cause);
    }
}

void SettingsStore::blockWrites(const std::string& cause, const std::string& line) {
    blocked_ = cause;
    report(cause, line);
}

std::string SettingsStore::takeNotice() {
    if (notices_.empty()) return {};
    std::string notice = std::move(notices_.front());
    notices_.erase(notices_.begin());
    return notice;
}

SettingsStore SettingsStore::open(std::filesystem::path file, const Context* game) {
    failWritesInsteadOfDyingAtASizeLimit();
    SettingsStore store;
    store.game_ = game;
    store.file_ = std::move(file);
    store.target_ = followLinks(store.file_);
    const fs::path& path = store.file_;
    const fs::path& target = store.target_;
    const std::string untouched = "; left as it is, and progress is not saved";

    FileRead read = readWhole(target);
    if (read.result == FileRead::Result::kUnreadable) {
        const bool folder = read.content == "is a folder, not a file";
        store.blockWrites(folder ? "the settings path is a folder, not a file"
                          : read.content.starts_with("is not")
                              ? "the settings path is not a file"
                              : fmt::format("the settings file cannot be read ({})",
                                            read.content.substr(read.content.find(": ") + 2)),
                          fmt::format("settings: {}: {}{}", path.string(), read.content, untouched));
        return store;
    }
    std::optional<std::string> whole;
    std::vector<std::string> dropped;
    if (read.result == FileRead::Result::kDamaged) {
        whole = std::move(read.content);
    } else if (read.result == FileRead::Result::kRead) {
        Parsed parsed = parseSettings(read.content, store.values_);
        whole = std::move(parsed.whole);
        dropped = std::move(parsed.dropped);
        store.mode_ = read.mode;
    }

    if (whole) {
        const MovedAside aside = keepAside(target, true, game);
        if (!aside.to.empty()) {
            store.say(fmt::format("settings: {}: {}; kept aside as {}, starting empty", path.string(), *whole,
                                  aside.to.string()));
        } else {
            store.blockWrites(
                "the damaged settings file could not be set aside",
                fmt::format("settings: {}: {}; could not move it aside ({}); not saving over it",
                            path.string(), *whole, aside.error));
            return store;
        }
    } else if (!dropped.empty()) {
        const MovedAside aside = keepAside(target, false, game);
        if (!aside.to.empty()) {
            store.say(
                fmt::format("settings: {}: {}; dropped, every other value kept; the original is kept as {}",
                            path.string(), listed(dropped), aside.to.string()));
        } else {
            store.blockWrites(
                "the damaged settings file could not be copied aside",
                fmt::format("settings: {}: {}; could not keep a copy of it ({}); not saving over it",
                            path.string(), listed(dropped), aside.error));
            return store;
        }
    }
    if (read.result == FileRead::Result::kRead && !whole && read.readOnly) {
        store.blockWrites("the settings file is read-only",
                          fmt::format("settings: {}: is read-only{}", path.string(), untouched));
        return store;
    }
    store.lockFd_ = takeLock(target);
    if (store.lockFd_ == -2) {
        store.lockFd_ = -1;
        store.blockWrites(
            "another game is using the settings file",
            fmt::format("settings: {}: another game is using it; progress is not saved", path.string()));
        return store;
    }
    removeStaleTemps(target);
    return store;
}

SettingsStore SettingsStore::open(std::shared_ptr<SettingsMedium> medium, const Context* game) {
    SettingsStore store;
    store.game_ = game;
    if (!medium) return store;
    store.medium_ = std::move(medium);
    const std::string where = store.medium_->name();

    SettingsMedium::Read read = store.medium_->read();
    if (read.result == SettingsMedium::Read::Result::kFailed) {
        store.blockWrites(
            fmt::format("the saved settings cannot be read ({})", read.content),
            fmt::format("settings: {}: {}; left as it is, and progress is not saved", where, read.content));
        return store;
    }
    if (read.result != SettingsMedium::Read::Result::kRead) return store;
    Parsed parsed = parseSettings(read.content, store.values_);
    if (!parsed.whole && parsed.dropped.empty()) return store;
    const std::string problem = parsed.whole ? *parsed.whole : listed(parsed.dropped);
    // A medium only moves: what is kept of a damaged document is written back at the next flush.
    const SettingsMedium::Aside aside = store.medium_->setAside(asideSuffix(game));
    if (!aside.error.empty()) {
        store.values_.clear();
        store.blockWrites("the damaged saved settings could not be set aside",
                          fmt::format("settings: {}: {}; could not move it aside ({}); not saving over it",
                                      where, problem, aside.error));
    } else if (parsed.whole) {
        store.say(
            fmt::format("settings: {}: {}; kept aside as {}, starting empty", where, problem, aside.name));
    } else {
        store.say(fmt::format("settings: {}: {}; dropped, every other value kept; the original is kept as {}",
                              where, problem, aside.name));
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
        say(fmt::format("settings: key \"{}\" is not valid UTF-8 text; not stored", printable(key, true)));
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

SettingsStore& settings(const Context& game) {
    SettingsStore& store = gameSettings.in(game);
    store.game_ = &game;
    return store;
}

void SettingsStore::say(std::string_view line) const {
    if (game_)
        game_->log(line);
    else
        log(line);
}

bool SettingsStore::flush() {
    if (file_.empty() && !medium_) return true;
    if (!blocked_.empty()) return false;  // said once, when the store was opened
    if (coalesce_) {
        dirty_ = true;
        return problem_.empty();
    }
    return writeNow();
}

void SettingsStore::setCoalescing(bool on) {
    if (coalesce_ && !on) waitForWrites();
    coalesce_ = on;
}

void SettingsStore::setBackgroundWrites(bool on) {
    if (background_ && !on) waitForWrites();
    background_ = on;
}

bool SettingsStore::writePending() {
    collectWrites();
    if (!dirty_) return problem_.empty();
    return writeNow();
}

bool SettingsStore::waitForWrites() {
    writePending();
    if (writer_) writer_->waitIdle();
    collectWrites();
    return problem_.empty();
}

void SettingsStore::collectWrites() {
    if (!writer_) return;
    for (Writer::Done& d : writer_->takeDone()) {
        if (!d.note.empty()) say(d.note);
        if (d.failure)
            noteWrite(true, d.failure->cause, d.failure->line);
        else
            noteWrite(false, {}, {});
    }
}

bool SettingsStore::noteWrite(bool failed, const std::string& cause, const std::string& line) {
    if (failed) {
        report(cause, line);
        return false;
    }
    // A game that started before the folder existed takes the lock once it is there.
    if (!medium_ && lockFd_ < 0) {
        lockFd_ = takeLock(target_);
        if (lockFd_ == -2) lockFd_ = -1;
    }
    if (!problem_.empty()) {
        say(fmt::format("settings: {} is written again", medium_ ? medium_->name() : file_.string()));
        problem_.clear();
        lastLine_.clear();
        // A cause that comes back after this is news again.
        noticed_.clear();
    }
    return true;
}

bool SettingsStore::writeNow() {
    dirty_ = false;
    if (file_.empty() && !medium_) return true;
    if (!blocked_.empty()) return false;
    const std::string where = medium_ ? medium_->name() : file_.string();
    std::optional<WriteFailure> failure;
    try {
        Json values = Json::object();
        for (const auto& [key, value] : values_) values[key] = value;
        const Json doc = {{"format", kFormat}, {"values", std::move(values)}};
        if (!medium_) {
            if (lockFd_ < 0) {
                lockFd_ = takeLock(target_);
                if (lockFd_ == -2) {
                    lockFd_ = -1;
                    blockWrites(
                        "another game is using the settings file",
                        fmt::format("settings: {}: another game is using it; progress is not saved", where));
                    return false;
                }
            }
            if (background_) {
                if (!writer_) writer_ = std::make_unique<Writer>(target_, file_, mode_);
                writer_->submit(doc.dump(2) + "\n");
                return problem_.empty();
            }
            std::string note;
            failure = writeAtomically(target_, file_, doc.dump(2) + "\n", mode_, note);
            if (!note.empty()) say(note);
        } else if (const auto error = medium_->write(doc.dump() + "\n")) {
            failure = WriteFailure{fmt::format("writing failed ({})", *error),
                                   fmt::format("settings: cannot write {}: {}", where, *error)};
        }
    } catch (const std::exception& e) {
        // Only allocation (or a thread that cannot start) can fail here; keep the values.
        failure = failWrite(where, "building the file", e.what());
    }
    return failure ? noteWrite(true, failure->cause, failure->line) : noteWrite(false, {}, {});
}

std::vector<std::pair<std::string, int32_t>> SettingsStore::entries() const {
    return {values_.begin(), values_.end()};
}

}  // namespace platform
