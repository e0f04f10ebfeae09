// A fork server for the whole-game fuzz targets: a process, forked from the fuzzer before the
// fuzzer sets itself up, that starts the game once and then runs every input in a fork()ed child
// of that ready state, handing the child's coverage back to the fuzzer. How it works and what it
// costs: fuzz/README.md ("Fork mode").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fuzz {

struct ChildOutcome {
    enum Kind { Clean, Failed, Hung } kind = Clean;
    std::string what;  // why it was not clean, for the report
};

// Starts a server: `ready` runs once in it (the costly set-up its inputs share), `run` in a fresh
// child of it for each input. Call before the fuzzer has grown (from LLVMFuzzerInitialize):
// whatever memory this process holds then, every fork copies. Returns the server's number (a
// process may run a few, each with a ready state of its own), or -1 with the reason when it
// cannot start.
int startForkServer(std::function<void()> ready, std::function<void(const uint8_t*, size_t)> run,
                    std::string* error);

// Runs one input in a child of the server and, when the child ran it to its end, leaves the
// child's coverage counters in this process's counters. A child that dies (a sanitizer report, a
// signal, any exit of its own) is Failed; one still running after `timeoutSeconds` is Hung (it and
// the server end with this process). Inputs larger than the server's buffer are Failed too.
ChildOutcome runInForkServer(int server, const uint8_t* data, size_t size, int timeoutSeconds);

// The largest input the server takes.
constexpr size_t kForkServerMaxInput = size_t{1} << 20;

}  // namespace fuzz
