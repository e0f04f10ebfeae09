// The settings store: values survive a flush and reopen, any key text survives the file, a key made
// room for exists only once written, bad files are kept aside and reported with every good value
// kept, what must not be touched is not, trouble is said once, saves coalesce, and a flush killed
// at any moment leaves the old or the new file.
#include "platform/settings/SettingsStore.h"

#include "platform/core/Context.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, int32_t>>;

// Writes the exact bytes, NULs included, since the length comes from the view. An existing file is
// emptied first, so no tail of longer old content remains.
void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The values in a settings file, read without opening a store (a store takes the file's lock).
Entries stored(const fs::path& file) {
    Entries out;
    // The last argument turns parse exceptions off: broken text gives a discarded value, which is
    // not an object, and the function returns no entries. An empty result can therefore mean a
    // missing or broken file as well as one without values.
    const nlohmann::json doc = nlohmann::json::parse(readBytes(file), nullptr, false);
    if (!doc.is_object() || !doc.contains("values")) return out;
    for (const auto& [key, value] : doc["values"].items()) out.emplace_back(key, value.get<int32_t>());
    // Key order, the order in which the tests write the entries they expect.
    std::sort(out.begin(), out.end());
    return out;
}

// Names in `folder` that start with `prefix`, sorted.
std::vector<std::string> namesStartingWith(const fs::path& folder, std::string_view prefix) {
    // An empty prefix matches every name, which is how the first test lists a whole folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder per test, removed with everything in it afterwards.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the six X characters in the buffer it is given, so it needs a writable
        // string, and the path is taken from that string after the call.
        std::string pattern = (fs::path(::testing::TempDir()) / "settings-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempFolder() {
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor: an exception leaving it would end the test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, and the first of the two to go would take
    // it from under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view name) const { return path_ / name; }

  private:
    fs::path path_;
};

TEST(SettingsStore, ValuesSurviveFlushAndReopen) {
    LogCapture logs;
    // A store made without a file keeps its values in memory; flush() has nothing to write and
    // still counts as a success.
    SettingsStore memory;
    memory.setInt("volume", 7);
    EXPECT_TRUE(memory.flush());
    EXPECT_EQ(memory.getInt("volume"), 7);

    TempFolder dir;
    const fs::path file = dir / "nested/folders/settings.json";  // folders do not exist yet
    {
        SettingsStore store = SettingsStore::open(file);
        EXPECT_TRUE(store.entries().empty());
        store.setInt("volume", 3);
        store.setInt("volume", 8);
        store.setInt("lowest", INT32_MIN);
        store.setInt("highest", INT32_MAX);
        store.setInt("doomed", 1);
        store.setInt("zero", 0);
        // Deleted before the first flush, so the key must not reach the file. Deleting a key that
        // was never there is allowed and logs nothing.
        store.deleteKey("doomed");
        store.deleteKey("never-there");
        ASSERT_TRUE(store.flush());
    }
    // The first store ended with the scope above and gave up its lock on the file. Opened while
    // that store lived, this one would be refused saving.
    SettingsStore reopened = SettingsStore::open(file);
    EXPECT_EQ(reopened.entries(),
              (Entries{{"highest", INT32_MAX}, {"lowest", INT32_MIN}, {"volume", 8}, {"zero", 0}}));
    EXPECT_EQ(reopened.getInt("volume", -1), 8);
    EXPECT_TRUE(reopened.hasKey("zero"));
    EXPECT_FALSE(reopened.hasKey("doomed"));
    // The caller's default comes back for a missing key, and 0 when none is given. A key stored
    // with the value 0 is told apart from a missing one by hasKey(), as with "zero" above.
    EXPECT_EQ(reopened.getInt("doomed", 42), 42);
    EXPECT_EQ(reopened.getInt("doomed"), 0);

    reopened.clear();
    EXPECT_FALSE(reopened.hasKey("volume"));
    ASSERT_TRUE(reopened.flush());
    // clear() empties the values in memory; the flush after it is what empties the file.
    EXPECT_TRUE(stored(file).empty());
    // The lock file stays beside the settings while the store is open. No temporary file and no
    // kept-aside copy may be left over from the flushes.
    EXPECT_EQ(namesStartingWith(file.parent_path(), ""),
              (std::vector<std::string>{"settings.json", "settings.json.lock"}));
    // The folders made for the file are said once, on the first flush; nothing else is logged.
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"settings: created the folder " +
                                                     file.parent_path().string() + " for " + file.string()});
}

TEST(SettingsStore, AReservedKeyDoesNotExistUntilItIsWritten) {
    LogCapture logs;
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    SettingsStore store = SettingsStore::open(file);
    store.setInt("kept", 5);
    store.reserveKey("later");
    store.reserveKey("later");  // twice: still one key to come
    store.reserveKey("kept");   // already there: its value stays
    store.reserveKey("\xff");   // not text: ignored, as setInt would refuse it
    EXPECT_FALSE(store.hasKey("later"));
    EXPECT_EQ(store.getInt("later", -1), -1);
    EXPECT_EQ(store.entries(), (Entries{{"kept", 5}}));
    // The flush must write neither the reserved key nor a placeholder for it, since a reopened
    // store would take that for a real value.
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(stored(file), (Entries{{"kept", 5}}));

    // The first write turns the reservation into an entry and the second replaces its value; two
    // reservations and two writes still make one entry.
    store.setInt("later", 9);
    store.setInt("later", 10);
    store.deleteKey("kept");
    EXPECT_EQ(store.entries(), (Entries{{"later", 10}}));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(stored(file), (Entries{{"later", 10}}));
    // Covers the refused reservation as well: reserveKey() passes over a bad key silently, whereas
    // setInt() logs a line for one.
    EXPECT_TRUE(logs.lines().empty());
}

