// The settings store: values survive a flush and reopen, any key text survives the file, a key made
// room for exists only once written, bad files are kept aside and reported, and a flush killed at
// any moment leaves the old or the new file.
#include "platform/settings/SettingsStore.h"

#include "platform/core/Context.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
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

void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names in `folder` that start with `prefix`, sorted.
std::vector<std::string> namesStartingWith(const fs::path& folder, std::string_view prefix) {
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
        std::string pattern = (fs::path(::testing::TempDir()) / "settings-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view name) const { return path_ / name; }

  private:
    fs::path path_;
};

TEST(SettingsStore, ValuesSurviveFlushAndReopen) {
    LogCapture logs;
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
        store.deleteKey("doomed");
        store.deleteKey("never-there");
        ASSERT_TRUE(store.flush());
    }
    SettingsStore reopened = SettingsStore::open(file);
    EXPECT_EQ(reopened.entries(),
              (Entries{{"highest", INT32_MAX}, {"lowest", INT32_MIN}, {"volume", 8}, {"zero", 0}}));
    EXPECT_EQ(reopened.getInt("volume", -1), 8);
    EXPECT_TRUE(reopened.hasKey("zero"));
    EXPECT_FALSE(reopened.hasKey("doomed"));
    EXPECT_EQ(reopened.getInt("doomed", 42), 42);
    EXPECT_EQ(reopened.getInt("doomed"), 0);

    reopened.clear();
    EXPECT_FALSE(reopened.hasKey("volume"));
    ASSERT_TRUE(reopened.flush());
    EXPECT_TRUE(SettingsStore::open(file).entries().empty());
    EXPECT_EQ(namesStartingWith(file.parent_path(), ""), std::vector<std::string>{"settings.json"});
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
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore::open(file).entries(), (Entries{{"kept", 5}}));

    store.setInt("later", 9);
    store.setInt("later", 10);
    store.deleteKey("kept");
    EXPECT_EQ(store.entries(), (Entries{{"later", 10}}));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore::open(file).entries(), (Entries{{"later", 10}}));
    EXPECT_TRUE(logs.lines().empty());
}

TEST(SettingsStore, AnyUtf8KeyTextRoundTrips) {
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
        int32_t value = 100;
        for (const std::string& key : keys) store.setInt(key, value++);
        ASSERT_TRUE(store.flush());
    }
    LogCapture logs;
    const SettingsStore reopened = SettingsStore::open(file);
    int32_t value = 100;
    for (const std::string& key : keys) {
        EXPECT_TRUE(reopened.hasKey(key)) << testing::PrintToString(key);
        EXPECT_EQ(reopened.getInt(key, -1), value++) << testing::PrintToString(key);
    }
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
        LogCapture logs;
        store.setInt(key, 1);
        EXPECT_FALSE(store.hasKey(key)) << testing::PrintToString(key);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_TRUE(logs.contains("not valid UTF-8")) << logs.lines()[0];
    }
    store.setInt("fine", 2);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore::open(dir / "settings.json").entries(), (Entries{{"fine", 2}}));
}

