// The game in a real window under a virtual X screen: what a scripted launch draws, the language
// switch, the lose screen, and a person's clicks and drags (xdotool) reaching the game through the
// window's own input path. Screens are checked by sampling pixels where the layout puts things.
#include "Capture.h"
#include "backends/glfw/GlfwWindow.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_truetype.h>
#include <nlohmann/json.hpp>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using windowtest::capture;

// In the sanitizer build the game runs with address and undefined-behaviour checks as everywhere
// else, but without leak checking: Mesa's driver, loaded and unloaded at run time, leaves
// allocations behind at exit that no suppression can name. Each test says so in its output.
class WindowEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        if (!FARMHOP_SANITIZED_BUILD) return;
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::printf(
            "note: sanitizer build: the game in these window tests runs with ASan and UBSan but without "
            "leak checking (Mesa's driver leaks at exit)\n");
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // y counts from the top, like the PNG.
    std::array<int, 3> at(int x, int y) const {
        const uint8_t* p =
            &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // How many pixels of the box (x0, y0)-(x1, y1) pass `test`.
    template <class F>
    int count(int x0, int y0, int x1, int y1, F test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(at(x, y))) ++n;
        return n;
    }
};

Shot load(const std::string& path) {
    Shot s;
    int n = 0;
    unsigned char* p = stbi_load(path.c_str(), &s.width, &s.height, &n, 4);
    if (!p) return s;
    s.rgba.assign(p, p + static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
    stbi_image_free(p);
    return s;
}

bool green(std::array<int, 3> c) {
    return c[1] > c[0] + 40 && c[1] > c[2] + 30;
}
// By hue, since the check-life view's shade darkens what lies under it.
bool gold(std::array<int, 3> c) {
    return c[0] > 120 && c[0] > c[2] + 80 && c[1] > c[2] + 40;
}
bool bright(std::array<int, 3> c) {
    return c[0] + c[1] + c[2] > 3 * 165;
}
bool white(std::array<int, 3> c) {
    return c[0] > 225 && c[1] > 225 && c[2] > 225;
}

std::string shotsDir() {
    fs::create_directories(FARMHOP_WINDOW_SHOTS);
    return FARMHOP_WINDOW_SHOTS;
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The dump lines of the simulator output, parsed.
std::vector<nlohmann::json> dumps(const std::string& output) {
    std::vector<nlohmann::json> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.contains("dump")) out.push_back(j["dump"]);
    }
    return out;
}

// `farmhop play --script` with the script text; the screenshot goes to shots/NAME.png.
struct Played {
    int status = -1;
    std::string output;
    Shot shot;
};
Played playScript(const std::string& name, const std::string& script, const std::string& options) {
    std::string dir = shotsDir();
    std::string scriptPath = dir + "/" + name + ".sim", png = dir + "/" + name + ".png";
    std::ofstream(scriptPath) << script;
    fs::remove(png);
    Played p;
    p.output = capture(std::string(FARMHOP_BINARY) + " play --quiet --script " + shellQuote(scriptPath) +
                           " --screenshot " + shellQuote(png) + " " + options + " 2>&1",
                       &p.status);
    p.shot = load(png);
    return p;
}

const char* kLaunch = "wait 1.2\ndump\n";

// A 540 x 960 window shows the 1080 x 1920 layout at half size, so a layout point (x, y) from the
// bottom-left is the pixel (x / 2, 960 - y / 2) of the screenshot.
int px(float x) {
    return static_cast<int>(x / 2.f);
}
int py(float y) {
    return 960 - static_cast<int>(y / 2.f);
}

TEST(WindowScreens, AScriptedLaunchDrawsTheCheckLifeViewAndTheCoinPanelWhereTheLayoutPutsThem) {
    Played p = playScript("launch", kLaunch, "--size 540x960");
    ASSERT_EQ(p.status, 0) << p.output;
    ASSERT_EQ(p.shot.width, 540) << p.output;
    ASSERT_EQ(p.shot.height, 960);
    // Not blank: a real picture has many colours.
    std::vector<int> seen;
    for (int y = 0; y < 960; y += 7)
        for (int x = 0; x < 540; x += 7) {
            auto c = p.shot.at(x, y);
            int key = (c[0] / 16) * 256 + (c[1] / 16) * 16 + c[2] / 16;
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
        }
    EXPECT_GT(seen.size(), 40u);
    // The check-life button (520 x 160 at layout (540, 400)) is a green face with a white label.
    EXPECT_GT(p.shot.count(px(300), py(470), px(780), py(330), green), 4000);
    EXPECT_GT(p.shot.count(px(300), py(470), px(780), py(330), white), 100);
    // The coin panel's coin (layout (840, 1840)) is gold, and the top-left corner (the lives) is not.
    EXPECT_GT(p.shot.count(px(810), py(1870), px(870), py(1810), gold), 150);
    EXPECT_LT(
        p.shot.count(px(0), py(1920), px(80), py(1700), gold),
        20);  // The ground below the buttons: grass, a lane's worn track and water, each in its own hue.
    auto grass = [](std::array<int, 3> c) { return c[1] > c[0] + 25 && c[1] > c[2] + 25; };
    auto track = [](std::array<int, 3> c) { return c[0] > c[2] + 25 && c[1] > c[2] + 10 && c[0] >= c[1]; };
    auto water = [](std::array<int, 3> c) { return c[2] > c[0] + 60 && c[2] > c[1] + 15; };
    EXPECT_GT(p.shot.count(0, 640, 540, 960, grass), 2000);
    EXPECT_GT(p.shot.count(0, 640, 540, 960, track), 2000);
    EXPECT_GT(p.shot.count(0, 0, 540, 960, water), 300);
    auto d = dumps(p.output);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["check_life_view"], true);
}

