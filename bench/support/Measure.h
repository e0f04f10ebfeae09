// Helpers shared by the benchmarks for the common measured loop and its allocation counter.
#pragma once

#include "platform/core/Scene.h"
#include "support/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench_support {

// Reports `allocs`, counted over the whole measured loop, as an average per iteration.
inline void reportAllocs(benchmark::State& state, uint64_t allocs, const char* name = "allocs_per_frame") {
    state.counters[name] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}

// One unmeasured frame (first-active steps, warm lists), then one scene frame per iteration;
// returns the heap allocations made in the measured frames.
inline uint64_t measureFrames(benchmark::State& state, platform::Scene& scene, float dt) {
    scene.frame(dt);
    uint64_t allocs = 0;
    for (auto _ : state) {
        AllocScope scope;
        scene.frame(dt);
        allocs += scope.count();
    }
    return allocs;
}

}  // namespace bench_support