TEST(SettingsStore, AnyUtf8KeyTextRoundTrips) {
    // The key with a NUL is built with an explicit length, since a plain literal would end at the
    // NUL: 3 letters, the NUL and 6 letters make 10 bytes. The last key looks like a settings
    // document itself and must be stored as mere text.
    const std::string keys[] = {
        "",
        "volume",
        "with space",
        "quote\"inside",
        "back\\slash",
        "new\nline\r\n",
        "tab\tand\x01control\x7f",
        std::string("nul\0inside", 10),
        "slash/and~tilde",
        "日本語のキー",
        "emoji 🐔🥕",
        "\xf4\x8f\xbf\xbf",  // U+10FFFF, the highest code point
        "{\"format\":1}",
    };
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    {
        SettingsStore store = SettingsStore::open(file);
        // Each key gets a value of its own, 100 for the first up to 112 for the thirteenth, so
        // keys that were swapped or run together show as a wrong number. The default of -1 used
        // when reading back is none of them.
        int32_t value = 100;
        for (const std::string& key : keys) store.setInt(key, value++);
        ASSERT_TRUE(store.flush());
    }
    // Started after the writing store is gone, so the empty log checked at the end speaks for the
    // reopening alone.
    LogCapture logs;
    const SettingsStore reopened = SettingsStore::open(file);
    int32_t value = 100;
    for (const std::string& key : keys) {
        EXPECT_TRUE(reopened.hasKey(key)) << testing::PrintToString(key);
        EXPECT_EQ(reopened.getInt(key, -1), value++) << testing::PrintToString(key);
    }
    // Rules out extra entries, which the lookups above would not notice.
    EXPECT_EQ(reopened.entries().size(), std::size(keys));
    EXPECT_TRUE(logs.lines().empty());
}

TEST(SettingsStore, RefusesKeysThatAreNotUtf8) {
    const char* keys[] = {
        "\xff",
        "caf\xe9",           // Latin-1, not UTF-8
        "\xc0\xaf",          // overlong "/"
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "\xe6\x97",          // cut short
    };
    TempFolder dir;
    SettingsStore store = SettingsStore::open(dir / "settings.json");
    for (const char* key : keys) {
        // A new capture for each key, so the count of one line holds for each refusal and not for
        // the loop as a whole.
        LogCapture logs;
        store.setInt(key, 1);
        EXPECT_FALSE(store.hasKey(key)) << testing::PrintToString(key);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_TRUE(logs.contains("not valid UTF-8")) << logs.lines()[0];
    }
    // Refused keys leave the store in working order: the next good key is saved, and the file
    // holds that key alone.
    store.setInt("fine", 2);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(stored(dir / "settings.json"), (Entries{{"fine", 2}}));
}