// A settings file the game may not write: a strip at the bottom of the window tells the player,
// in light text on a dark band, and the game goes on under it; with a writable file, no strip.
TEST(WindowScreens, ProgressThatCannotBeSavedIsShownAtTheBottomOfTheWindow) {
    const std::string dir = shotsDir();
    const std::string readOnly = dir + "/read-only-settings.json", writable = dir + "/writable-settings.json";
    for (const std::string& f : {readOnly, writable}) {
        std::error_code ec;
        fs::remove(f, ec);  // a read-only one from an earlier run
        std::ofstream(f) << R"({"format": 1, "values": {"HOST_ENTRIES": 1000}})";
    }
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto dark = [](std::array<int, 3> c) { return c[0] + c[1] + c[2] < 3 * 70; };
    const auto light = [](std::array<int, 3> c) { return c[0] > 200 && c[1] > 190; };
    Played blocked = playScript("save-notice", kLaunch, "--size 540x960 --settings " + shellQuote(readOnly));
    ASSERT_EQ(blocked.status, 0) << blocked.output;
    ASSERT_EQ(blocked.shot.height, 960) << blocked.output;
    EXPECT_NE(blocked.output.find("is read-only; left as it is"), std::string::npos) << blocked.output;
    const int area = 540 * 40;
    EXPECT_GT(blocked.shot.count(0, 918, 540, 958, dark), area / 2);
    EXPECT_GT(blocked.shot.count(0, 918, 540, 958, light), 300);
    // The game under it is drawn as ever: the coins read from the file.
    EXPECT_GT(blocked.shot.count(px(810), py(1870), px(870), py(1810), gold), 150);

    Played fine = playScript("no-save-notice", kLaunch, "--size 540x960 --settings " + shellQuote(writable));
    ASSERT_EQ(fine.status, 0) << fine.output;
    EXPECT_LT(fine.shot.count(0, 918, 540, 958, dark), area / 4);
    // The strip leaves the Settings button in the bottom-left corner (layout 30..310 x 45..155)
    // uncovered: as much of its blue face shows as without the strip.
    const auto blue = [](std::array<int, 3> c) { return c[2] > c[0] + 60 && c[2] > c[1] + 20; };
    const int face = fine.shot.count(px(40), py(145), px(300), py(55), blue);
    EXPECT_GT(face, 130 * 45 / 2);
    EXPECT_GT(blocked.shot.count(px(40), py(145), px(300), py(55), blue), face * 95 / 100);
}

// The mean row of the player's yellow in the middle of the screen (the camera keeps the player
// near the middle), or -1.
double playerRow(const Shot& s) {
    double sum = 0;
    int n = 0;
    for (int y = 200; y < 900; ++y)
        for (int x = 170; x < 370; ++x) {
            auto c = s.at(x, y);
            if (c[0] > 200 && c[1] > 170 && c[2] < 80) sum += y, ++n;
        }
    return n > 30 ? sum / n : -1;
}

TEST(WindowScreens, AfterAFewHopsThePlayerIsFurtherUpTheScreenAndTheCameraFollows) {
    const std::string start =
        "wait 1.2\npress CheckLifeButton\nwait 0.5\npress TitleButton\nwait 0.6\ndump\n";
    Played before = playScript("hops_before", start, "--size 540x960 --seed 4");
    Played after =
        playScript("hops_after", start + "swipe up\nwait 0.3\nswipe up\nwait 0.3\nswipe up\nwait 0.1\ndump\n",
                   "--size 540x960 --seed 4");
    ASSERT_EQ(after.status, 0) << after.output;
    auto d = dumps(after.output);
    ASSERT_EQ(d.size(), 2u);
    ASSERT_GE(d[1]["how_far"].get<int>(), 2) << d[1].dump();  // a tree may refuse one of them
    EXPECT_GT(d[1]["camera"]["x"].get<double>(), d[0]["camera"]["x"].get<double>());  // it followed
    double rowBefore = playerRow(before.shot), rowAfter = playerRow(after.shot);
    ASSERT_GT(rowBefore, 0);
    ASSERT_GT(rowAfter, 0);
    EXPECT_LT(rowAfter, rowBefore - 10);  // ahead of the camera, which catches up smoothly
    // The world moved under the camera: much of the ground changed.
    int changed = 0;
    for (int y = 0; y < 960; y += 3)
        for (int x = 0; x < 540; x += 3)
            if (before.shot.at(x, y) != after.shot.at(x, y)) ++changed;
    EXPECT_GT(changed, 5000);
}

