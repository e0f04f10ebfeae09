// The fuzz targets: one function per outside input the game reads, each taking arbitrary bytes.
// libFuzzer drives them in the fuzz build (fuzz/libfuzzer_main.cpp); the normal test suite feeds
// them every kept input (fuzz/corpus, fuzz/regressions) so a fixed fault stays fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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

}  // namespace fuzz
