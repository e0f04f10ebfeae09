// The simulator's command line: `farmhop sim [OPTIONS] [SCRIPT]` (and the same options for
// `farmhop play`). Parsing never exits or prints; it returns what was wrong.
#pragma once

#include "platform/clock/Clock.h"

#include <optional>
#include <string>
#include <vector>

namespace frontend {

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
    bool bot = false;
    int runs = 1;
    bool quiet = false;
    std::string script = "-";         // a file, or "-" for standard input
    std::string scene;                // empty: assets/scenes/game.json
    std::string country;              // desktop host: overrides the locale's
    bool doubleReward = false;        // desktop host: a double-reward period at start
    float doubleRewardSeconds = 0.f;  // ... ending after this much game time (0: never)
    bool rewardedVideo = false;       // desktop host: a rewarded video is ready
    int maxLives = 5;                 // desktop host: the lives maximum it announces
    int refillPeriod = 180;           // desktop host: seconds per refilled life
};

const char* simUsage();

// Reads the options after the subcommand; returns an error text, empty on success.
std::string parseSimOptions(const std::vector<std::string>& args, SimOptions& out);

}  // namespace frontend
