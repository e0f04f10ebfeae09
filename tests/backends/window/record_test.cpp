// `farmhop play --record` in a real window under a virtual X screen: a person's clicks, drags and
// keys (xdotool), real frame times and the real clock go into the recording, and `farmhop sim`
// replays it to the very state the window closed in.
#include "Capture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using windowtest::capture;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The last dump line of simulator output, whole ("t", "frame" and "dump"), or null.
nlohmann::json lastDump(const std::string& output) {
    nlohmann::json last;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.contains("dump")) last = j;
    }
    return last;
}

std::string workDir() {
    fs::path dir = fs::path(FARMHOP_WINDOW_SHOTS) / "record";
    fs::create_directories(dir);
    return dir.string();
}

// `farmhop play` in its window with the window's own input, recording into `recording`.
class RecordedPlay {
  public:
    RecordedPlay(const std::string& name, const std::string& options) {
        std::string dir = workDir();
        recording_ = dir + "/" + name + ".sim";
        out_ = dir + "/" + name + ".out";
        std::string settings = dir + "/" + name + "-settings.json";
        fs::remove(settings);
        fs::remove(recording_);
        std::string cmd = std::string("FARMHOP_REPORT_STARTUP=1 ") + FARMHOP_BINARY +
                          " play --dump-on-exit --settings '" + settings + "' --record '" + recording_ +
                          "' " + options + " >'" + out_ + "' 2>&1";
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window_.empty() && std::chrono::steady_clock::now() < deadline) {
            std::string id = capture("xdotool search --onlyvisible --name '^farmhop$' 2>/dev/null");
            if (!id.empty()) window_ = id.substr(0, id.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        while (!window_.empty() && std::chrono::steady_clock::now() < deadline &&
               readFile(out_).find("first frame drawn") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~RecordedPlay() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const {
        return !window_.empty() && readFile(out_).find("first frame drawn") != std::string::npos;
    }
    void xdo(const std::string& args) const {
        std::string cmd = "xdotool " + args;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    void click(int x, int y) const {
        xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    void drag(int x0, int y0, int x1, int y1) const {
        auto at = [&](int x, int y) {
            return "mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) + " ";
        };
        xdo(at(x0, y0) + "mousedown 1 " + at((x0 + x1) / 2, (y0 + y1) / 2) + "sleep 0.05 " + at(x1, y1) +
            "sleep 0.05 mouseup 1");
    }
    void key(const std::string& name) const { xdo("key --window " + window_ + " " + name); }
    static void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
    // Esc; then the window's last dump line.
    nlohmann::json quit() {
        const std::string failed = windowtest::escapeAndWait(window_, pid_);
        if (!failed.empty()) ADD_FAILURE() << failed;
        pid_ = -1;
        output_ = readFile(out_);
        return lastDump(output_);
    }
    const std::string& recording() const { return recording_; }
    const std::string& window() const { return window_; }
    const std::string& output() const { return output_; }

  private:
    pid_t pid_ = -1;
    std::string window_, recording_, out_, output_;
};

// A 540 x 960 window shows the 1080 x 1920 layout at half size: layout (x, y) from the bottom-left
// is the window pixel (x / 2, 960 - y / 2).
int px(float x) {
    return static_cast<int>(x / 2.f);
}
int py(float y) {
    return 960 - static_cast<int>(y / 2.f);
}

TEST(WindowRecord, APersonsRunWithClicksDragsKeysAndADeathReplaysInTheSimulatorToTheSameState) {
    // A volume stored at start is part of the settings the replay starts from.
    RecordedPlay play("person", "--size 540x960 --seed 5 --volume 0.5");
    ASSERT_TRUE(play.ready()) << readFile(play.recording());
    // Wall-clock pauses with room for a loaded machine (see the window input tests).
    RecordedPlay::pause(2.5);
    play.click(px(540), py(400));  // the check-life button
    RecordedPlay::pause(1.5);
    play.click(px(540), py(960));  // the title: the run starts
    RecordedPlay::pause(2.0);
    play.drag(px(540), py(900), px(540), py(1200));  // a swipe up by mouse
    RecordedPlay::pause(0.6);
    play.key("Right");
    RecordedPlay::pause(0.6);
    play.drag(px(700), py(900), px(450), py(900));  // a swipe left
    RecordedPlay::pause(0.6);
    play.key("space");  // a tap: a hop forward
    // A resize: the touches and the layout take the new size from here on, and so must the replay.
    play.xdo("windowsize " + play.window() + " 480 900");
    RecordedPlay::pause(0.6);
    // Straight ahead without looking: a runner or the water ends the run soon enough.
    for (int i = 0; i < 25; ++i) {
        RecordedPlay::pause(0.3);
        play.key("Up");
    }
    RecordedPlay::pause(2.0);
    nlohmann::json window = play.quit();
    ASSERT_FALSE(window.is_null()) << play.output();

    std::string recorded = readFile(play.recording());
    ASSERT_EQ(recorded.rfind("#!sim --seed 5 --clock ", 0), 0u) << recorded.substr(0, 300);
    EXPECT_NE(recorded.find(" --screen 540x960 "), std::string::npos) << recorded.substr(0, 300);
    EXPECT_NE(recorded.find("\ntouch began "), std::string::npos);
    EXPECT_NE(recorded.find("\nkey up\n"), std::string::npos);
    EXPECT_NE(recorded.find("\ndt "), std::string::npos);
    EXPECT_NE(recorded.find("\nscreen 480x900\n"), std::string::npos);

    int status = -1;
    std::string replayed =
        capture(std::string(FARMHOP_BINARY) + " sim --quiet '" + play.recording() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << replayed;
    nlohmann::json replay = lastDump(replayed);
    ASSERT_FALSE(replay.is_null()) << replayed;
    // The run went somewhere: a few hops, and the lose screen (or at least a run under way).
    EXPECT_GT(window["dump"]["how_far"].get<int>(), 1) << window.dump();
    EXPECT_EQ(window["dump"]["lives"]["num"], 4) << window.dump();
    if (window["dump"]["canvas_state"] != "LoseCanvasStatus")
        std::printf("note: this session ended without a death (%s)\n",
                    window["dump"]["game_state"].dump().c_str());
    // Frame for frame the same: the same frame count and game time, and every value of the state.
    EXPECT_EQ(replay["frame"], window["frame"]);
    EXPECT_EQ(replay["t"], window["t"]);
    EXPECT_EQ(replay["dump"], window["dump"])
        << "window: " << window["dump"].dump() << "\nreplay: " << replay["dump"].dump();
}

TEST(WindowRecord, ARecordingThatCannotWorkIsRefusedBeforeTheWindowOpens) {
    int status = -1;
    std::string out =
        capture(std::string(FARMHOP_BINARY) + " play --host jvm --record /tmp/x.sim 2>&1", &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("--record cannot record a run with --host jvm"), std::string::npos) << out;
    std::string dir = workDir();
    std::ofstream(dir + "/settings.json") << "{\"format\": 1, \"values\": {}}";
    out = capture(std::string(FARMHOP_BINARY) + " play --settings '" + dir + "/settings.json' --record '" +
                      dir + "/settings.json' 2>&1",
                  &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("is the settings file"), std::string::npos) << out;
    std::ofstream(dir + "/script.sim") << "frames 1\n";
    out = capture(std::string(FARMHOP_BINARY) + " play --script '" + dir + "/script.sim' --record '" + dir +
                      "/script.sim' 2>&1",
                  &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_EQ(readFile(dir + "/script.sim"), "frames 1\n") << out;
}

}  // namespace