TEST(WindowScreens, TheJapaneseStartScreenDiffersInItsLabelsAndHasJapaneseGlyphs) {
    Played en = playScript("start_en", kLaunch, "--size 540x960");
    Played jp = playScript("start_jp", kLaunch, "--size 540x960 --country JP");
    ASSERT_EQ(en.status, 0) << en.output;
    ASSERT_EQ(jp.status, 0) << jp.output;
    // The hint under the title: 800 x 100 at layout (540, 1300).
    const int x0 = px(140), y0 = py(1350), x1 = px(940), y1 = py(1250);
    int differ = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (en.shot.at(x, y) != jp.shot.at(x, y)) ++differ;
    EXPECT_GT(differ, 500);
    EXPECT_GT(jp.shot.count(x0, y0, x1, y1, bright), 150);  // lettering, not an empty strip
    auto d = dumps(jp.output);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0]["language"], 1);
    // The font the window draws Japanese with has real glyphs (not the missing-glyph box) for it.
    std::ifstream f("/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", std::ios::binary);
    ASSERT_TRUE(f) << "fonts-vlgothic is not installed";
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info{};
    ASSERT_TRUE(stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)));
    std::string hint = d[0]["texts"][2];
    ASSERT_FALSE(hint.empty());
    for (char32_t cp : {U'タ', U'ッ', U'プ', U'ジ', U'ャ', U'ン'})
        EXPECT_NE(stbtt_FindGlyphIndex(&info, static_cast<int>(cp)), 0);
}

TEST(WindowScreens, AfterADeathTheLoseScreenWithRetryIsDrawn) {
    // Hopping straight ahead without looking meets a runner or the water soon enough.
    std::string script = "wait 1.2\npress CheckLifeButton\nwait 0.5\npress TitleButton\nwait 0.5\n";
    for (int i = 0; i < 40; ++i) script += "swipe up\nwait 0.25\n";
    script += "wait 2\ndump\n";
    Played p = playScript("lose", script, "--size 540x960 --seed 7");
    ASSERT_EQ(p.status, 0) << p.output;
    auto d = dumps(p.output);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0]["canvas_state"], "LoseCanvasStatus") << d[0].dump();
    // The retry button: 480 x 150 at layout (540, 700), green with its white label.
    EXPECT_GT(p.shot.count(px(320), py(765), px(760), py(635), green), 3000);
    EXPECT_GT(p.shot.count(px(320), py(765), px(760), py(635), white), 100);
}

// --- a person at the window ---------------------------------------------------------------------

class Person {
  public:
    // Starts `farmhop play` with the window's own input (no script) and waits for its window;
    // its settings file starts empty, or is the one an earlier Person of `settingsFrom` left.
    Person(const std::string& name, const std::string& options, const std::string& settingsFrom = "") {
        std::string dir = shotsDir();
        settings_ = dir + "/" + (settingsFrom.empty() ? name : settingsFrom) + "-settings.json";
        out_ = dir + "/" + name + ".out";
        if (settingsFrom.empty()) fs::remove(settings_);
        std::string cmd = std::string("FARMHOP_REPORT_STARTUP=1 ") + FARMHOP_BINARY +
                          " play --dump-on-exit --settings " + shellQuote(settings_) + " " + options + " >" +
                          shellQuote(out_) + " 2>&1";
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            // A game that has ended (no display, say) will show no window: no use waiting.
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::string id = capture("xdotool search --onlyvisible --name '^farmhop$' 2>/dev/null");
            if (!id.empty()) {
                window_ = id.substr(0, id.find('\n'));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Then for the first drawn frame: the game runs from there (a slow start, as under the
        // sanitizers, must not eat into the pauses of the test).
        while (hasWindow() && std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(out_);
            std::stringstream all;
            all << in.rdbuf();
            if (all.str().find("first frame drawn") != std::string::npos) {
                drawn_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!hasWindow()) {  // what the game said, for the failure message
            std::ifstream in(out_);
            std::stringstream all;
            all << in.rdbuf();
            output_ = "no window within 60 s; the game said:\n" + all.str();
        }
    }
    ~Person() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool hasWindow() const { return !window_.empty(); }
    const std::string& settingsFile() const { return settings_; }
    unsigned long windowId() const { return std::stoul(window_); }
    bool drawing() const { return drawn_; }
    void xdo(const std::string& args) const {
        std::string cmd = "xdotool " + args;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    void click(int x, int y) const {
        xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    void drag(int x, int y0, int y1) const {
        std::string a = "mousemove --window " + window_ + " " + std::to_string(x) + " ";
        xdo(a + std::to_string(y0) + " mousedown 1 " + a + std::to_string((y0 + y1) / 2) + " sleep 0.05 " +
            a + std::to_string(y1) + " sleep 0.05 mouseup 1");
    }
    void resize(int w, int h) const {
        xdo("windowsize " + window_ + " " + std::to_string(w) + " " + std::to_string(h));
    }
    static void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
    // Esc, then the state the game was in when the window closed.
    nlohmann::json quit() {
        const std::string failed = windowtest::escapeAndWait(window_, pid_);
        if (!failed.empty()) ADD_FAILURE() << failed;
        pid_ = -1;
        std::ifstream in(out_);
        std::stringstream all;
        all << in.rdbuf();
        output_ = all.str();
        auto d = dumps(output_);
        return d.empty() ? nlohmann::json() : d.back();
    }
    const std::string& output() const { return output_; }
    // Waits (at most 30 s: a loaded machine draws slowly) until the game has printed `n` dump
    // lines; false if it has not.
    bool waitForDumps(size_t n) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(out_);
            size_t lines = 0;
            for (std::string line; std::getline(in, line);)
                lines += line.find("\"dump\"") != std::string::npos;
            if (lines >= n) return true;
            pause(0.05);
        }
        return false;
    }
    // The window's frame counts printed with each dump line: frames run and frames drawn.
    std::vector<std::pair<int64_t, int64_t>> frameCounts() const {
        std::vector<std::pair<int64_t, int64_t>> out;
        std::istringstream in(output_);
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_discarded() && j.contains("window"))
                out.emplace_back(j["window"]["frames"].get<int64_t>(), j["window"]["drawn"].get<int64_t>());
        }
        return out;
    }
    // Every dump line of the output, whole ("t", "frame" and "dump").
    std::vector<nlohmann::json> dumpLines() const {
        std::vector<nlohmann::json> out;
        std::istringstream in(output_);
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_discarded() && j.contains("dump")) out.push_back(j);
        }
        return out;
    }

  private:
    pid_t pid_ = -1;
    bool drawn_ = false;
    std::string window_, settings_, out_, output_;
};

