// Fuzz targets that run the whole game: host messages between frames, and simulator scripts.
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "fuzz/ForkServer.h"
#include "fuzz/FuzzTargets.h"
#include "platform/core/Context.h"
#include "platform/math/Random.h"
#include "platform/scene/SceneFileCache.h"

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace fuzz {

namespace {

// The messages the host sends, and names it must not reach: other operations of the receiver's
// object, and names of nothing.
constexpr std::array<const char*, 23> kMethods{"setEntries",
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
                                               "GiveBigCoin",
                                               "refillOneHp",
                                               "useOneLife",
                                               "ClaimReward",
                                               "ShowRewardCover",
                                               "",
                                               "Update",
                                               "destroy"};

// Presses that move the game along between messages.
constexpr std::array<const char*, 7> kButtons{"CheckLifeButton", "TitleButton", "ClaimButton", "RetryButton",
                                              "DialogClose0",    "VideoButton", "DialogClose1"};

constexpr std::array<const char*, 4> kDirections{"up", "down", "left", "right"};
constexpr std::array<const char*, 8> kKeys{"up", "down", "left", "right", "space", "enter", "m", "w"};
constexpr std::array<platform::TouchPhase, 5> kPhases{
    platform::TouchPhase::Began, platform::TouchPhase::Moved, platform::TouchPhase::Stationary,
    platform::TouchPhase::Ended, platform::TouchPhase::Cancelled};

// An input read front to back: single bytes, and texts as a length byte followed by that many
// bytes. Past the end every byte reads 0 and every text is empty. Plain enough that seeds can be
// written by hand (fuzz/make-host-seeds.py).
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <class List>
    auto pick(const List& list) {
        return list[byte() % list.size()];
    }
    std::string text(size_t most) {
        const size_t n = std::min({size_t{byte()}, most, size_ - std::min(at_, size_)});
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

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

// The input's first two bytes: the seed of the run, and (one input in eight) whether it acts
// before the first frame.
struct HostMessagesHead {
    uint64_t seed;
    Start start;
};

HostMessagesHead hostMessagesHead(Bytes& in) {
    const uint64_t seed = 1 + in.byte();
    const Start start = in.byte() % 8 == 0 ? BeforeFirstFrame : AfterFirstFrame;
    return {seed, start};
}

Start hostMessagesStart(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    return hostMessagesHead(in).start;
}

// Each step is one byte, its low four bits what happens and its high four bits the frames that
// run after it: a host message (a name the host sends, one it must not reach, or any bytes), a
// button press, a swipe, a tap, a raw touch of up to three fingers, a key, a longer pause, or the
// wall clock moved on (lives refill). Twenty seconds of game time in all: enough to start a run,
// hop, meet a chest or a runner, die and start again; frames are most of what an input costs.
void hostMessagesRun(frontend::Simulator& sim, const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const HostMessagesHead head = hostMessagesHead(in);
    { sim.scene().random().reseed(head.seed); }
    constexpr int kStepLimit = 256;
    constexpr uint64_t kFrameLimit = 1200;
    const uint64_t firstFrame = sim.scene().frameCount();
    const platform::Vec2 screen(static_cast<float>(sim.options().screenWidth),
                                static_cast<float>(sim.options().screenHeight));
    auto point = [&] {
        const float x = static_cast<float>(in.byte()) / 255.f, y = static_cast<float>(in.byte()) / 255.f;
        return platform::Vec2(x * screen.x, y * screen.y);
    };
    for (int step = 0; step < kStepLimit && !in.done(); ++step) {
        if (sim.scene().frameCount() - firstFrame >= kFrameLimit) break;
        const uint8_t op = in.byte();
        int pause = op >> 4;
        switch (op & 15) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const char* method = in.pick(kMethods);
                sim.hostMessage(method, in.text(64));
                break;
            }
            case 4: {
                std::string method = in.text(40);
                sim.hostMessage(method, in.text(64));
                break;
            }
            case 5:
            case 6:
                sim.press(in.pick(kButtons));
                break;
            case 7:
            case 8:
                sim.swipe(in.pick(kDirections));
                break;
            case 9:
                sim.tap(point());
                break;
            case 10:
            case 11: {
                const platform::TouchPhase phase = in.pick(kPhases);
                const platform::Vec2 at = point();
                sim.touch(phase, at, in.byte() % 3);
                break;
            }
            case 12:
                sim.keys({in.pick(kKeys)});
                break;
            case 13:
                pause += 1 + in.byte();
                break;
            case 14:
                sim.advanceClock(4.0 * in.byte());
                break;
            default:
                sim.hostMessage(in.pick(kMethods), std::to_string(static_cast<int>(in.byte()) - 8));
                break;
        }
        const uint64_t used = sim.scene().frameCount() - firstFrame;
        if (used < kFrameLimit)
            sim.runFrames(std::min<int64_t>(pause, static_cast<int64_t>(kFrameLimit - used)));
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
    // Twenty seconds of game time: enough for a run to start, hop, open a chest, end and start
    // again. A command asking for more is a script error, which ends the script as it would in
    // farmhop sim.
    constexpr int64_t kFrameBudget = 1200;
    constexpr int kMaxLines = 400;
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

namespace {
const GameTarget* gameTarget(std::string_view target) {
    return target == "host_messages" ? &kHostMessages : target == "sim_script" ? &kSimScript : nullptr;
}
}  // namespace

std::unique_ptr<frontend::Simulator> playGameInput(std::string_view target, const uint8_t* data, size_t size,
                                                   std::ostream& out) {
    const GameTarget* game = gameTarget(target);
    if (!game) return nullptr;
    prepareProcess();
    std::unique_ptr<frontend::Simulator> sim(startGame(game->start(data, size), out));
    if (sim) game->run(*sim, data, size);
    return sim;
}

bool startGameForkServer(std::string_view target, std::string* error) {
    const GameTarget* game = gameTarget(target);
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