TEST(SettingsStore, BadFilesAreKeptAsideAndReportedWithWhatIsWrong) {
    struct Case {
        const char* label;
        // A std::string and not a literal pointer, because one case has a NUL in the middle and
        // must keep the bytes after it.
        std::string content;
        // A part of the log line to look for. Byte positions count from 1: the text cut short is
        // 32 bytes long, so the parser misses byte 33, and the document of 27 bytes followed by a
        // NUL has that NUL at byte 28.
        const char* problem;
    };
    // Documents that are not settings files at all: set aside whole, the store starts empty.
    const Case cases[] = {
        {"empty file", "", "bad JSON at byte"},
        {"cut short", R"({"format": 1, "values": {"a": 1,)", "bad JSON at byte 33"},
        {"trailing text", R"({"format": 1, "values": {}} x)", "bad JSON"},
        // The parser's excerpt of the bad byte is escaped: the log line stays valid text.
        {"not UTF-8", "{\"format\": 1, \"values\": {\"\xff\": 1}}", "\\xff"},
        {"a NUL with more after it", std::string(R"({"format": 1, "values": {}})") + '\0' + "{}",
         "bad JSON at byte 28: a NUL"},
        {"top is an array", "[1, 2]", "expected an object at the top, found array"},
        {"no format", R"({"values": {}})", "/format: missing"},
        {"newer format", R"({"format": 2, "values": {}})", "/format: unsupported version"},
        {"format as text", R"({"format": "1", "values": {}})", "/format: expected an integer"},
        {"no values", R"({"format": 1})", "/values: missing"},
        {"values is a list", R"({"format": 1, "values": [1]})", "/values: expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder dir;
        const fs::path file = dir / "settings.json";
        writeBytes(file, c.content);

        // Made anew for each case and before the open, so the one line expected is this file's
        // report.
        LogCapture logs;
        SettingsStore store = SettingsStore::open(file);
        EXPECT_TRUE(store.entries().empty());
        ASSERT_EQ(logs.lines().size(), 1u);
        const std::string& line = logs.lines()[0];
        EXPECT_NE(line.find(file.string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.problem), std::string::npos) << line;

        // The exact name depends on the clock, so the file is found by its fixed beginning; the
        // log line must then contain the full name, so that a player can find the file.
        const std::vector<std::string> kept = namesStartingWith(dir.path(), "settings.json.corrupt-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(line.find(kept[0]), std::string::npos) << line;
        EXPECT_EQ(readBytes(dir / kept[0]), c.content);
        // A file that is no settings document is moved away, not copied, so its path is free. A
        // file with just some bad values stays in place, as the next test checks.
        EXPECT_FALSE(fs::exists(file));

        store.setInt("fresh", 1);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(stored(file), (Entries{{"fresh", 1}}));
        // The new settings file must not touch the one kept aside, and writing it adds nothing to
        // the log.
        EXPECT_EQ(readBytes(dir / kept[0]), c.content);
        EXPECT_EQ(logs.lines().size(), 1u);
        // Once the bad content is out of the way, saving works as usual and there is nothing to
        // tell the player.
        EXPECT_EQ(store.savingProblem(), "");
    }
}

TEST(SettingsStore, BadValuesAreDroppedAndEveryOtherValueIsKeptWithTheOriginalAside) {
    struct Case {
        const char* label;
        std::string content;
        const char* problem;
    };
    // Each case holds the good values a = 1 and z = 3, on both sides of the bad one where there is
    // one in the list, so one expectation fits them all. The two range cases lie one past the ends
    // of int32. The path in a report escapes "~" as "~0" and "/" as "~1", so the key "x/y~z" reads
    // "x~1y~0z".
    const Case cases[] = {
        {"text value", R"({"format": 1, "values": {"a": 1, "HOST_LIVES": "lots", "z": 3}})",
         "/values/HOST_LIVES: expected an integer, found string \"lots\""},
        {"unknown field", R"({"format": 1, "values": {"a": 1, "z": 3}, "extra": 0})",
         "/extra: unexpected field"},
        {"fraction", R"({"format": 1, "values": {"a": 1, "b": 1.5, "z": 3}})",
         "/values/b: expected an integer, found number"},
        {"boolean", R"({"format": 1, "values": {"a": 1, "b": true, "z": 3}})",
         "/values/b: expected an integer, found boolean"},
        {"null", R"({"format": 1, "values": {"a": 1, "b": null, "z": 3}})",
         "/values/b: expected an integer, found null"},
        {"above int32", R"({"format": 1, "values": {"a": 1, "b": 2147483648, "z": 3}})",
         "/values/b: number 2147483648 is out"},
        {"below int32", R"({"format": 1, "values": {"a": 1, "b": -2147483649, "z": 3}})",
         "/values/b: number -2147483649 is out"},
        {"beyond int64", R"({"format": 1, "values": {"a": 1, "b": 1e30, "z": 3}})",
         "/values/b: expected an integer"},
        {"key needing escapes", R"({"format": 1, "values": {"a": 1, "x/y~z": "no", "z": 3}})",
         "/values/x~1y~0z: expected"},
        {"many", R"({"format": 1, "values": {"a": 1, "b": "1", "c": "2", "d": "3", "e": "4", "z": 3}})",
         "/values/b: expected an integer, found string \"1\"; /values/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder dir;
        const fs::path file = dir / "settings.json";
        writeBytes(file, c.content);

        LogCapture logs;
        SettingsStore store = SettingsStore::open(file);
        // The bad entries are dropped, not replaced by 0 or a guess.
        EXPECT_EQ(store.entries(), (Entries{{"a", 1}, {"z", 3}}));
        ASSERT_EQ(logs.lines().size(), 1u);
        const std::string& line = logs.lines()[0];
        // Joined to the file name, so the expected problem must be the first thing reported after
        // it.
        EXPECT_NE(line.find(file.string() + ": " + c.problem), std::string::npos) << line;
        EXPECT_NE(line.find("every other value kept"), std::string::npos) << line;
        const std::vector<std::string> kept = namesStartingWith(dir.path(), "settings.json.corrupt-");
        // Unlike a document that is bad as a whole, this one is copied: the same bytes are now at
        // both paths.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(line.find(kept[0]), std::string::npos) << line;
        EXPECT_EQ(readBytes(dir / kept[0]), c.content);
        // The original stays where it was until the next write replaces it.
        EXPECT_EQ(readBytes(file), c.content);

        store.setInt("fresh", 2);
        ASSERT_TRUE(store.flush());
        // The flush replaces the file with the values that survived and the new one; the bad entry
        // is then found in the kept-aside copy alone.
        EXPECT_EQ(stored(file), (Entries{{"a", 1}, {"fresh", 2}, {"z", 3}}));
        EXPECT_EQ(readBytes(dir / kept[0]), c.content);
    }
    // The log names the first three of many.
    TempFolder dir;
    // The last case has four bad values, b to e. The log spells out b, c and d and counts e as "1
    // more", so a badly damaged file still gives a single short line.
    writeBytes(dir / "settings.json", cases[std::size(cases) - 1].content);
    LogCapture logs;
    // The returned store is dropped at once; the report is made during the open, so nothing needs
    // to be kept.
    SettingsStore::open(dir / "settings.json");
    EXPECT_TRUE(logs.contains("/values/d: expected an integer, found string \"3\"; and 1 more"))
        << logs.lines()[0];
}

TEST(SettingsStore, EarlierKeptAsideFilesAreNeverOverwritten) {
    Context game;  // whose clock names the kept-aside files
    // The same clock reading each time, so every kept-aside name starts the same way.
    ManualClock frozen(LocalDateTime{2026, 1, 31, 23, 59, 30});
    // The game holds a pointer to a local clock here, and that clock is destroyed before the game
    // is. It is therefore taken away again below, as soon as the last file has been opened.
    setClock(game, &frozen);
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    LogCapture logs;
    for (const char* content : {"first {", "second {", "third {"}) {
        writeBytes(file, content);
        // Each store is a temporary that gives up its lock at the end of the statement, so the
        // next round is not taken for a second game. The bad file has been moved away by then,
        // which leaves the path free for new content.
        SettingsStore::open(file, &game);
    }
    setClock(game, nullptr);

    const std::vector<std::string> kept = namesStartingWith(dir.path(), "settings.json.corrupt-");
    EXPECT_EQ(kept, (std::vector<std::string>{"settings.json.corrupt-20260131-235930",
                                              "settings.json.corrupt-20260131-235930-2",
                                              "settings.json.corrupt-20260131-235930-3"}));
    // The comparison above does not stop the test on a mismatch, so the count is checked before
    // the names are indexed.
    if (kept.size() == 3) {
        EXPECT_EQ(readBytes(dir / kept[0]), "first {");
        EXPECT_EQ(readBytes(dir / kept[1]), "second {");
        EXPECT_EQ(readBytes(dir / kept[2]), "third {");
    }
    EXPECT_EQ(logs.lines().size(), 3u);
}

// What is at the settings path, or the lock beside it, keeps the store from writing: nothing
// there is moved or replaced, and the reason is said once and kept for the player. (Files that
// cannot be read for their permissions need a user who is not root: the front end's tests run
// the game as one.)
TEST(SettingsStore, WhatItMustNotTouchIsNeitherMovedNorWritten) {
    struct Case {
        const char* label;
        // Puts the obstacle at the settings path. The pipe has no writer, so a store that opened
        // it for reading in the usual blocking way would wait forever. The two links point at each
        // other, so following them ends in an error.
        std::function<void(const fs::path&)> make;
        const char* logged;
        const char* notice;
    };
    const Case cases[] = {
        {"a folder",
         [](const fs::path& f) {
             fs::create_directory(f);
             writeBytes(f / "inside.txt", "keep me");
         },
         ": is a folder, not a file; left as it is", "the settings path is a folder, not a file"},
        {"a named pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
         ": is not a plain file; left as it is", "the settings path is not a file"},
        {"a read-only file",
         [](const fs::path& f) {
             writeBytes(f, R"({"format": 1, "values": {"coins": 1000}})");
             fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         ": is read-only; left as it is", "the settings file is read-only"},
        {"a loop of links",
         [](const fs::path& f) {
             fs::create_symlink(f.filename().string() + ".other", f);
             fs::create_symlink(f.filename(), f.string() + ".other");
         },
         ": cannot open: Too many levels of symbolic links; left as it is",
         "the settings file cannot be read (Too many levels of symbolic links)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder dir;
        const fs::path file = dir / "settings.json";
        c.make(file);
        // Looks at the entry itself without following a link; following the loop of links would
        // fail.
        const auto before = fs::symlink_status(file);
        LogCapture logs;
        SettingsStore store = SettingsStore::open(file);
        store.setInt("coins", 1050);
        // Twenty failed saves on top of the report at opening must still add up to one log line.
        for (int i = 0; i < 20; ++i) EXPECT_FALSE(store.flush());
        // With coalescing on, flush() normally just notes the request and returns true. Here it
        // has to return false, since no later write could keep that promise.
        store.setCoalescing(true);
        EXPECT_FALSE(store.flush());
        EXPECT_FALSE(store.writePending());  // saving does not work here
        ASSERT_EQ(logs.lines().size(), 1u);
        // A result of 0 from find means that the line begins with this text, not merely that it
        // contains it.
        EXPECT_EQ(logs.lines()[0].find("settings: " + file.string() + c.logged), 0u) << logs.lines()[0];
        EXPECT_EQ(store.savingProblem(), c.notice);
        // The notice is handed out once and then gives an empty string, so a game can ask in each
        // frame and show it a single time. savingProblem(), in contrast, keeps its text for as
        // long as the trouble lasts.
        EXPECT_EQ(store.takeNotice(), std::string("Progress can't be saved: ") + c.notice);
        EXPECT_EQ(store.takeNotice(), "");
        // An obstacle is not a corrupt settings file, so setting it aside would already be
        // touching it.
        EXPECT_TRUE(namesStartingWith(dir.path(), "settings.json.corrupt-").empty());
        EXPECT_EQ(fs::symlink_status(file).type(), before.type());
        EXPECT_EQ(fs::symlink_status(file).permissions(), before.permissions());
        // Asked of the entry itself, so of the four cases just the read-only file enters here; its
        // content must still be the old one, without the new 1050.
        if (fs::is_regular_file(fs::symlink_status(file))) {
            EXPECT_EQ(readBytes(file), R"({"format": 1, "values": {"coins": 1000}})");
        }
        if (fs::is_directory(fs::symlink_status(file))) {
            EXPECT_EQ(readBytes(file / "inside.txt"), "keep me");
        }
    }
}

// Two games on one file: the one that came second reads it, says so, and never writes.
TEST(SettingsStore, ASecondGameOnTheSameFilePlaysWithoutSaving) {
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    writeBytes(file, R"({"format": 1, "values": {"coins": 1000}})");
    LogCapture logs;
    // Opened first, so this store holds the lock; the order of these two lines decides which of
    // them may save.
    SettingsStore first = SettingsStore::open(file);
    SettingsStore second = SettingsStore::open(file);
    // Being locked out stops the writing but not the reading: the second game still starts from
    // the stored values.
    EXPECT_EQ(second.getInt("coins"), 1000);
    EXPECT_TRUE(
        logs.contains("settings: " + file.string() + ": another game is using it; progress is not saved"));
    EXPECT_EQ(second.takeNotice(), "Progress can't be saved: another game is using the settings file");
    first.setInt("coins", 1050);
    second.setInt("coins", 1050);
    EXPECT_TRUE(first.flush());
    // A value different from the first store's, so a write that slipped through would show as 9999
    // in the file.
    second.setInt("coins", 9999);
    EXPECT_FALSE(second.flush());
    EXPECT_EQ(stored(file), (Entries{{"coins", 1050}}));

    // The lock goes with its store, also when a store is replaced by moving another over it.
    first = SettingsStore();
    // Succeeds although the second store is still alive: that one never held the lock, and the
    // first gave it up when an empty store was moved over it.
    SettingsStore third = SettingsStore::open(file);
    EXPECT_EQ(third.savingProblem(), "");
    third.setInt("coins", 1100);
    EXPECT_TRUE(third.flush());
    EXPECT_EQ(stored(file), (Entries{{"coins", 1100}}));
}

// A link is written through, the file keeps its permission bits, and a size limit on files
// fails the write (reported) instead of ending the process.
TEST(SettingsStore, WritesGoThroughLinksKeepPermissionsAndFailAtASizeLimit) {
    TempFolder dir;
    fs::create_directory(dir / "real");
    const fs::path target = dir / "real" / "settings.json";
    writeBytes(target, R"({"format": 1, "values": {"coins": 5}})");
    // Read and write for the owner alone, narrower than what a new file usually gets, so a
    // replacement made with default permissions would be noticed.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = dir / "settings.json";
    // The link's target is relative and counts from the folder the link is in, so the store has to
    // resolve it from there and not from the working directory.
    fs::create_symlink("real/settings.json", link);
    {
        SettingsStore store = SettingsStore::open(link);
        EXPECT_EQ(store.getInt("coins"), 5);
        store.setInt("coins", 6);
        ASSERT_TRUE(store.flush());
        // The store goes on naming the path it was opened with, although it writes to the link's
        // target.
        EXPECT_TRUE(store.file() == link);
    }
    // A new file renamed over the link itself would leave a plain file here and the target
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(stored(target), (Entries{{"coins", 6}}));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);

    // A link to nothing yet: the file is made where it points.
    const fs::path dangling = dir / "dangling.json";
    fs::create_symlink("real/later.json", dangling);
    SettingsStore later = SettingsStore::open(dangling);
    later.setInt("a", 1);
    ASSERT_TRUE(later.flush());
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(stored(dir / "real" / "later.json"), (Entries{{"a", 1}}));

    // The size limit holds for a whole process and its hard part cannot normally be raised again,
    // so it is set in a child, where it cannot upset the tests that follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Even a document with no values, as written in these tests, takes 27 bytes. Going over
        // the limit also raises a signal that ends a process by default, so the store must see to
        // it that the write returns an error instead.
        const rlimit tiny{16, 16};  // bytes: less than any settings file
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        LogCapture logs;
        SettingsStore store = SettingsStore::open(dir / "limited.json");
        store.setInt("coins", 1);
        // Failed expectations in the child would not reach the parent's results, so the outcome is
        // gathered in one flag and passed on as the exit code. The child leaves through _exit,
        // which skips destructors; otherwise its copy of the TempFolder would remove the folder
        // the parent is still using.
        const bool failed = !store.flush() && logs.contains("File too large") &&
                            store.savingProblem() == "writing failed (File too large)";
        ::_exit(failed ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a child ended by the size-limit signal from one that ran to its end; the next line
    // then asks for exit code 0, with -1 standing for no exit code at all.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

TEST(SettingsStore, FailedFlushIsReportedOncePerCauseAndLosesNothing) {
    TempFolder dir;
    const fs::path blocker = dir / "config";
    // A plain file in the place of a parent folder makes each attempt to create the folders or the
    // file fail. This does not rest on permissions, so it works for root as well.
    writeBytes(blocker, "a plain file where a folder must go");
    const fs::path file = blocker / "farmhop" / "settings.json";

    SettingsStore store = SettingsStore::open(file);
    store.setInt("score", 12);
    // Started after the open, so the single line counted below comes from the fifty flushes.
    LogCapture logs;
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(store.flush());
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.contains("cannot write " + file.string())) << logs.lines()[0];
    EXPECT_EQ(store.takeNotice(), "Progress can't be saved: writing failed (Not a directory)");
    EXPECT_EQ(store.takeNotice(), "");
    // A failed flush leaves the values in memory, where a later one can still save them.
    EXPECT_EQ(store.getInt("score"), 12);
    EXPECT_EQ(readBytes(blocker), "a plain file where a folder must go");

    fs::remove(blocker);
    // No value is set again first: the flush that follows the repair must still write the 12 that
    // the failed ones could not. It also makes the missing folders.
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.savingProblem(), "");
    // The end of the trouble is logged too, and it clears the problem, so that the same cause
    // counts as new if it returns.
    EXPECT_TRUE(logs.contains("settings: " + file.string() + " is written again"));
    EXPECT_EQ(stored(file), (Entries{{"score", 12}}));
    // Trouble that comes back is news again.
    fs::remove_all(blocker);
    writeBytes(blocker, "again");
    logs.clear();
    // No value has changed since the last good write, yet the flush must still find out that the
    // file can't be written and not answer from memory.
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(store.takeNotice(), "Progress can't be saved: writing failed (Not a directory)");
}

// However often a game saves while writes are coalesced, the file is written once per
// writePending, with the last values; turning coalescing off writes what is pending.
TEST(SettingsStore, CoalescedSavesWriteOnceWithTheLastValues) {
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    SettingsStore store = SettingsStore::open(file);
    // From here on flush() just notes that a save is wanted; writePending() does the writing.
    store.setCoalescing(true);
    EXPECT_TRUE(store.writePending());  // nothing asked for: nothing written
    EXPECT_FALSE(fs::exists(file));
    for (int i = 0; i < 1000; ++i) {
        store.setInt("coins", i);
        // True although nothing is on disk yet: it says that the request was taken, and the check
        // after the loop shows that no file has been made.
        EXPECT_TRUE(store.flush());
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(store.pending());
    EXPECT_TRUE(store.writePending());
    EXPECT_FALSE(store.pending());
    // The values are taken when the write is made, not when the save was asked for, so of the 1000
    // saves from 0 to 999 the last one is stored.
    EXPECT_EQ(stored(file), (Entries{{"coins", 999}}));
    const auto written = fs::last_write_time(file);
    // Lets the clock move on, so that a needless second write would give the file a different time
    // and not the same one by chance.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(store.writePending());
    EXPECT_EQ(fs::last_write_time(file), written);

    store.setInt("coins", 1000);
    store.flush();
    // The store is still open when the file is read, so it is this call that writes the 1000 and
    // not the store's destructor.
    store.setCoalescing(false);
    EXPECT_EQ(stored(file), (Entries{{"coins", 1000}}));
}

// Written on a thread of its own, the store hands the latest document over and goes on: what a
// write found is reported by the game's thread when it next asks, and nothing handed over is lost
// when the store goes.
TEST(SettingsStore, BackgroundWritesKeepEveryPromiseOfTheWritesTheyReplace) {
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    {
        SettingsStore store = SettingsStore::open(file);
        store.setCoalescing(true);
        store.setBackgroundWrites(true);
        // How many of the 200 documents reach the disk depends on the timing of the writing
        // thread, so the test asks for nothing but the last value.
        for (int i = 0; i < 200; ++i) {
            store.setInt("coins", i);
            store.flush();
            store.writePending();
        }
        // Blocks until what was handed over has been written, and returns whether that worked.
        // Without it the file could be read too early.
        EXPECT_TRUE(store.waitForWrites());
        EXPECT_EQ(stored(file), (Entries{{"coins", 199}}));
        store.setInt("coins", 500);
        store.flush();
        // Deliberately not followed by a wait: the destructor at the closing brace has to finish
        // the write before the thread goes, or the 500 would be lost.
        store.writePending();
    }  // gone with a write handed over: it is made first
    EXPECT_EQ(stored(file), (Entries{{"coins", 500}}));
    EXPECT_TRUE(namesStartingWith(dir.path(), "settings.json.tmp-").empty());

    // Failures and the recovery are said on the game's thread, once per cause.
    const fs::path blocker = dir / "config";
    writeBytes(blocker, "a plain file where a folder must go");
    SettingsStore store = SettingsStore::open(blocker / "settings.json");
    store.setCoalescing(true);
    store.setBackgroundWrites(true);
    // Captures what is logged from the saves on. The failures happen on the writing thread, but
    // their report is expected here, from the calls this thread makes.
    LogCapture logs;
    for (int i = 0; i < 30; ++i) {
        store.setInt("coins", i);
        store.flush();
        store.writePending();
    }
    // Gives back the failure of the background write. The log has a single line by now, however
    // many of the 30 attempts were really made.
    EXPECT_FALSE(store.waitForWrites());
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.contains("settings: cannot write " + (blocker / "settings.json").string()));
    EXPECT_EQ(store.takeNotice(), "Progress can't be saved: writing failed (Not a directory)");
    fs::remove(blocker);
    // Neither a new value nor a writePending() comes before the wait, so waitForWrites() itself
    // has to see the requested save through. The stored 29 is the last value set while writing
    // failed.
    store.flush();
    EXPECT_TRUE(store.waitForWrites());
    EXPECT_EQ(stored(blocker / "settings.json"), (Entries{{"coins", 29}}));
    // Making the folder is the writing thread's work too, and its message must arrive along with
    // the one about the recovery.
    EXPECT_TRUE(logs.contains("settings: created the folder " + blocker.string()));
    EXPECT_TRUE(logs.contains("is written again"));
}

// A medium holding its documents in a map by name, as a browser's storage does, with switches
// that make the next write or set-aside fail.
class MapMedium final : public SettingsMedium {
  public:
    // Public, so a test can plant a document, read what was stored and look at those set aside.
    // The current one is under "doc"; the others have a suffix added to that name.
    std::map<std::string, std::string> documents;
    bool failWrites = false;
    bool failAside = false;

    std::string name() const override { return "storage 'doc'"; }
    // A default result stands for nothing stored yet, which the store takes as a fresh start
    // without logging it.
    Read read() override {
        const auto it = documents.find("doc");
        if (it == documents.end()) return {};
        return {Read::Result::kRead, it->second};
    }
    // Returns the reason on failure and nothing on success. When told to fail it returns before
    // touching the map, so the stored document stays whole.
    std::optional<std::string> write(std::string_view content) override {
        if (failWrites) return std::string("quota exceeded");
        documents["doc"] = std::string(content);
        return std::nullopt;
    }
    // Returns the new name, or an empty one and the reason. Like the file version, it has to find
    // a free name and may not replace a document set aside before.
    Aside setAside(std::string_view suffix) override {
        if (failAside) return {{}, "storage is read-only"};
        std::string to = "doc" + std::string(suffix);
        // Numbers start at 2, since the name without a number counts as the first: with
        // "doc.corrupt-x" taken, the next is "doc.corrupt-x-2".
        for (int n = 2; documents.count(to); ++n) to = fmt::format("doc{}-{}", suffix, n);
        documents[to] = documents["doc"];
        // Makes this a move and not a copy: nothing is stored under "doc" until the next write.
        // The store then holds any values it could keep in memory alone.
        documents.erase("doc");
        return {to, {}};
    }
};

TEST(SettingsStore, MediumKeepsTheSamePromisesAsTheFile) {
    // Shared, since several stores are opened on it in turn while the test keeps access to the map
    // and the switches.
    auto medium = std::make_shared<MapMedium>();
    LogCapture logs;
    {
        SettingsStore store = SettingsStore::open(medium);
        EXPECT_TRUE(store.entries().empty());
        store.setInt("coins", 40);
        store.setInt("line\nbreak \"quoted\"", -3);
        ASSERT_TRUE(store.flush());
        // A store on a medium has no path to show, and gives an empty one.
        EXPECT_TRUE(store.file().empty());
    }
    EXPECT_EQ(SettingsStore::open(medium).entries(),
              (Entries{{"coins", 40}, {"line\nbreak \"quoted\"", -3}}));

    // A failed write is reported, keeps the stored document and the values in memory.
    const std::string before = medium->documents["doc"];
    SettingsStore store = SettingsStore::open(medium);
    store.setInt("coins", 41);
    medium->failWrites = true;
    // Reported with the medium's own name and reason, where a store on a file gives the path and
    // the system's error.
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(logs.contains("settings: cannot write storage 'doc': quota exceeded"));
    EXPECT_EQ(medium->documents["doc"], before);
    EXPECT_EQ(store.getInt("coins"), 41);
    medium->failWrites = false;
    // The 41 set before the failure is written now without being set again.
    EXPECT_TRUE(store.flush());
    // Opened while the first store is still alive. A second store on the same file would report
    // another game; here the log checked next holds two lines, both about writing.
    EXPECT_EQ(SettingsStore::open(medium).getInt("coins"), 41);
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"settings: cannot write storage 'doc': quota exceeded",
                                                      "settings: storage 'doc' is written again"}));
}

TEST(SettingsStore, CorruptMediumDocumentIsSetAsideNeverTrusted) {
    auto medium = std::make_shared<MapMedium>();
    medium->documents["doc"] = R"({"format": 1, "values": {"coins": "many", "lives": 3}})";
    // A document from an earlier incident, there to show that the new one gets a name of its own
    // and leaves this one alone.
    medium->documents["doc.corrupt-earlier"] = "older";
    LogCapture logs;
    SettingsStore store = SettingsStore::open(medium);
    EXPECT_EQ(store.entries(), (Entries{{"lives", 3}}));
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.contains("settings: storage 'doc': /values/coins: expected an integer"))
        << logs.lines()[0];
    std::string kept;
    // The suffix begins with the year from the clock, so the new name goes on with a 2 after
    // "corrupt-", which the planted "earlier" does not. An exact name can't be expected, as no
    // fixed clock is set.
    for (const auto& [name, text] : medium->documents)
        if (name.starts_with("doc.corrupt-2")) kept = name;
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(logs.contains("the original is kept as " + kept)) << logs.lines()[0];
    // The kept document is the original text with the bad value still in it, not a rewritten
    // version holding just the good one.
    EXPECT_EQ(medium->documents[kept], R"({"format": 1, "values": {"coins": "many", "lives": 3}})");
    EXPECT_EQ(medium->documents["doc.corrupt-earlier"], "older");
    store.setInt("coins", 1);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore::open(medium).entries(), (Entries{{"coins", 1}, {"lives", 3}}));

    // Where it cannot be set aside, the store never writes over it.
    medium->documents["doc"] = "{not json";
    // With nowhere to move the bad document, saving over it would destroy the last copy, so the
    // store has to give up saving instead.
    medium->failAside = true;
    logs.clear();
    SettingsStore blocked = SettingsStore::open(medium);
    EXPECT_TRUE(logs.contains("could not move it aside (storage is read-only); not saving over it"));
    blocked.setInt("coins", 2);
    EXPECT_FALSE(blocked.flush());
    EXPECT_EQ(medium->documents["doc"], "{not json");
}