TEST(WindowInput, AClickOnTheCheckLifeButtonThenAClickAndADragUpStartARunAndHop) {
    Person person("person", "--size 540x960 --seed 3");
    ASSERT_TRUE(person.hasWindow()) << person.output();
    ASSERT_TRUE(person.drawing());
    // The pauses are wall time, and a loaded machine draws fewer frames than the 15 a second
    // at which game time keeps up with it: they leave room for that.
    Person::pause(2.5);              // the chain is laid and the title is in
    person.click(px(540), py(400));  // the check-life button: spends a life, opens touch
    Person::pause(1.5);
    person.click(px(540), py(960));  // the title: the run starts, and that click is no hop
    Person::pause(2.0);
    person.drag(px(540), py(900), py(1200));  // 150 pixels upward: a swipe up
    Person::pause(1.5);
    nlohmann::json d = person.quit();
    ASSERT_FALSE(d.is_null()) << person.output();
    EXPECT_EQ(d["lives"]["num"], 4) << d.dump();
    EXPECT_EQ(d["game_state"], "PlayerStatus") << d.dump();
    EXPECT_EQ(d["how_far"], 1) << d.dump();
    EXPECT_EQ(d["player"]["x"], 1.0) << d.dump();
}

TEST(WindowInput, AfterAResizeToPortraitTheCheckLifeButtonIsInsideAndClickable) {
    Person person("resize", "--size 900x500 --seed 3");
    ASSERT_TRUE(person.hasWindow()) << person.output();
    ASSERT_TRUE(person.drawing());
    Person::pause(1.5);
    person.resize(400, 800);
    Person::pause(2.0);
    // 400 x 800 shows the 1080 x 1920 layout at 400/1080 of its size, centred in height: the
    // button's centre (540, 400) lands at (200, 800 - (400 + 120) * 400/1080).
    const float s = 400.f / 1080.f;
    person.click(200, 800 - static_cast<int>((400.f + 120.f) * s));
    Person::pause(1.5);
    nlohmann::json d = person.quit();
    ASSERT_FALSE(d.is_null()) << person.output();
    EXPECT_EQ(d["check_life_view"], false) << d.dump();
    EXPECT_EQ(d["lives"]["num"], 4) << d.dump();
}

// The value of `key` in the settings file on disk once it reads `want`, within ten seconds of
// wall time; what it read last otherwise (-1: no such value).
int settingOnDisk(const std::string& file, const std::string& key, int want) {
    int got = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        got = j.is_object() && j.contains("values") ? j["values"].value(key, -1) : -1;
        if (got == want) break;
        Person::pause(0.05);
    }
    return got;
}

TEST(WindowInput, TheMuteKeyIsSavedAtOnceNotOnlyWhenTheGameEnds) {
    Person person("mute", "--size 540x960 --seed 3");
    ASSERT_TRUE(person.hasWindow()) << person.output();
    ASSERT_TRUE(person.drawing());
    Person::pause(1.0);
    person.xdo("key n");
    EXPECT_EQ(settingOnDisk(person.settingsFile(), "MUTE", 1), 1) << "muted, and the file does not say so";
    person.xdo("key n");
    EXPECT_EQ(settingOnDisk(person.settingsFile(), "MUTE", 0), 0) << "unmuted, and the file does not say so";
    person.quit();
}

