// The world's costs:
//   RunnerSpawn       instantiating a runner from its core template (root with the runner
//                     components, a model child with a trigger box) and destroying it again,
//                     beside PlainCopy, copying a plain struct with as many fields as the copy
//                     sets (object names, tags, layers, flags, transforms and component fields).
//   RunnerSpawnStart  the same with the runner's start step (the model is attached then).
//   WorldFrame/N      one whole engine frame of a world of N chunks of six running lanes with
//                     five runners each crossing them (contacts, named calls, the dispatcher),
//                     with no spawn in the measured frames; N = 5, 50, 500 gives 150, 1,500 and
//                     15,000 runners. Reported per runner (per_runner), so the three sizes show
//                     how the cost scales; beside DispatcherBare, the same engine frame with 150
//                     trivial ToUpdate bindings, per binding.
// Heap allocations made during the measured frames are reported as allocs_per_frame.
#include "game/core/GameAssets.h"
#include "game/core/SharedData.h"
#include "game/core/globalUpdateManager.h"
#include "game/world/CarFactory.h"
#include "game/world/CarMovement.h"
#include "game/world/CarSound.h"
#include "game/world/CarViewSpawner.h"
#include "game/world/DestroyChecker.h"
#include "game/world/EnemyCollision.h"
#include "game/world/EnemyViewCollision.h"
#include "game/world/Map.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "support/AllocCounter.h"
#include "support/Measure.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.f / 60.f;
constexpr int kChunks = 5;
constexpr int kLanesPerChunk = 6;
constexpr int kRunnersPerLane = 5;
constexpr int kRunners = kChunks * kLanesPerChunk * kRunnersPerLane;  // of the small world
constexpr int kRewindEvery = 240;                                     // frames

using bench_support::reportAllocs;

// The runner core and one animal model, as the catalogue holds them; the lanes' kinds all run
// at 2 units/s with a respawn time long enough that no lane spawns while measured.
struct Catalogue {
    platform::Scene& game;
    platform::Object* core;
    platform::Object* model;

    explicit Catalogue(platform::Scene& scene) : game(scene) {
        core = &scene.createTemplate("CarCore");
        core->addComponent<game::CarMovement>();
        core->addComponent<game::CarViewSpawner>().SpawnType = nullptr;
        core->addComponent<game::CarSound>();
        core->addComponent<game::EnemyCollision>();
        core->addComponent<game::DestroyChecker>();
        model = &scene.createTemplate("CowModel");
        auto& box = model->addComponent<platform::BoxCollider>();
        box.isTrigger = true;
        box.setSize({0.8f, 0.8f, 0.8f});
        auto assets = std::make_unique<game::GameAssets>();
        assets->CarCore = core;
        for (int k = 0; k < 6; ++k)
            assets->characterArray.push_back(
                {static_cast<game::GameAssets::CharacterEnum>(k), model, 2.f, 1.0e6f});
        game::GameAssets::adopt(scene, std::move(assets));
    }
    ~Catalogue() { game::GameAssets::reset(game); }
};

// A runner core as a spawned runner has it: with the model already attached as a child.
platform::Object& attachedCore(platform::Scene& scene, const Catalogue& cat) {
    platform::Object& t = scene.createTemplate("AttachedCore");
    t.addComponent<game::CarMovement>().Speed = 2.f;
    t.addComponent<game::CarViewSpawner>();
    t.addComponent<game::CarSound>();
    t.addComponent<game::EnemyCollision>();
    t.addComponent<game::DestroyChecker>();
    platform::Object& m = scene.createTemplate("Model", &t);
    auto& box = m.addComponent<platform::BoxCollider>();
    box.isTrigger = true;
    m.addComponent<game::EnemyViewCollision>();
    (void)cat;
    return t;
}

void BM_RunnerSpawn(benchmark::State& state) {
    platform::Scene scene;
    scene.createObject("Systems").addComponent<game::globalUpdateManager>();
    Catalogue cat(scene);
    platform::Object& core = attachedCore(scene, cat);
    const platform::Quat identity{1.f, 0.f, 0.f, 0.f};
    for (auto _ : state) {
        platform::Object& r = scene.instantiate(core, {3.f, 0.f, -5.f}, identity);
        benchmark::DoNotOptimize(&r);
        scene.destroy(r);
        scene.collectDestroyed();
    }
}
BENCHMARK(BM_RunnerSpawn);

void BM_RunnerSpawnStart(benchmark::State& state) {
    platform::Scene scene;
    scene.createObject("Systems").addComponent<game::globalUpdateManager>();
    Catalogue cat(scene);
    const platform::Quat identity{1.f, 0.f, 0.f, 0.f};
    for (auto _ : state) {
        platform::Object& r = scene.instantiate(*cat.core, {3.f, 0.f, -5.f}, identity);
        r.getComponent<game::CarViewSpawner>()->SpawnType = cat.model;
        scene.frame(0.f);  // start steps: the model is attached, the runner registers
        scene.destroy(r);
        scene.collectDestroyed();
    }
}
BENCHMARK(BM_RunnerSpawnStart);

// As many fields as the runner copy sets: for each of its two objects a name, a tag, a layer, an
// active flag and four transform parts; then the runner's speed, direction and model, and the
// trigger box's flag, centre and size.
struct PlainObject {
    std::string name, tag;
    int32_t layer;
    bool active;
    platform::Vec3 pos, euler;
    platform::Quat rot;
    platform::Vec3 scale;
};

struct PlainRunner {
    PlainObject core, model;
    float speed;
    bool toLeft;
    const void* modelKind;
    bool isTrigger;
    platform::Vec3 center, size;
};

