// The simulator's command line: `farmhop sim [OPTIONS] [SCRIPT]` (and the same options for
// `farmhop play`). Parsing never exits or prints; it returns what was wrong.
#pragma once

#include "platform/clock/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class SceneFileCache;
}

namespace frontend {

// Frame times the simulator takes, seconds: from 10,000 frames a second (a shorter frame only
// makes a run take longer) to an hour (scripts skip time with long frames).
constexpr double kMinFrameTime = 1e-4;
constexpr double kMaxFrameTime = 3600;
// Whether a frame time is in that range once it is the float the simulator runs with (0.0001 is
// a hair below 1e-4 as a float, and must still be taken).
inline bool frameTimeInRange(double seconds) {
    const float f = static_cast<float>(seconds);
    return f >= static_cast<float>(kMinFrameTime) && f <= static_cast<float>(kMaxFrameTime);
}

// Jvm: the Java reference host in an embedded virtual machine; the front end installs its backend.
enum class HostMode { Script, Desktop, Standalone, Jvm };

struct SimOptions {
    uint64_t seed = 1;
    HostMode host = HostMode::Desktop;
    std::string settingsPath;                      // empty: a fresh in-memory store
    std::optional<platform::LocalDateTime> clock;  // empty: the real local time
    float dt = 1.f / 60.f;
    int screenWidth = 1080;
    int screenHeight = 1920;
    float safeArea[4] = {0.f, 0.f, 0.f, 0.f};  // pixels from the left, top, right and bottom edge
    bool bot = false;
    int runs = 1;
    bool quiet = false;
    std::string script = "-";         // a file, or "-" for standard input
    bool scriptGiven = false;         // a script was named on the command line
    std::string scene;                // empty: assets/scenes/game.json
    std::string country;              // desktop host: overrides the locale's
    bool doubleReward = false;        // desktop host: a double-reward period at start
    float doubleRewardSeconds = 0.f;  // ... ending after this much game time (0: never)
    bool rewardedVideo = false;       // desktop host: a rewarded video is ready
    int maxLives = 5;                 // desktop host: the lives maximum it announces
    int refillPeriod = 180;           // desktop host: seconds per refilled life
    std::string record;               // write the run as a replayable script to this file
    std::string wav;                  // render the run's sound offline into this wave file
    bool help = false;                // --help: print the usage and do nothing else
    bool realClock = false;           // the system's local clock, not one that follows game time (the window)
    // --setting KEY=N: values the settings store holds before the game starts (on top of the
    // --settings file's); how a recording names the store its run started from.
    std::vector<std::pair<std::string, int32_t>> startSettings;
    // Not a command-line option: scene files read through this cache (the caller's, which must
    // outlive the simulator), so that games started one after another in a process read and
    // parse them once. nullptr: each game reads its files.
    platform::SceneFileCache* sceneFiles = nullptr;
};

// The longest frame the autopilot plays with (seconds): at longer frames a runner crosses a
// cell between two looks. And the most runs one command plays.
constexpr double kMaxBotFrameTime = 0.1;
constexpr int kMaxRuns = 10000;

// The option lines of the usage texts.
const char* simUsage();

// Reads the options after the subcommand; returns an error text, empty on success. Options
// already set in `out` stay unless an argument changes them.
std::string parseSimOptions(const std::vector<std::string>& args, SimOptions& out);

// What is odd about options that still make a run: a --country that is no country code (the
// host announces it anyway, and the game shows English). Empty when nothing is.
std::string countryWarning(const SimOptions& options);

// Whether the options can make a run that finishes: the autopilot needs a host that answers,
// lives to play with, and frames short enough to see the runners; it plays no script. Returns
// an error text naming the limit, empty when fine.
std::string checkSimOptions(const SimOptions& options);

// One --setting word, KEY=N, and back. The key is written with %XX for the bytes that would
// split or end the word ('%', '=', '#', blanks and control bytes), so any key survives a `#!sim` line.
std::string settingWord(const std::string& key, int32_t value);
bool parseSettingWord(const std::string& word, std::string& key, int32_t& value);

// The options of a script's first line when it reads `#!sim OPTIONS...` (nullopt when the line
// is no such line).
std::optional<std::vector<std::string>> scriptOptionLine(const std::string& firstLine);

}  // namespace frontend