// What a window manager does for the game's window, done by the test (the virtual screen has
// none): move the keyboard focus away and back, and mark the window minimised and restored the
// way a manager does (its WM_STATE property, which GLFW watches).
class WindowManagerStandIn {
  public:
    explicit WindowManagerStandIn(Window game) : display_(XOpenDisplay(nullptr)), game_(game) {}
    ~WindowManagerStandIn() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    void focusElsewhere() { focus(DefaultRootWindow(display_)); }
    void focusGame() { focus(game_); }
    bool gameHasFocus() {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(display_, &w, &revert);
        return w == game_;
    }
    // What the game's window shows now, as a screenshot.
    Shot grab() {
        Shot s;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, game_, &attributes)) return s;
        XImage* image = XGetImage(display_, game_, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image) return s;
        s.width = attributes.width, s.height = attributes.height;
        s.rgba.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                uint8_t* o =
                    &s.rgba[(static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)) *
                            4];
                o[0] = static_cast<uint8_t>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
                o[1] = static_cast<uint8_t>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
                o[2] = static_cast<uint8_t>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
                o[3] = 255;
            }
        XDestroyImage(image);
        return s;
    }
    // ICCCM states: 1 normal, 3 iconic.
    void setState(long state) {
        Atom wmState = XInternAtom(display_, "WM_STATE", False);
        long data[2] = {state, 0};
        XChangeProperty(display_, game_, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data), 2);
        XSync(display_, False);
    }

  private:
    void focus(Window w) {
        XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }
    Display* display_;
    Window game_;
};

// A window in the background shows "Paused": the screen dimmed, and the only bright thing left
// on it one short line of large lettering in its middle.
void expectPausedNotice(const Shot& playing, const Shot& paused) {
    ASSERT_EQ(paused.width, 540);
    ASSERT_EQ(paused.height, 960);
    ASSERT_EQ(playing.width, 540);
    auto mean = [](const Shot& s) {
        double sum = 0;
        for (int y = 0; y < s.height; y += 4)
            for (int x = 0; x < s.width; x += 4) {
                const auto c = s.at(x, y);
                sum += c[0] + c[1] + c[2];
            }
        return sum / ((s.width / 4) * (s.height / 4) * 3.0);
    };
    EXPECT_LT(mean(paused), mean(playing) * 0.75) << "the paused screen is not dimmed";
    int minX = paused.width, maxX = -1, minY = paused.height, maxY = -1, lit = 0;
    for (int y = 0; y < paused.height; ++y)
        for (int x = 0; x < paused.width; ++x)
            if (bright(paused.at(x, y))) {
                ++lit;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                maxY = std::max(maxY, y);
            }
    ASSERT_GT(lit, 300) << "nothing bright on the paused screen";
    // A word of six letters about 54 pixels high, centred.
    EXPECT_NEAR((minX + maxX) / 2, 270, 15);
    EXPECT_NEAR((minY + maxY) / 2, 480, 15);
    EXPECT_GT(maxX - minX, 120);
    EXPECT_LT(maxX - minX, 400);
    EXPECT_GT(maxY - minY, 25);
    EXPECT_LT(maxY - minY, 90);
    // The screen the game was playing on has bright things elsewhere too (its own texts).
    EXPECT_GT(playing.count(0, 0, 540, 420, bright) + playing.count(0, 540, 540, 960, bright), 300);
}

TEST(WindowInput, NothingAdvancesWhileTheWindowIsInTheBackgroundOrMinimisedAndPlayGoesOnAfter) {
    Person person("pause", "--size 540x960 --seed 3 --dump-on-pause");
    ASSERT_TRUE(person.hasWindow()) << person.output();
    ASSERT_TRUE(person.drawing());
    WindowManagerStandIn wm(person.windowId());
    ASSERT_TRUE(wm.ok()) << "cannot open the X display";
    // Each change waits until the game has said it noticed (its state line), then lets wall
    // time pass.
    Person::pause(1.5);  // playing: the title is in
    const Shot playing = wm.grab();
    wm.focusElsewhere();
    ASSERT_TRUE(person.waitForDumps(1)) << "no pause when the focus went";
    Person::pause(2.0);  // in the background
    const Shot paused = wm.grab();
    wm.focusGame();
    ASSERT_TRUE(person.waitForDumps(2)) << "no resume when the focus came back";
    Person::pause(1.5);  // playing again
    // Minimised while it keeps the keyboard focus: the minimising alone pauses it.
    wm.setState(3);
    ASSERT_TRUE(person.waitForDumps(3)) << "no pause when minimised";
    Person::pause(2.0);
    const bool focusedWhileMinimised = wm.gameHasFocus();
    wm.setState(1);
    ASSERT_TRUE(person.waitForDumps(4)) << "no resume when restored";
    Person::pause(1.5);
    ASSERT_FALSE(person.quit().is_null()) << person.output();
    std::vector<nlohmann::json> d = person.dumpLines();
    // Paused, resumed, paused, resumed, and the line at exit.
    ASSERT_EQ(d.size(), 5u) << person.output();
    auto frame = [&](size_t i) { return d[i]["frame"].get<int64_t>(); };
    auto time = [&](size_t i) { return d[i]["t"].get<double>(); };
    EXPECT_GT(frame(0), 0);
    EXPECT_EQ(frame(1), frame(0)) << "frames ran in the background";
    EXPECT_EQ(time(1), time(0)) << "game time went on in the background";
    EXPECT_GT(frame(2), frame(1)) << "play did not go on when the focus came back";
    EXPECT_TRUE(focusedWhileMinimised);
    EXPECT_EQ(frame(3), frame(2)) << "frames ran while minimised";
    EXPECT_EQ(time(3), time(2)) << "game time went on while minimised";
    EXPECT_GT(frame(4), frame(3)) << "play did not go on after the window was restored";
    // The game takes up where it was: the title screen and the lives of a fresh start.
    EXPECT_EQ(d[4]["dump"]["lives"]["num"], 5) << d[4].dump();
    expectPausedNotice(playing, paused);
}

