// Costs of the user-interface layer per frame.
//
//   GuiPass/N      one immediate-mode pass over a scene of N objects (two components each), of
//                  which one draws a label; against SceneWalk/N, the bare depth-first visit of
//                  the same objects and components: the floor of any pass that finds its drawers
//                  by walking the scene.
//   CoinFlyIns/K   one engine frame with K coin fly-ins in flight; against IdleSteps/K, a frame
//                  with K components whose own frame step does nothing. A tiny frame time keeps
//                  the fly-ins far from the panel, so every frame does the full flight step.
// Heap allocations in the measured loop are reported per pass or frame.
#include "game/economy/GameSystemExample.h"
#include "game/rewards/CoinGetBehavior.h"
#include "game/rewards/CoinManager.h"
#include "platform/core/Scene.h"
#include "platform/ui/Gui.h"
#include "support/AllocCounter.h"
#include "support/Measure.h"

#include <benchmark/benchmark.h>

namespace {

class Plain : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Plain>& k) { k.name("BenchPlain"); }
};

class Labeller : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Labeller>& k) { k.name("BenchLabeller"); }
    void onGui() override {
        scene().service<platform::Gui>().label({0.f, 0.f, 300.f, 40.f}, "FPS : 16.7 ms (60 fps)");
    }
};

class Idle : public platform::Component {
  public:
    Idle() { useFrameStep(); }
    static void bind(platform::KindBuilder<Idle>& k) { k.name("BenchIdle"); }
    void onFrame() override { benchmark::DoNotOptimize(this); }
};

using bench_support::reportAllocs;

// N objects in rows of 10 under a root, each with two components.
void populate(platform::Scene& scene, int64_t n) {
    platform::Object* row = nullptr;
    for (int64_t i = 0; i < n; ++i) {
        if (i % 10 == 0) row = &scene.createObject("Row");
        platform::Object& o = scene.createObject("Item", row);
        o.addComponent<Plain>();
        o.addComponent<Plain>();
    }
    scene.createObject("Overlay").addComponent<Labeller>();
    scene.frame(1.f / 60.f);  // start everything
}

void BM_SceneWalk(benchmark::State& state) {
    platform::Scene scene;
    populate(scene, state.range(0));
    uint64_t allocs = 0;
    for (auto _ : state) {
        bench_support::AllocScope scope;
        size_t started = 0;
        scene.forEachObject([&](platform::Object& o) {
            if (!o.activeInHierarchy()) return;
            for (auto& c : o.components()) started += c->started();
        });
        benchmark::DoNotOptimize(started);
        allocs += scope.count();
    }
    reportAllocs(state, allocs, "allocs_per_pass");
}

void BM_GuiPass(benchmark::State& state) {
    platform::Scene scene;
    populate(scene, state.range(0));
    auto& gui = scene.service<platform::Gui>();
    gui.drawFrame();  // warms the reused lists
    uint64_t allocs = 0;
    for (auto _ : state) {
        bench_support::AllocScope scope;
        gui.drawFrame();
        allocs += scope.count();
    }
    benchmark::DoNotOptimize(gui.labels().data());
    reportAllocs(state, allocs, "allocs_per_pass");
}

constexpr float kTinyDt = 1e-6f;

void BM_IdleSteps(benchmark::State& state) {
    platform::Scene scene;
    platform::Object& canvas = scene.createObject("Canvas");
    for (int64_t i = 0; i < state.range(0); ++i) scene.createObject("Idle", &canvas).addComponent<Idle>();
    reportAllocs(state, bench_support::measureFrames(state, scene, kTinyDt));
}

void BM_CoinFlyIns(benchmark::State& state) {
    platform::Scene scene;
    platform::Object& canvas = scene.createObject("Canvas");
    platform::Object& panel = scene.createObject("CoinPanel", &canvas);
    panel.transform().setLocalPosition({-400.f, 850.f, 0.f});
    auto& label = panel.addComponent<platform::Text>();
    panel.addComponent<game::CoinManager>().txNumCoin = &label;
    auto& game = scene.createObject("GameSystem").addComponent<game::GameSystemExample>();
    game.coinPanelTransform = &panel;
    game.CheckLifeView = &scene.createObject("CheckLifeView");
    for (int64_t i = 0; i < state.range(0); ++i) {
        // Set up by hand, without the host request that setup makes.
        platform::Object& o = scene.createObject("CoinGet", &canvas);
        auto& fly = o.addComponent<game::CoinGetBehavior>();
        fly.rt = &o.addComponent<platform::RectTransform>();
        fly.cg = &o.addComponent<platform::CanvasGroup>();
        fly.status = game::CoinGetBehavior::STATUS_FLYING;
    }
    reportAllocs(state, bench_support::measureFrames(state, scene, kTinyDt));
}

}  // namespace

BENCHMARK(BM_SceneWalk)->Arg(100)->Arg(1000);
BENCHMARK(BM_GuiPass)->Arg(100)->Arg(1000);
BENCHMARK(BM_IdleSteps)->Arg(10)->Arg(100);
BENCHMARK(BM_CoinFlyIns)->Arg(10)->Arg(100);

int main(int argc, char** argv) {
    platform::kindOf<Plain>();
    platform::kindOf<Labeller>();
    platform::kindOf<Idle>();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
