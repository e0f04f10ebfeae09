// Fuzz targets that run the whole game: host messages between frames, and simulator scripts.
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "fuzz/FuzzTargets.h"

#include <FuzzedDataProvider.h>

#include <array>
#include <sstream>
#include <string>

namespace fuzz {

namespace {

// The messages the host sends, and a few it doesn't, so most inputs reach the receiver's code.
constexpr std::array<const char*, 18> kMethods{"setEntries",
                                               "updateEntryUI",
                                               "setCountry",
                                               "setDoubleReward",
                                               "clearDoubleReward",
                                               "setRewardedVideo",
                                               "clearRewardedVideo",
                                               "setMaxHp",
                                               "setRefillPeriod",
                                               "hpNumSync",
                                               "hpTimeSync",
                                               "gamePause",
                                               "gameResume",
                                               "lifeRecover",
                                               "onRewardedVideoCompleted",
                                               "",
                                               "Update",
                                               "destroy"};

// Presses that move the game along between messages.
constexpr std::array<const char*, 7> kButtons{"CheckLifeButton", "TitleButton", "ClaimButton", "RetryButton",
                                              "DialogClose0",    "VideoButton", "DialogClose1"};

frontend::SimOptions quietOptions(uint64_t seed) {
    frontend::SimOptions o;
    o.seed = seed;
    o.quiet = true;
    o.host = frontend::HostMode::Script;
    o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0};
    return o;
}

// Stops a script that would run longer than the budget; thrown from the frame hook.
struct FrameBudgetSpent {};

}  // namespace

int hostMessages(const uint8_t* data, size_t size) {
    prepareProcess();
    FuzzedDataProvider in(data, size);
    std::ostringstream out;
    frontend::Simulator sim(quietOptions(in.ConsumeIntegralInRange<uint64_t>(1, 1000)), out);
    if (!sim.start()) return 0;
    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0: {
                std::string method = in.ConsumeRandomLengthString(40);
                sim.hostMessage(method, in.ConsumeRandomLengthString(64));
                break;
            }
            case 1:
                sim.press(kButtons[in.ConsumeIntegralInRange<size_t>(0, kButtons.size() - 1)]);
                break;
            default: {
                const char* method = kMethods[in.ConsumeIntegralInRange<size_t>(0, kMethods.size() - 1)];
                sim.hostMessage(method, in.ConsumeRandomLengthString(64));
                break;
            }
        }
        sim.runFrames(in.ConsumeIntegralInRange(0, 30));
    }
    return 0;
}

int simScript(const uint8_t* data, size_t size) {
    prepareProcess();
    constexpr int kFrameBudget = 2000;
    constexpr int kMaxLines = 200;
    std::ostringstream out;
    frontend::Simulator sim(quietOptions(1), out);
    if (!sim.start()) return 0;
    int frames = 0;
    sim.setFrameHooks(
        [&] {
            if (++frames > kFrameBudget) throw FrameBudgetSpent{};
        },
        [](double) {});
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    try {
        for (int n = 1; n <= kMaxLines && std::getline(script, line); ++n)
            if (!sim.runLine(line, n)) break;
    } catch (const FrameBudgetSpent&) {
    }
    return 0;
}

}  // namespace fuzz