TEST(WindowInput, PPausesARunWhichHoldsItsWorldAndALostFocusOpensThePauseToo) {
    Person person("pausekey", "--size 540x960 --seed 3 --dump-on-pause");
    ASSERT_TRUE(person.hasWindow()) << person.output();
    ASSERT_TRUE(person.drawing());
    WindowManagerStandIn wm(person.windowId());
    ASSERT_TRUE(wm.ok()) << "cannot open the X display";
    const std::string key = "key --window " + std::to_string(person.windowId()) + " p";
    Person::pause(2.5);
    person.click(px(540), py(400));  // the check-life button
    Person::pause(1.5);
    person.click(px(540), py(960));  // the title: the run starts
    Person::pause(1.5);
    person.xdo(key);  // paused by the key
    Person::pause(1.0);
    // Each trip to the background prints the state going and coming back.
    wm.focusElsewhere();
    ASSERT_TRUE(person.waitForDumps(1));
    wm.focusGame();
    ASSERT_TRUE(person.waitForDumps(2));
    Person::pause(1.5);  // frames run on the pause screen
    wm.focusElsewhere();
    ASSERT_TRUE(person.waitForDumps(3));
    wm.focusGame();
    ASSERT_TRUE(person.waitForDumps(4));
    person.xdo(key);  // resumed by the key
    Person::pause(1.5);
    wm.focusElsewhere();  // in a run: the lost focus pauses it
    ASSERT_TRUE(person.waitForDumps(5));
    wm.focusGame();
    ASSERT_TRUE(person.waitForDumps(6));
    Person::pause(0.5);
    person.click(px(540), py(1060));  // the pause screen's Resume
    Person::pause(1.0);
    ASSERT_FALSE(person.quit().is_null()) << person.output();
    std::vector<nlohmann::json> d = person.dumpLines();
    ASSERT_EQ(d.size(), 7u) << person.output();
    auto screen = [&](size_t i) { return d[i]["dump"]["canvas_state"].get<std::string>(); };
    for (size_t i : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(screen(i), "PauseCanvasStatus") << i << ": " << d[i].dump();
    EXPECT_EQ(screen(6), "GameCanvasStatus") << d[6].dump();
    EXPECT_EQ(d[6]["dump"]["game_state"], "PlayerStatus");
    // Frames ran on the pause screen while the run's world stood still, and the window rested:
    // it drew the frame that took the "Paused" notice away, and hardly another.
    EXPECT_GT(d[2]["frame"].get<int64_t>(), d[1]["frame"].get<int64_t>() + 5);
    for (const char* part : {"runners", "camera", "player", "chunks"})
        EXPECT_EQ(d[2]["dump"][part], d[1]["dump"][part]) << part;
    const auto counts = person.frameCounts();
    ASSERT_EQ(counts.size(), d.size()) << person.output();
    EXPECT_GT(counts[2].first, counts[1].first + 5);
    EXPECT_LE(counts[2].second - counts[1].second, 3) << "frames drawn on a pause screen where nothing moves";
    // In a run, every frame is drawn: something always moves.
    EXPECT_GE(counts[4].second - counts[3].second, (counts[4].first - counts[3].first) * 9 / 10);
    // After the key resumed it the world went on.
    EXPECT_NE(d[4]["dump"]["runners"], d[3]["dump"]["runners"]);
}

TEST(WindowInput, ThePlayersTerminalGetsTheSeedAndAShortLineForARunQuitFromThePause) {
    Person person("runline", "--size 540x960");
    ASSERT_TRUE(person.hasWindow()) << person.output();
    ASSERT_TRUE(person.drawing());
    Person::pause(2.5);
    person.click(px(540), py(400));  // the check-life button
    Person::pause(1.5);
    person.click(px(540), py(960));  // the title: the run starts
    Person::pause(1.5);
    person.xdo("key --window " + std::to_string(person.windowId()) + " p");
    Person::pause(1.0);
    person.click(px(540), py(480));  // the pause screen's Quit
    Person::pause(1.5);
    nlohmann::json d = person.quit();
    ASSERT_FALSE(d.is_null()) << person.output();
    EXPECT_EQ(d["check_life_view"], true) << d.dump();  // back at the title's life check
    const std::string& out = person.output();
    EXPECT_NE(out.find("farmhop: seed "), std::string::npos) << out;
    EXPECT_NE(out.find("farmhop: run over: 0 rows, 0 coins, quit\n"), std::string::npos) << out;
    // Not the simulator's stream: its lines come only with --events.
    EXPECT_EQ(out.find("\"log\""), std::string::npos) << out;
    EXPECT_EQ(out.find("\"host_call\""), std::string::npos) << out;
}

TEST(WindowInput, F11FillsTheScreenAndBringsTheWindowBack) {
    Person person("fullscreen", "--size 540x960 --dump-on-exit");
    ASSERT_TRUE(person.hasWindow()) << person.output();
    ASSERT_TRUE(person.drawing());
    const std::string id = std::to_string(person.windowId());
    auto size = [&] {
        std::string g = windowtest::capture("xdotool getwindowgeometry " + id + " 2>/dev/null");
        auto at = g.find("Geometry: ");
        return at == std::string::npos ? std::string() : g.substr(at + 10, g.find('\n', at) - at - 10);
    };
    Person::pause(1.0);
    EXPECT_EQ(size(), "540x960");
    person.xdo("key --window " + id + " F11");
    Person::pause(1.5);
    EXPECT_EQ(size(), "1280x1024");  // the virtual screen
    person.xdo("key --window " + id + " F11");
    Person::pause(1.5);
    EXPECT_EQ(size(), "540x960");
    ASSERT_FALSE(person.quit().is_null()) << person.output();
}

// "Position: X,Y" and "Geometry: WxH" of a window, as xdotool reports them.
struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
};
Geometry geometryOf(unsigned long window) {
    const std::string g =
        windowtest::capture("xdotool getwindowgeometry " + std::to_string(window) + " 2>/dev/null");
    Geometry out;
    if (auto at = g.find("Position: "); at != std::string::npos)
        std::sscanf(g.c_str() + at, "Position: %d,%d", &out.x, &out.y);
    if (auto at = g.find("Geometry: "); at != std::string::npos)
        std::sscanf(g.c_str() + at, "Geometry: %dx%d", &out.width, &out.height);
    return out;
}

