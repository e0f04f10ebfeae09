// Fuzz targets that run the whole game: host messages between frames, and simulator scripts.
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "fuzz/ForkServer.h"
#include "fuzz/FuzzTargets.h"
#include "platform/core/Context.h"
#include "platform/math/Random.h"
#include "platform/scene/SceneFileCache.h"

#include <FuzzedDataProvider.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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

// The game every input starts from: one seed (an input may pick another once the game has
// started), a fixed clock, no host but the input. Its scene files are read and parsed once per
// process.
frontend::SimOptions quietOptions() {
    static platform::SceneFileCache* sceneFiles = new platform::SceneFileCache;  // outlives every game
    frontend::SimOptions o;
    o.sceneFiles = sceneFiles;
    o.seed = 1;
    o.quiet = true;
    o.host = frontend::HostMode::Script;
    o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0};
    return o;
}

// An input that runs longer than this in the fork server is a hang (the fuzzer's own -timeout,
// shorter in farmhop fuzz, normally reports it first).
constexpr int kChildTimeoutSeconds = 30;

// The two states an input can start from: the game as it has just started (scene loaded, not a
// frame run), or after its first frame (every component started, the title screen up). Most
// inputs start from the second, which the fork server holds ready; the first frame builds the
// world, which costs more than the rest of a typical input.
enum Start { BeforeFirstFrame, AfterFirstFrame };

struct GameTarget {
    // Which state the input starts from, read from the input alone.
    Start (*start)(const uint8_t* data, size_t size);
    void (*run)(frontend::Simulator& sim, const uint8_t* data, size_t size);
};

// --- host messages --------------------------------------------------------------------------

// The input's first two values: the seed of the run, and (one input in eight) whether it acts
// before the first frame.
struct HostMessagesHead {
    uint64_t seed;
    Start start;
};

HostMessagesHead hostMessagesHead(FuzzedDataProvider& in) {
    uint64_t seed = in.ConsumeIntegralInRange<uint64_t>(1, 1000);
    Start start = in.ConsumeIntegralInRange(0, 7) == 0 ? BeforeFirstFrame : AfterFirstFrame;
    return {seed, start};
}

Start hostMessagesStart(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    return hostMessagesHead(in).start;
}

void hostMessagesRun(frontend::Simulator& sim, const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const HostMessagesHead head = hostMessagesHead(in);
    {
        platform::Context::Use use(sim.scene());
        platform::random().reseed(head.seed);
    }
    // A handful of frames between steps lets messages and presses interleave with the game's
    // own work; the rarer longer pause lets a dialog's animation finish. Five seconds of game
    // time in all: frames are most of what an input costs.
    constexpr int kStepLimit = 64;
    constexpr int kFrameLimit = 300;
    int frames = 0;
    for (int step = 0; step < kStepLimit && in.remaining_bytes() > 0 && frames < kFrameLimit; ++step) {
        int pause = in.ConsumeIntegralInRange(0, 3);
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0: {
                std::string method = in.ConsumeRandomLengthString(40);
                sim.hostMessage(method, in.ConsumeRandomLengthString(64));
                break;
            }
            case 1:
                sim.press(kButtons[in.ConsumeIntegralInRange<size_t>(0, kButtons.size() - 1)]);
                break;
            case 2:
                pause = 20;
                break;
            default: {
                const char* method = kMethods[in.ConsumeIntegralInRange<size_t>(0, kMethods.size() - 1)];
                sim.hostMessage(method, in.ConsumeRandomLengthString(64));
                break;
            }
        }
        sim.runFrames(pause);
        frames += pause;
    }
}

// --- simulator scripts ----------------------------------------------------------------------

// A script whose first command runs frames starts after the first frame (its own frames follow);
// one whose first command acts at once (host, press, call, touch, clock, dt, dump, a bad line)
// starts before it.
Start simScriptStart(const uint8_t* data, size_t size) {
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string first;
        if (!(words >> first)) continue;
        for (const char* runsFrames : {"frames", "wait", "stroke", "swipe", "tap", "cancel", "key"})
            if (first == runsFrames) return AfterFirstFrame;
        return BeforeFirstFrame;
    }
    return AfterFirstFrame;
}

void simScriptRun(frontend::Simulator& sim, const uint8_t* data, size_t size) {
    // Five seconds of game time: enough for a run to start, hop and end. A command asking for
    // more is a script error, which ends the script as it would in farmhop sim.
    constexpr int64_t kFrameBudget = 300;
    constexpr int kMaxLines = 200;
    sim.setFrameBudget(kFrameBudget);
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    for (int n = 1; n <= kMaxLines && std::getline(script, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!sim.runLine(line, n)) break;
    }
}

constexpr GameTarget kHostMessages{hostMessagesStart, hostMessagesRun};
constexpr GameTarget kSimScript{simScriptStart, simScriptRun};

// --- running an input -----------------------------------------------------------------------

// The fork servers of this process's target, one per start state (-1: none).
int servers[2] = {-1, -1};
// The game a fork server holds ready; never destroyed, children are made from it until the end.
frontend::Simulator* readyGame = nullptr;

frontend::Simulator* startGame(Start start, std::ostream& out) {
    auto* sim = new frontend::Simulator(quietOptions(), out);
    std::string error;
    if (!sim->start(&error)) {
        std::fprintf(stderr, "farmhop fuzz: the game does not start: %s\n", error.c_str());
        delete sim;
        return nullptr;
    }
    if (start == AfterFirstFrame) sim->runFrames(1);
    return sim;
}

// Runs the input on the game at the start state it asks for: in a child of that state's fork
// server when there is one, else on a game started for it in this process. Either way the input
// sees the same state.
void runGameInput(const GameTarget& target, const uint8_t* data, size_t size) {
    const Start start = target.start(data, size);
    if (servers[start] >= 0 && size <= kForkServerMaxInput) {
        ChildOutcome end = runInForkServer(servers[start], data, size, kChildTimeoutSeconds);
        if (end.kind == ChildOutcome::Clean) return;
        // The fuzzer keeps the input that ends the process this way; the child's own report (a
        // sanitizer's, say) is above this line.
        std::fprintf(stderr, "farmhop fuzz: the child running the input %s\n", end.what.c_str());
        std::abort();
    }
    std::ostringstream out;
    std::unique_ptr<frontend::Simulator> sim(startGame(start, out));
    if (sim) target.run(*sim, data, size);
}

}  // namespace

int hostMessages(const uint8_t* data, size_t size) {
    prepareProcess();
    runGameInput(kHostMessages, data, size);
    return 0;
}

int simScript(const uint8_t* data, size_t size) {
    prepareProcess();
    runGameInput(kSimScript, data, size);
    return 0;
}

bool startGameForkServer(std::string_view target, std::string* error) {
    const GameTarget* game = target == "host_messages" ? &kHostMessages
                             : target == "sim_script"  ? &kSimScript
                                                       : nullptr;
    if (!game) {
        if (error) *error = "not a whole-game target";
        return false;
    }
    prepareProcess();
    for (Start start : {BeforeFirstFrame, AfterFirstFrame}) {
        servers[start] = startForkServer(
            [start] {
                readyGame = startGame(start, *new std::ostringstream);
                if (!readyGame) _exit(1);
            },
            [game](const uint8_t* data, size_t size) { game->run(*readyGame, data, size); }, error);
        if (servers[start] < 0) return false;
    }
    return true;
}

}  // namespace fuzz
