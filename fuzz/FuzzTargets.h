// The fuzz targets: one function per outside input the game reads, each taking arbitrary bytes.
// libFuzzer drives them in the fuzz build (fuzz/libfuzzer_main.cpp); the normal test suite feeds
// them every kept input (fuzz/corpus, fuzz/regressions) so a fixed fault stays fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace frontend {
class Simulator;
}

namespace fuzz {

struct Target {
    std::string_view name;
    // Returns 0, as libFuzzer asks; a fault shows as a crash or a sanitizer report.
    int (*run)(const uint8_t* data, size_t size);
    std::string_view what;  // one line for `farmhop fuzz --list`
};

std::span<const Target> targets();
const Target* findTarget(std::string_view name);

// Once per process: game kinds registered, the log silenced (a fuzzer would drown in lines).
void prepareProcess();

// For a whole-game target (host_messages, sim_script): starts a fork server whose game every
// later input of that target runs on, in a child process (fuzz/ForkServer.h). False, with why,
// for another target or when the server cannot start; inputs then start a game of their own.
bool startGameForkServer(std::string_view target, std::string* error);

// For a whole-game target: the game an input ran on, in this process, from the state the input
// starts from, so that a test can see where the input took the game (nullptr for another target
// or when the game does not start). The game prints to `out`.
std::unique_ptr<frontend::Simulator> playGameInput(std::string_view target, const uint8_t* data, size_t size,
                                                   std::ostream& out);

}  // namespace fuzz
