// The player's saved settings: 32-bit integers by text key, kept in memory and written to one JSON
// file on flush(). Writes are atomic (a crash leaves the old file or the new one). A file whose
// content is damaged is kept aside with every readable value kept; a file that cannot be read, is
// not a file, is read-only or is in use by another game is never moved or written: the game then
// plays without saving and says why, once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Context;

// Where a store's document lives when it is not a file of its own: a browser page's storage, for
// one. A medium keeps one document under one name and offers the same promise as the file: a
// write replaces the document whole or leaves it as it was.
class SettingsMedium {
  public:
    struct Read {
        enum class Result { kMissing, kRead, kFailed } result = Result::kMissing;
        std::string content;  // the document when kRead, the reason when kFailed
    };
    struct Aside {
        std::string name;   // where the document went, on success
        std::string error;  // why it could not be moved, on failure
    };

    virtual ~SettingsMedium() = default;
    // The document's place as log lines name it.
    virtual std::string name() const = 0;
    virtual Read read() = 0;
    // Replaces the document by `content`, whole; on failure the old one stays and the reason is
    // returned.
    virtual std::optional<std::string> write(std::string_view content) = 0;
    // Moves the document to a name of its own built from `suffix` (".corrupt-<date>-<time>"),
    // never replacing an earlier one kept aside.
    virtual Aside setAside(std::string_view suffix) = 0;
};

// Not thread-safe: one owner calls it, usually the game's settings component.
//
// File layout, written with sorted keys:
//   {"format": 1, "values": {"key": 42, ...}}
// Keys are any valid UTF-8 text, including the empty string, quotes and newlines.
class SettingsStore {
  public:
    static constexpr int kFormat = 1;

    // An in-memory store: nothing is read, and flush() succeeds without writing.
    SettingsStore();

    // A store backed by `file`, loaded from it when it exists; a symbolic link is followed, and
    // writes go to the file it names. A missing file (or folder) is an empty store. What goes
    // wrong is logged with the path and the problem:
    // - a document that is not a settings file at all (bad JSON, another shape) is renamed to
    //   "<file>.corrupt-<date>-<time>[-n]" and the store starts empty;
    // - values that are not 32-bit integers (and unknown fields) are dropped, every other value
    //   is kept, and the original is kept under such a name too (the file stays until the next
    //   write replaces it);
    // - a file that cannot be read (permissions), is not a plain file, is read-only, or is held by
    //   another running game (an advisory lock beside it, "<file>.lock", held while the store
    //   lives) is left untouched and the store does not write: saving() says why.
    // Leftover temporary files from an interrupted flush are removed.
    // `game` is the game the store is opened for: its clock names kept-aside files and its log
    // takes the lines (none: the system clock and the process's log).
    static SettingsStore open(std::filesystem::path file, const Context* game = nullptr);
    // A store kept in `medium`, loaded and checked the same way as a file: a document that is
    // not a valid settings document is logged and moved aside by the medium (its valid values
    // kept), and a medium that cannot be read is never written.
    static SettingsStore open(std::shared_ptr<SettingsMedium> medium, const Context* game = nullptr);

    SettingsStore(SettingsStore&& other) noexcept;
    SettingsStore& operator=(SettingsStore&& other) noexcept;
    ~SettingsStore();

    // Where settings live by default: $FARMHOP_SETTINGS (the whole file path) when set, else
    // $XDG_CONFIG_HOME/farmhop/settings.json, else $HOME/.config/farmhop/settings.json, else
    // settings.json in the working folder.
    static std::filesystem::path defaultPath();

    // A key that is not valid UTF-8 cannot be written to the file; it is refused with a log line.
    void setInt(std::string_view key, int32_t value);
    int32_t getInt(std::string_view key, int32_t fallback = 0) const;
    // Makes room for a key that will be written later, so that its first setInt allocates
    // nothing (a game calls it as it loads, for the keys it writes while it plays). The key does
    // not exist until it is written: hasKey, getInt, entries and flush know nothing of it. A key
    // already stored or already made room for takes no more; an invalid one is ignored (setInt
    // refuses it anyway). The room lasts while the store does.
    void reserveKey(std::string_view key);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void clear();

