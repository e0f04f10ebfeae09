// The shipped game in a simulator, started the way the game loads it: the options most tests
// share (a fixed wall clock, so that lives, refills and dates read the same on every run), and a
// simulator that owns its output and has loaded the scene.
#pragma once

#include "frontend/Simulator.h"

#include <sstream>
#include <string>

namespace testing_support {

// The wall clock of every test game unless a test needs another: noon, 31 January 2026.
inline constexpr platform::LocalDateTime kTestClock{2026, 1, 31, 12, 0, 0, 0};

// Options of a seeded game on that clock, printing only dumps, results and errors.
inline frontend::SimOptions shippedOptions(uint64_t seed = 1,
                                           frontend::HostMode host = frontend::HostMode::Desktop) {
    frontend::SimOptions o;
    o.seed = seed;
    o.host = host;
    o.quiet = true;
    o.clock = kTestClock;
    return o;
}

// A simulator of the shipped scene, started. Check started (with error) before playing.
struct ShippedGame {
    std::ostringstream out;  // what the simulator prints; made before the simulator that writes it
    frontend::Simulator sim;
    std::string error;
    bool started;

    explicit ShippedGame(const frontend::SimOptions& options = shippedOptions())
        : sim(options, out), started(sim.start(&error)) {}
    platform::Scene& scene() { return sim.scene(); }
};

}  // namespace testing_support