TEST(SettingsStore, BadFilesAreKeptAsideAndReportedWithWhatIsWrong) {
    struct Case {
        const char* label;
        std::string content;
        const char* problem;
    };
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
        {"unknown field", R"({"format": 1, "values": {}, "extra": 0})", "/extra: unexpected field"},
        {"text value", R"({"format": 1, "values": {"a": 1, "b": "x"}})", "/values/b: expected an integer"},
        {"fraction", R"({"format": 1, "values": {"a": 1.5}})",
         "/values/a: expected an integer, found number"},
        {"boolean", R"({"format": 1, "values": {"a": true}})",
         "/values/a: expected an integer, found boolean"},
        {"null", R"({"format": 1, "values": {"a": null}})", "/values/a: expected an integer, found null"},
        {"above int32", R"({"format": 1, "values": {"a": 2147483648}})",
         "/values/a: number 2147483648 is out"},
        {"below int32", R"({"format": 1, "values": {"a": -2147483649}})",
         "/values/a: number -2147483649 is out"},
        {"beyond int64", R"({"format": 1, "values": {"a": 1e30}})", "/values/a: expected an integer"},
        {"key needing escapes", R"({"format": 1, "values": {"x/y~z": "no"}})", "/values/x~1y~0z: expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder dir;
        const fs::path file = dir / "settings.json";
        writeBytes(file, c.content);

        LogCapture logs;
        SettingsStore store = SettingsStore::open(file);
        EXPECT_TRUE(store.entries().empty());
        ASSERT_EQ(logs.lines().size(), 1u);
        const std::string& line = logs.lines()[0];
        EXPECT_NE(line.find(file.string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.problem), std::string::npos) << line;

        const std::vector<std::string> kept = namesStartingWith(dir.path(), "settings.json.corrupt-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(line.find(kept[0]), std::string::npos) << line;
        EXPECT_EQ(readBytes(dir / kept[0]), c.content);
        EXPECT_FALSE(fs::exists(file));

        store.setInt("fresh", 1);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(SettingsStore::open(file).entries(), (Entries{{"fresh", 1}}));
        EXPECT_EQ(readBytes(dir / kept[0]), c.content);
        EXPECT_EQ(logs.lines().size(), 1u);
    }
}

TEST(SettingsStore, EarlierKeptAsideFilesAreNeverOverwritten) {
    Context game;  // whose clock names the kept-aside files
    // The same clock reading each time, so every kept-aside name starts the same way.
    ManualClock frozen(LocalDateTime{2026, 1, 31, 23, 59, 30});
    setClock(&frozen);
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    LogCapture logs;
    for (const char* content : {"first {", "second {", "third {"}) {
        writeBytes(file, content);
        SettingsStore::open(file);
    }
    setClock(nullptr);

    const std::vector<std::string> kept = namesStartingWith(dir.path(), "settings.json.corrupt-");
    EXPECT_EQ(kept, (std::vector<std::string>{"settings.json.corrupt-20260131-235930",
                                              "settings.json.corrupt-20260131-235930-2",
                                              "settings.json.corrupt-20260131-235930-3"}));
    if (kept.size() == 3) {
        EXPECT_EQ(readBytes(dir / kept[0]), "first {");
        EXPECT_EQ(readBytes(dir / kept[1]), "second {");
        EXPECT_EQ(readBytes(dir / kept[2]), "third {");
    }
    EXPECT_EQ(logs.lines().size(), 3u);
}

TEST(SettingsStore, UnreadablePathIsKeptAsideWithItsContents) {
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    fs::create_directory(file);  // a folder where the file should be cannot be read
    writeBytes(file / "inside.txt", "keep me");

    LogCapture logs;
    SettingsStore store = SettingsStore::open(file);
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.contains(file.string() + ": cannot read")) << logs.lines()[0];
    const std::vector<std::string> kept = namesStartingWith(dir.path(), "settings.json.corrupt-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readBytes(dir / kept[0] / "inside.txt"), "keep me");

    store.setInt("a", 1);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore::open(file).entries(), (Entries{{"a", 1}}));
}

TEST(SettingsStore, FailedFlushIsReportedAndLosesNothing) {
    TempFolder dir;
    const fs::path blocker = dir / "config";
    writeBytes(blocker, "a plain file where a folder must go");
    const fs::path file = blocker / "farmhop" / "settings.json";

    SettingsStore store = SettingsStore::open(file);
    store.setInt("score", 12);
    {
        LogCapture logs;
        EXPECT_FALSE(store.flush());
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_TRUE(logs.contains("cannot write " + file.string())) << logs.lines()[0];
    }
    EXPECT_EQ(store.getInt("score"), 12);
    EXPECT_EQ(readBytes(blocker), "a plain file where a folder must go");

    fs::remove(blocker);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore::open(file).entries(), (Entries{{"score", 12}}));
}

// A medium holding its documents in a map by name, as a browser's storage does, with switches
// that make the next write or set-aside fail.
class MapMedium final : public SettingsMedium {
  public:
    std::map<std::string, std::string> documents;
    bool failWrites = false;
    bool failAside = false;

    std::string name() const override { return "storage 'doc'"; }
    Read read() override {
        const auto it = documents.find("doc");
        if (it == documents.end()) return {};
        return {Read::Result::kRead, it->second};
    }
    std::optional<std::string> write(std::string_view content) override {
        if (failWrites) return std::string("quota exceeded");
        documents["doc"] = std::string(content);
        return std::nullopt;
    }
    Aside setAside(std::string_view suffix) override {
        if (failAside) return {{}, "storage is read-only"};
        std::string to = "doc" + std::string(suffix);
        for (int n = 2; documents.count(to); ++n) to = fmt::format("doc{}-{}", suffix, n);
        documents[to] = documents["doc"];
        documents.erase("doc");
        return {to, {}};
    }
};

TEST(SettingsStore, MediumKeepsTheSamePromisesAsTheFile) {
    auto medium = std::make_shared<MapMedium>();
    LogCapture logs;
    {
        SettingsStore store = SettingsStore::open(medium);
        EXPECT_TRUE(store.entries().empty());
        store.setInt("coins", 40);
        store.setInt("line\nbreak \"quoted\"", -3);
        ASSERT_TRUE(store.flush());
        EXPECT_TRUE(store.file().empty());
    }
    EXPECT_EQ(SettingsStore::open(medium).entries(),
              (Entries{{"coins", 40}, {"line\nbreak \"quoted\"", -3}}));

    // A failed write is reported, keeps the stored document and the values in memory.
    const std::string before = medium->documents["doc"];
    SettingsStore store = SettingsStore::open(medium);
    store.setInt("coins", 41);
    medium->failWrites = true;
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(logs.contains("settings: cannot write storage 'doc': quota exceeded"));
    EXPECT_EQ(medium->documents["doc"], before);
    EXPECT_EQ(store.getInt("coins"), 41);
    medium->failWrites = false;
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore::open(medium).getInt("coins"), 41);
    EXPECT_TRUE(logs.lines().size() == 1u) << logs.lines().back();
}

