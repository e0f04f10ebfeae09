// The set of live objects and components of a scene, for telling the frames that make or destroy
// something from the steady ones (which the allocation checks of the benchmarks and tests count).
#pragma once

#include "platform/core/Live.h"
#include "platform/core/Scene.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bench_support {

// Fills `into` (cleared first, its room kept) with the sorted liveness handles of every object of
// `scene` and of each of their components not destroyed. Two of these are equal exactly when
// nothing was made or destroyed in between: no later object or component reuses a handle (a count
// alone misses a frame that makes one and destroys another).
inline void snapshotLive(const platform::Scene& scene, std::vector<uint64_t>& into) {
    into.clear();
    auto key = [](platform::LiveHandle h) { return (uint64_t{h.slot} << 32) | h.generation; };
    scene.forEachObject([&](platform::Object& o) {
        into.push_back(key(o.liveHandle()));
        for (const auto& c : o.components())
            if (!c->destroyed()) into.push_back(key(c->liveHandle()));
    });
    std::sort(into.begin(), into.end());
}

}  // namespace bench_support