    // Writes every value to the file: a temporary file in the same folder is written and synced,
    // renamed over the file, and the folder synced; the file keeps its permission bits. Creates
    // the folder when missing. On failure logs the path and the reason (once while the same
    // reason lasts), leaves the file as it was, keeps the values in memory, and returns false.
    // Not called implicitly: nothing is written on destruction.
    // While writes are coalesced (setCoalescing), flush() only notes that a write is wanted and
    // writePending() makes it: a game saving many times in a frame writes once.
    bool flush();
    // Coalesced writes: the front end calls writePending() after each frame and before the game
    // pauses, goes to the background or ends. Turning coalescing off writes what is pending.
    void setCoalescing(bool on);
    // Writes when a flush() was asked for since the last write; true while saving works (no
    // write failed, none is refused).
    bool writePending();
    bool pending() const { return dirty_; }
    // A file-backed store may write on a thread of its own, so that a frame never waits for the
    // disk: writePending() then hands the document over and returns, and what the write found
    // is reported by a later writePending() or waitForWrites(). Turning it off waits for the
    // writes. The store's destruction also waits: nothing saved is lost.
    void setBackgroundWrites(bool on);
    // Writes what is pending and waits until every write handed over is done (before the game
    // pauses, goes to the background or ends); true when saving works.
    bool waitForWrites();

    // Why progress cannot be saved now (empty while it can): the file cannot be read, is not a
    // file, is read-only, is used by another game, or the last write failed.
    const std::string& savingProblem() const { return problem_; }
    // The next notice for the player that was not handed out yet ("Progress can't be saved: ..."),
    // one for each new cause; empty when there is none.
    std::string takeNotice();

    // Every value, sorted by key (byte order).
    std::vector<std::pair<std::string, int32_t>> entries() const;

    // The backing file; empty for an in-memory store and for one kept in a medium.
    const std::filesystem::path& file() const { return file_; }

  private:
    // Both said in the log (`line`) and kept for the player (`cause`), once while it lasts.
    void report(const std::string& cause, const std::string& line);
    void blockWrites(const std::string& cause, const std::string& line);
    bool writeNow();
    void collectWrites();
    // Reports a write's outcome: its failure, or a recovery from an earlier one.
    bool noteWrite(bool failed, const std::string& cause, const std::string& line);
    void releaseLock();
    void say(std::string_view line) const;
    friend SettingsStore& settings(const Context& game);

    const Context* game_ = nullptr;  // whose log the lines go to (set by open and by settings(game))
    std::filesystem::path file_;
    std::filesystem::path target_;            // file_ with symbolic links followed: where writes go
    std::shared_ptr<SettingsMedium> medium_;  // set instead of file_ for a store kept elsewhere
    using Values = std::map<std::string, int32_t, std::less<>>;
    Values values_;
    // Nodes made by reserveKey, each holding its key, waiting for that key's first write.
    std::vector<Values::node_type> reserved_;
    // Set when writing would destroy or race with what is there: the reason, for the player.
    std::string blocked_;
    std::string problem_;   // savingProblem()
    std::string lastLine_;  // the last trouble logged, so that it is said once
    std::vector<std::string> notices_;
    std::vector<std::string> noticed_;  // causes already handed out
    int lockFd_ = -1;                   // the advisory lock beside the file, held while the store lives
    int mode_ = -1;                     // the file's permission bits when it existed, kept on rewrite
    bool coalesce_ = false;
    bool dirty_ = false;
    bool background_ = false;
    class Writer;
    std::unique_ptr<Writer> writer_;  // the background writer, made at the first write it takes
};

// A game's settings store. It starts as an in-memory store; the front end replaces it with a
// file-backed one before the scene loads:
//     platform::settings(game) = platform::SettingsStore::open(path, &game);
// Tests put a fresh in-memory store back the same way. The game's thread only, like the store.
SettingsStore& settings(const Context& game);

}  // namespace platform