// The pictures of the window's icon (_NET_WM_ICON: width, height, then ARGB pixels, repeated),
// by their width.
std::map<int, std::vector<unsigned long>> iconsOf(unsigned long window) {
    std::map<int, std::vector<unsigned long>> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* v = reinterpret_cast<const unsigned long*>(data);  // 32-bit items come as longs
        for (unsigned long i = 0; i + 2 <= count;) {
            const unsigned long w = v[i], h = v[i + 1];
            if (i + 2 + w * h > count) break;
            out[static_cast<int>(w)].assign(v + i + 2, v + i + 2 + w * h);
            i += 2 + w * h;
        }
    }
    if (data) XFree(data);
    XCloseDisplay(d);
    return out;
}

TEST(WindowManners, TheWindowHasTheChickForItsIconAndComesBackWhereAndAsLargeAsItWasLeft) {
    {
        Person first("place", "");
        ASSERT_TRUE(first.hasWindow()) << first.output();
        ASSERT_TRUE(first.drawing());
        // On the 1280 x 1024 screen the first window is a portrait one that fits it.
        const Geometry g = geometryOf(first.windowId());
        EXPECT_LE(g.height, 1024);
        EXPECT_GT(g.height, g.width);
        // The icon comes a moment after the first frame (painted on a worker thread, which takes
        // seconds under the sanitizers).
        std::map<int, std::vector<unsigned long>> icons;
        for (int i = 0; i < 600 && icons.empty(); ++i, Person::pause(0.05)) icons = iconsOf(first.windowId());
        for (int size : {16, 32, 48, 128}) EXPECT_TRUE(icons.count(size)) << size;
        if (icons.count(32)) {
            const std::vector<unsigned long>& px = icons[32];
            int clear = 0, yellow = 0;
            for (unsigned long argb : px) {
                const int a = (argb >> 24) & 0xff, r = (argb >> 16) & 0xff, gr = (argb >> 8) & 0xff,
                          b = argb & 0xff;
                clear += a == 0;
                yellow += a > 200 && r > 180 && gr > 140 && b < 90;
            }
            EXPECT_EQ(px.front() >> 24, 0u);  // a clear corner
            EXPECT_GT(clear, 32 * 32 / 10);
            EXPECT_GT(yellow, 32 * 32 / 5);
        }
        first.resize(600, 700);
        first.xdo("windowmove " + std::to_string(first.windowId()) + " 100 10");
        // The window manager and then the game see the new place; on a busy machine that takes a
        // while, so wait for the server to show it before giving the game its moment.
        for (int i = 0; i < 100; ++i, Person::pause(0.1)) {
            const Geometry now = geometryOf(first.windowId());
            if (now.x == 100 && now.y == 10 && now.width == 600 && now.height == 700) break;
        }
        Person::pause(1.0);
        ASSERT_FALSE(first.quit().is_null()) << first.output();
    }
    {
        Person again("place-again", "", "place");
        ASSERT_TRUE(again.hasWindow()) << again.output();
        const Geometry g = geometryOf(again.windowId());
        EXPECT_EQ(g.x, 100);
        EXPECT_EQ(g.y, 10);
        EXPECT_EQ(g.width, 600);
        EXPECT_EQ(g.height, 700);
        again.quit();
    }
    // A place off every screen (a display unplugged since) and a size taller than the screen:
    // the window comes back on the screen, fitted to it, its shape kept.
    {
        std::ifstream in(shotsDir() + "/place-settings.json");
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(j.is_object() && j.contains("values")) << "no settings file kept";
        j["values"]["WINDOW_X"] = 5000;
        j["values"]["WINDOW_HEIGHT"] = 1400;  // the screen is 1024 high
        std::ofstream(shotsDir() + "/place-settings.json") << j.dump();
    }
    {
        Person offScreen("place-off", "", "place");
        ASSERT_TRUE(offScreen.hasWindow()) << offScreen.output();
        const Geometry g = geometryOf(offScreen.windowId());
        EXPECT_EQ(g.height, 1024);
        EXPECT_NEAR(g.width, 600 * 1024 / 1400, 1);
        EXPECT_GE(g.x, 0);
        EXPECT_LE(g.x + g.width, 1280);
        EXPECT_EQ(g.y, 0);
        offScreen.quit();
    }
    // A size asked for that is larger than the screen.
    {
        Person large("place-large", "--size 3000x2000");
        ASSERT_TRUE(large.hasWindow()) << large.output();
        const Geometry g = geometryOf(large.windowId());
        EXPECT_EQ(g.width, 1280);
        EXPECT_NEAR(g.height, 2000 * 1280 / 3000, 1);
        EXPECT_GE(g.x, 0);
        EXPECT_LE(g.x + g.width, 1280);
        large.quit();
    }
}