TEST(SettingsStore, CorruptMediumDocumentIsSetAsideNeverTrusted) {
    auto medium = std::make_shared<MapMedium>();
    medium->documents["doc"] = R"({"format": 1, "values": {"coins": "many"}})";
    medium->documents["doc.corrupt-earlier"] = "older";
    LogCapture logs;
    SettingsStore store = SettingsStore::open(medium);
    EXPECT_TRUE(store.entries().empty());
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.contains("settings: storage 'doc': /values/coins: expected an integer"))
        << logs.lines()[0];
    std::string kept;
    for (const auto& [name, text] : medium->documents)
        if (name.starts_with("doc.corrupt-2")) kept = name;
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(logs.contains("kept aside as " + kept)) << logs.lines()[0];
    EXPECT_EQ(medium->documents[kept], R"({"format": 1, "values": {"coins": "many"}})");
    EXPECT_EQ(medium->documents["doc.corrupt-earlier"], "older");
    store.setInt("coins", 1);
    EXPECT_TRUE(store.flush());

    // Where it cannot be set aside, the store never writes over it.
    medium->documents["doc"] = "{not json";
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
    ScopedEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) set(name, value ? value->c_str() : nullptr);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    static void set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    static constexpr const char* kNames[] = {"FARMHOP_SETTINGS", "XDG_CONFIG_HOME", "HOME"};

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(SettingsStore, DefaultPathFollowsTheEnvironment) {
    struct Case {
        const char* settings;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/play/prefs.json", "/x", "/home/p", "/srv/play/prefs.json"},
        {nullptr, "/x/config", "/home/p", "/x/config/farmhop/settings.json"},
        {"", "/x/config", "/home/p", "/x/config/farmhop/settings.json"},
        {nullptr, nullptr, "/home/p", "/home/p/.config/farmhop/settings.json"},
        {nullptr, "", "/home/p", "/home/p/.config/farmhop/settings.json"},
        {nullptr, "relative/config", "/home/p", "/home/p/.config/farmhop/settings.json"},
        {nullptr, nullptr, nullptr, "settings.json"},
    };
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
    Entries large{{"round", 2}};
    for (int i = 0; i < 400; ++i) large.emplace_back(fmt::format("large-{:03}", i), i * 1000);
    std::sort(large.begin(), large.end());
    const auto fill = [](SettingsStore& store, const Entries& entries) {
        store.clear();
        for (const auto& [key, value] : entries) store.setInt(key, value);
    };
    {
        SettingsStore first = SettingsStore::open(file);
        fill(first, small);
        ASSERT_TRUE(first.flush());
    }

    std::mt19937 random(20260131);
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
    int sawSmall = 0;
    int sawLarge = 0;
    for (int kill = 0; kill < 50; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsStore store = SettingsStore::open(file);
            for (bool flip = false;; flip = !flip) {
                fill(store, flip ? large : small);
                if (!store.flush()) ::_exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself";

        const std::string bytes = readBytes(file);
        ASSERT_FALSE(nlohmann::json::parse(bytes, nullptr, false).is_discarded()) << "kill " << kill << ":\n"
                                                                                  << bytes;
        LogCapture logs;
        const Entries found = SettingsStore::open(file).entries();
        ASSERT_TRUE(logs.lines().empty()) << logs.lines().front();
        ASSERT_TRUE(found == small || found == large)
            << "kill " << kill << ": " << found.size() << " entries";
        (found == small ? sawSmall : sawLarge)++;
        // open() removes what an interrupted flush left behind.
        EXPECT_TRUE(namesStartingWith(dir.path(), "settings.json.tmp-").empty());
    }
    EXPECT_EQ(sawSmall + sawLarge, 50);
}

TEST(SettingsStore, EachGameHasOneStoreThatTheFrontEndCanBackWithAFile) {
    Context game;
    TempFolder dir;
    const fs::path file = dir / "settings.json";
    settings() = SettingsStore();
    settings().setInt("before", 1);
    EXPECT_TRUE(settings().flush());  // in memory: nothing to write
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(&settings(), &settings());

    settings() = SettingsStore::open(file);
    EXPECT_FALSE(settings().hasKey("before"));
    settings().setInt("after", 2);
    ASSERT_TRUE(settings().flush());
    EXPECT_EQ(SettingsStore::open(file).entries(), (Entries{{"after", 2}}));
    {
        Context other;  // another game, current while it lives, has a store of its own
        EXPECT_FALSE(settings().hasKey("after"));
        settings().setInt("other", 3);
    }
    EXPECT_TRUE(settings().hasKey("after"));
    EXPECT_FALSE(settings().hasKey("other"));
}

}  // namespace
}  // namespace platform
