// The autopilot: plays the game as a person would, through the simulator's inputs only. It
// presses the check-life button, taps the title, and swipes: forward when the row ahead is clear,
// sideways around trees and water, back out of a lane when a runner comes. It sees the world as a
// player sees the screen (where the runners, trees, water and chests are) and never reads the
// game's own decisions. Each run ends in a `result` line.
#pragma once

#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Object;
}
namespace game {
class GameStatusManager;
}

namespace frontend {

class Simulator;

class Autopilot {
  public:
    struct RunResult {
        int run = 0;
        int rows = 0;
        int coins = 0;
        std::string death = "none";  // "runner", "water" or "none"
        uint64_t frames = 0;
        double seconds = 0;
    };

    // Seconds of game time a run is played with care; then the autopilot hops on regardless of
    // the runners until the run ends, and cuts it off ("none") at kMaxRunSeconds.
    static constexpr double kCarefulSeconds = 60.0;
    static constexpr double kMaxRunSeconds = 150.0;
    // Seconds after launch before the first press.
    static constexpr double kLaunchSettle = 1.0;
    // Longest wait for a refilled life before giving up, seconds of game time.
    static constexpr double kLongestRefillWait = 400.0;

    explicit Autopilot(Simulator& sim);

    // Plays up to `runs` runs, printing each one's result line. Returns the number played: fewer
    // when the lives ran out and the host gave none back in time, or when `more` (asked after
    // each run) says to stop.
    int play(int runs, const std::function<bool()>& more = {});
    // One run, from the check-life view to the end; false when it could not start.
    bool playRun(int k, RunResult& out);
    // Why play() stopped before its runs were played (empty when it played them all).
    const std::string& stopReason() const { return stopReason_; }

  private:
    enum class Move { Forward, Back, Left, Right };
    enum class Cell { Free, Obstacle, Water, Runner };

    bool passLifeGate();
    int livesShown() const;
    bool startRun();
    void step();
    bool runOver() const;
    platform::Object* player() const;
    bool idle(const platform::Object& p) const;
    // What a hop from `from` would meet: the band's edge and trees count as obstacles.
    Cell look(platform::Vec3 from, Move m) const;
    bool cellHasWater(float x, float z) const;
    // Seconds until a runner reaches the cell (x, z), if within `horizon`; kNever otherwise.
    double timeToContact(float x, float z, double horizon) const;
    static constexpr double kNever = 1e9;
    // From a swipe to the landing: four frames of stroke and a tenth of a second of hop.
    static constexpr double kHopLatency = 0.2;
    // How long a newly entered cell must stay clear: the next hop may have to wait that long.
    static constexpr double kDwell = 0.6;
    // The same for a row with a chest: a big one's reward cover, the advert and the claim.
    static constexpr double kChestDwell = 2.6;
    // A runner this close in time makes the autopilot leave its cell.
    static constexpr double kEscapeHorizon = 0.9;
    // Seconds without a new furthest row after which the autopilot looks for a way round: back
    // out of a dead end and along the rows to a gap. Longer than it waits for runners to pass.
    static constexpr double kStuckSeconds = 10.0;
    // How many rows back, and how far ahead, a way round may lead.
    static constexpr int kDetourBack = 6;
    // The first hop of the shortest way from `at` to a row beyond `row_`, over cells a hop can
    // enter (runners pass, so they are no wall), or false when there is none within reach.
    bool detour(platform::Vec3 at, Move& first) const;
    void observeRunners();
    bool chestOpensAt(float x) const;
    void swipe(Move m);
    std::string currentState() const;
    void waitFor(double seconds);

    Simulator& sim_;
    struct Seen {
        float z;
        float vz;
        bool known;
    };
    mutable platform::Ref<game::GameStatusManager> machine_;
    mutable platform::Ref<platform::Object> player_;
    struct SeenRunner {
        const platform::Object* car;
        Seen seen;
    };
    // The runners of the last look, sorted by address for the lookup of the next look; the
    // buffers are kept, so a look allocates nothing once they have grown.
    std::vector<SeenRunner> runners_, seenNow_;
    std::vector<float> chestRows_;                      // x of every chest, as of the last look
    static constexpr double kClaimLookInterval = 0.25;  // seconds between looks for a reward cover
    double lastClaimLook_ = -1;
    bool reckless_ = false;
    int row_ = 0;         // the furthest row of this run so far
    double rowTime_ = 0;  // game time it was reached
    std::string stopReason_;
    double lastLook_ = 0;  // game time of the last look at the runners
    int lastEntries_ = 0;
    long long awarded_ = 0;  // coins the game asked the host to credit
    long long awards_ = 0;
};

}  // namespace frontend