TEST(WindowManners, AWindowIsPlacedOnADisplayThatShowsItAndFittedToIt) {
    using glfwbackend::ScreenRect;
    const std::vector<ScreenRect> two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        ScreenRect wanted;
        bool hasPlace;
        ScreenRect rect;
        bool positioned;
    };
    for (const Case& c : std::vector<Case>{
             {"kept where it was", {100, 80, 540, 960}, true, {100, 80, 540, 960}, true},
             {"on the second display", {2000, 30, 540, 960}, true, {2000, 30, 540, 960}, true},
             {"astride both: onto the one showing more",
              {1700, 0, 540, 960},
              true,
              {1920, 0, 540, 960},
              true},
             {"hanging off the bottom: moved up", {100, 500, 540, 960}, true, {100, 90, 540, 960}, true},
             {"only its bottom on screen: centred", {100, -940, 540, 960}, true, {690, 45, 540, 960}, true},
             {"off every display: centred on the primary",
              {5000, 3000, 540, 960},
              true,
              {690, 45, 540, 960},
              true},
             {"too tall for the second: fitted there",
              {2000, 0, 600, 2048},
              true,
              {2000, 0, 300, 1024},
              true},
             {"too large, no place: fitted and centred", {0, 0, 3840, 2100}, false, {0, 0, 1920, 1050}, true},
             {"no place: the system's choice", {0, 0, 540, 960}, false, {0, 0, 540, 960}, false},
         }) {
        const glfwbackend::WindowPlacement p = glfwbackend::placeWindow(c.wanted, c.hasPlace, two);
        EXPECT_EQ(p.rect, c.rect) << c.what << ": " << p.rect.x << "," << p.rect.y << " " << p.rect.width
                                  << "x" << p.rect.height;
        EXPECT_EQ(p.positioned, c.positioned) << c.what;
    }
}

TEST(Gamepad, EachButtonActsOnceWhenItGoesDownHoweverLongItIsHeld) {
    using glfwbackend::PadButtons;
    struct Case {
        PadButtons before, now, pressed;
    };
    const PadButtons none, up{true}, upAndA{true, false, false, false, true},
        a{false, false, false, false, true};
    const PadButtons start{false, false, false, false, false, true};
    for (const Case& c : std::vector<Case>{{none, up, up},
                                           {up, up, none},
                                           {up, upAndA, a},
                                           {upAndA, none, none},
                                           {none, start, start},
                                           {start, start, none}})
        EXPECT_EQ(glfwbackend::pressedSince(c.before, c.now), c.pressed);
}

}  // namespace