// Saves and restores the variables defaultPath() reads.
class ScopedEnvironment {
  public:
    // Copies each value into a string at once, since the pointer from getenv may stop being good
    // when the variable is changed. An unset variable is remembered as having no value, which is
    // not the same as an empty one.
    ScopedEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Runs on each way out of the test, also after a failed check, so later tests see the
    // environment as it was.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) set(name, value ? value->c_str() : nullptr);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Null removes the variable and an empty string sets it to empty. The cases need both, and so
    // does the restoring.
    static void set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    // A variable that a test changes must be listed here, or its old value will not come back.
    static constexpr const char* kNames[] = {"FARMHOP_SETTINGS", "XDG_CONFIG_HOME", "HOME"};

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(SettingsStore, DefaultPathFollowsTheEnvironment) {
    struct Case {
        // In the three inputs null means unset, as in ScopedEnvironment::set.
        const char* settings;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // In order of precedence: the path given outright, then the configuration folder, then the
    // home folder, and at last a bare file name in the working directory. Empty counts as unset
    // for the first two, and a relative configuration folder is passed over in favour of the home
    // folder.
    const Case cases[] = {
        {"/srv/play/prefs.json", "/x", "/home/p", "/srv/play/prefs.json"},
        {nullptr, "/x/config", "/home/p", "/x/config/farmhop/settings.json"},
        {"", "/x/config", "/home/p", "/x/config/farmhop/settings.json"},
        {nullptr, nullptr, "/home/p", "/home/p/.config/farmhop/settings.json"},
        {nullptr, "", "/home/p", "/home/p/.config/farmhop/settings.json"},
        {nullptr, "relative/config", "/home/p", "/home/p/.config/farmhop/settings.json"},
        {nullptr, nullptr, nullptr, "settings.json"},
    };
    // Made before the first change, as it remembers the values it finds at this point. The loop
    // then sets all three variables each time, so nothing carries over from one case to the next.
    ScopedEnvironment restore;
    for (const Case& c : cases) {
        ScopedEnvironment::set("FARMHOP_SETTINGS", c.settings);
        ScopedEnvironment::set("XDG_CONFIG_HOME", c.xdg);
        ScopedEnvironment::set("HOME", c.home);
        EXPECT_EQ(SettingsStore::defaultPath(), fs::path(c.expected)) << c.expected;
    }
}

// A child process flushes two different contents in turn as fast as it can and is killed at a
// random moment, fifty times over. Every time the file must parse and hold exactly one of the two.
TEST(SettingsStore, FlushKilledAtAnyMomentLeavesOldOrNewFile) {
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    // Sizes far apart, so a torn or half-renamed write would show.
    Entries small{{"round", 1}, {"small", 1}};
    // Ends up with 401 entries against the 2 of the small content. "round" tells the two apart,
    // and sorting puts them in the order entries() gives, so whole lists can be compared.
    Entries large{{"round", 2}};
    for (int i = 0; i < 400; ++i) large.emplace_back(fmt::format("large-{:03}", i), i * 1000);
    std::sort(large.begin(), large.end());
    // Clears first; otherwise the large keys would stay behind in the next small content and the
    // file would match neither list.
    const auto fill = [](SettingsStore& store, const Entries& entries) {
        store.clear();
        for (const auto& [key, value] : entries) store.setInt(key, value);
    };
    {
        // Puts a whole file in place before the first child starts, so even a kill before the
        // child's first flush leaves something valid to read. The scope ends this store, so that
        // its lock does not stand in the child's way.
        SettingsStore first = SettingsStore::open(file);
        fill(first, small);
        ASSERT_TRUE(first.flush());
    }

    // A fixed seed gives the same series of delays in each run; where in its work the child then
    // is still varies with the machine.
    std::mt19937 random(20260131);
    // From 0 to 4 ms, so kills can fall before the child's first write as well as in the midst of
    // later ones.
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
    int sawSmall = 0;
    int sawLarge = 0;
    for (int kill = 0; kill < 50; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsStore store = SettingsStore::open(file);
            // Has no end of its own: the child leaves by being killed, or through _exit if a flush
            // fails, and so never runs into the parent's part of the loop.
            for (bool flip = false;; flip = !flip) {
                fill(store, flip ? large : small);
                if (!store.flush()) ::_exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone. After that nothing writes to the file any more,
        // and the system has let go of the lock the child held.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that left with code 1 because its flush failed would prove nothing about being
        // killed, so that ends the test.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself";

        // Read directly before a store is opened: open() would move a torn file aside, and the
        // evidence would no longer be at this path.
        const std::string bytes = readBytes(file);
        ASSERT_FALSE(nlohmann::json::parse(bytes, nullptr, false).is_discarded()) << "kill " << kill << ":\n"
                                                                                  << bytes;
        // An empty log shows that the file was accepted without complaint and that the dead
        // child's lock did not make this store think another game is running.
        LogCapture logs;
        const Entries found = SettingsStore::open(file).entries();
        ASSERT_TRUE(logs.lines().empty()) << logs.lines().front();
        // Compares whole lists, so a file that parses but holds a mixture of the two contents
        // fails as well.
        ASSERT_TRUE(found == small || found == large)
            << "kill " << kill << ": " << found.size() << " entries";
        (found == small ? sawSmall : sawLarge)++;
        // open() removes what an interrupted flush left behind.
        EXPECT_TRUE(namesStartingWith(dir.path(), "settings.json.tmp-").empty());
    }
    // Does not ask that both contents turned up, as that depends on timing; it confirms that all
    // fifty rounds were counted.
    EXPECT_EQ(sawSmall + sawLarge, 50);
}

TEST(SettingsStore, EachGameHasOneStoreThatTheFrontEndCanBackWithAFile) {
    Context game;
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    // settings() returns a reference to the game's own store, so assigning to it replaces that
    // store for whoever asks with the same Context afterwards.
    settings(game) = SettingsStore();
    settings(game).setInt("before", 1);
    EXPECT_TRUE(settings(game).flush());  // in memory: nothing to write
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(&settings(game), &settings(game));

    // Replaces the store as a whole: values set in memory before are not carried over into the one
    // backed by the file.
    settings(game) = SettingsStore::open(file, &game);
    EXPECT_FALSE(settings(game).hasKey("before"));
    settings(game).setInt("after", 2);
    ASSERT_TRUE(settings(game).flush());
    EXPECT_EQ(stored(file), (Entries{{"after", 2}}));
    {
        // Lives within this scope alone. Its value must neither show in the first game's store nor
        // take anything from it when it goes.
        Context other;  // another game has a store of its own
        EXPECT_FALSE(settings(other).hasKey("after"));
        settings(other).setInt("other", 3);
    }
    EXPECT_TRUE(settings(game).hasKey("after"));
    EXPECT_FALSE(settings(game).hasKey("other"));
}

}  // namespace
}  // namespace platform