void BM_PlainCopy(benchmark::State& state) {
    const PlainObject core{"CarCore", "Untagged", 0, true, {}, {}, {1.f, 0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}};
    PlainObject model = core;
    model.name = "Model";
    PlainRunner src{core, model, 2.f, true, nullptr, true, {}, {1.f, 1.f, 1.f}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(&src);
        PlainRunner copy = src;
        benchmark::DoNotOptimize(&copy);
    }
}
BENCHMARK(BM_PlainCopy);

// `chunks` chunks of six lanes, every lane started, five runners on each lane; the player stands
// behind the whole world so that no lane stops and no runner is removed.
struct World {
    platform::Scene scene;
    game::globalUpdateManager* dispatcher = nullptr;
    std::unique_ptr<Catalogue> cat;
    std::vector<platform::Object*> runners;
    std::vector<platform::Vec3> starts;

    explicit World(int chunks) {
        platform::Object& systems = scene.createObject("Systems");
        dispatcher = &systems.addComponent<game::globalUpdateManager>();
        auto& data = systems.addComponent<game::VarDataBase>();
        cat = std::make_unique<Catalogue>(scene);
        platform::Object& player = scene.createObject("Player");
        player.setTag("Player");
        player.transform().setPosition({-20.f, 0.5f, 0.f});
        player.addComponent<platform::BoxCollider>().setSize({0.6f, 0.6f, 0.6f});
        player.addComponent<platform::Rigidbody>();
        data.Player = &player;
        std::vector<game::CarFactory*> lanes;
        for (int c = 0; c < chunks; ++c) {
            platform::Object& chunk = scene.createObject("Chunk" + std::to_string(c));
            chunk.transform().setPosition({static_cast<float>(15 * c - 7), 0.f, 0.f});
            chunk.addComponent<game::Map>();
            for (int l = 0; l < kLanesPerChunk; ++l) {
                platform::Object& lane = scene.createObject("Lane" + std::to_string(l), &chunk);
                lane.transform().setLocalPosition({static_cast<float>(2 * l + 2), 0.f, l % 2 ? 8.f : -8.f});
                lanes.push_back(&lane.addComponent<game::CarFactory>());
            }
        }
        scene.frame(kDt);  // lanes draw their kinds
        for (auto* lane : lanes) lane->invoke("DelayStart", 0.f);
        // Every lane starts and sends its first runner half a second later; with this respawn
        // time it places none before it and sends the next one long after the measurement.
        for (int i = 0; i < 40; ++i) scene.frame(kDt);
        for (auto* lane : lanes)
            for (int k = 1; k < kRunnersPerLane; ++k)
                lane->Spawn({0.f, 0.f, (lane->isLeftSide ? -3.f : 3.f) * k});
        for (int i = 0; i < 10; ++i) scene.frame(kDt);  // start steps, contact lists, schedules warm
        scene.forEachObject([&](platform::Object& o) {
            if (o.compareTag("Car")) runners.push_back(&o);
        });
        for (auto* r : runners) starts.push_back(r->transform().position());
        // One full stretch between rewinds, so the broad phase has met every cell it will meet.
        for (int i = 0; i < kRewindEvery; ++i) scene.frame(kDt);
        rewind();
    }
    // Puts the runners back where they started, so a long measurement stays on the same strips.
    void rewind() {
        for (size_t i = 0; i < runners.size(); ++i) runners[i]->transform().setPosition(starts[i]);
        scene.frame(kDt);
    }
};

void BM_WorldFrame(benchmark::State& state) {
    const int chunks = static_cast<int>(state.range(0));
    const int runners = chunks * kLanesPerChunk * kRunnersPerLane;
    World w(chunks);
    if (w.runners.size() != static_cast<size_t>(runners)) {
        state.SkipWithError("the world did not build its runners");
        return;
    }
    uint64_t allocs = 0;
    int sinceRewind = 0;
    for (auto _ : state) {
        if (++sinceRewind == kRewindEvery) {
            state.PauseTiming();
            w.rewind();
            sinceRewind = 0;
            state.ResumeTiming();
        }
        bench_support::AllocScope scope;
        w.scene.frame(kDt);
        allocs += scope.count();
    }
    reportAllocs(state, allocs);
    state.counters["runners"] = static_cast<double>(w.runners.size());
    state.counters["per_runner"] =
        benchmark::Counter(static_cast<double>(runners),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldFrame)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// Sized and allocated like a component; the callback does the least a runner does.
struct alignas(64) Trivial {
    float z = 0.f;
    const float* frameTime = nullptr;  // its game's dispatcher frame time, looked up once
    void ToUpdate() { z += *frameTime; }
};

void BM_DispatcherBare(benchmark::State& state) {
    platform::Scene scene;
    auto& dispatcher = scene.createObject("Systems").addComponent<game::globalUpdateManager>();
    std::vector<std::unique_ptr<Trivial>> items;
    for (int i = 0; i < kRunners; ++i) {
        items.push_back(std::make_unique<Trivial>());
        items.back()->frameTime = &game::globalUpdateManager::deltaTime.in(scene);
        dispatcher.registerUpdateDg(game::updateDelegate::of<&Trivial::ToUpdate>(items.back().get()));
    }
    const uint64_t allocs = bench_support::measureFrames(state, scene, kDt);
    benchmark::DoNotOptimize(items.data());
    reportAllocs(state, allocs);
    state.counters["per_binding"] =
        benchmark::Counter(static_cast<double>(kRunners),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DispatcherBare);

}  // namespace
BENCHMARK_MAIN();
