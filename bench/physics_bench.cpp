// Cost of the physics world's queries as the number of colliders grows. The colliders stand in
// rows like the game's trees and runners, so more colliders means more ground, not a denser cell:
// a query near the player should cost the same however much ground lies elsewhere.
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "support/AllocCounter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Colliders on cells of rows 1.5 units apart, nine cells wide (z = -4 .. 4), like a run's band.
struct Field {
    Scene scene;
    PhysicsWorld& world = scene.service<PhysicsWorld>();
    std::vector<Transform*> movers;

    Field(int colliders, int moving) {
        for (int i = 0; i < colliders; ++i) {
            Object& o = scene.createObject(fmt::format("c{}", i));
            float x = 1.f + (i / 9) * 1.5f;
            float z = float(i % 9) - 4.f;
            o.transform().setLocalPosition({x, 0, z});
            auto& c = o.addComponent<BoxCollider>();
            c.setSize(Vec3(0.8f));
            c.isTrigger = i < moving;
            if (i < moving) movers.push_back(&o.transform());
        }
        Object& player = scene.createObject("player");
        player.addComponent<BoxCollider>().setSize(Vec3(0.9f));
        player.addComponent<Rigidbody>();
        world.syncTransforms();
    }
};

void BM_RaycastOneUnit(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)), 0);
    RaycastHit hit;
    int hits = 0;
    bench_support::AllocScope allocs;
    for (auto _ : state) {
        // From the player's cell toward the first row: the shape of every hop's probe.
        hits += f.world.raycast({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 1.f, hit);
        hits += f.world.raycast({1.f, 0.f, 0.5f}, {0.f, 0.f, 1.f}, 1.f, hit);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["allocs"] = benchmark::Counter(double(allocs.count()), benchmark::Counter::kAvgIterations);
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RaycastOneUnit)->Arg(20)->Arg(2000);

// One frame's contact work: move the movers through their transforms, then a contact step that
// refreshes the moved boxes, re-lists the movers that changed cells and pairs the one body.
// Arguments: colliders, of which the first (nearest) ones move every step. 100/20 against
// 1000/200 grows everything tenfold; 300/200 against 1000/200 and 100/20 against 1000/20 add
// only still, far-away boxes, which should cost nothing.
void BM_ContactStep(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    float phase = 0.f;
    for (int i = 0; i < 100; ++i) f.world.stepContacts();  // warm-up: cells and lists at full size
    bench_support::AllocScope allocs;
    for (auto _ : state) {
        phase += 0.05f;
        if (phase > 3.f) phase -= 6.f;
        for (size_t i = 0; i < f.movers.size(); ++i) {
            Vec3 p = f.movers[i]->localPosition();
            p.z = float(i % 9) - 4.f + phase;
            f.movers[i]->setLocalPosition(p);
        }
        f.world.stepContacts();
    }
    state.counters["allocs"] = benchmark::Counter(double(allocs.count()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ContactStep)->Args({100, 20})->Args({1000, 20})->Args({300, 200})->Args({1000, 200});

// A run that never ends: the player and a band of runners go forward over ground no collider has
// covered before, the runners crossing lanes as they go, with the hop probes of every frame, and
// the field of still colliders left behind. After the warm-up every step lists colliders in cells
// never used before; `allocs` counts the heap allocations of those steps (0 when the cell table
// reuses what it holds). Argument: still colliders behind the start.
void BM_WalkOverNewGround(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)), 0);
    std::vector<Transform*> runners;
    for (int i = 0; i < 60; ++i) {
        Object& o = f.scene.createObject(fmt::format("runner{}", i));
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(Vec3(0.9f));
        c.isTrigger = true;
        runners.push_back(&o.transform());
    }
    Transform& player = f.scene.findByName("player")->transform();
    RaycastHit hit;
    float x = -1000.f;  // ahead of nothing, going the other way from the field
    int step = 0;
    auto advance = [&] {
        x -= 0.25f;
        ++step;
        player.setLocalPosition({x, 0, 0});
        for (size_t i = 0; i < runners.size(); ++i)
            runners[i]->setLocalPosition({x - 2.f - float(i / 9) * 1.5f, 0,
                                          float(i % 9) - 4.f + 3.f * std::sin(0.05f * float(step + int(i)))});
        f.world.stepContacts();
        f.world.raycast({x, 0.f, 0.f}, {-1.f, 0.f, 0.f}, 1.f, hit);
        f.world.raycast({x, 5.f, 0.f}, {0.f, -1.f, 0.f}, 10.f, hit);
        benchmark::DoNotOptimize(hit);
    };
    for (int i = 0; i < 2000; ++i) advance();  // warm-up: the most listings at a time
    bench_support::AllocScope allocs;
    for (auto _ : state) advance();
    state.counters["allocs"] = benchmark::Counter(double(allocs.count()), benchmark::Counter::kAvgIterations);
    state.counters["listings"] = double(f.world.listingCount());
}
BENCHMARK(BM_WalkOverNewGround)->Arg(20)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
