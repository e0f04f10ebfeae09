// Costs of the user-interface layer per frame.
//
//   GuiPass/N      one immediate-mode pass over a scene of N objects (two components each), of
//                  which one draws a label; against SceneWalk/N, the bare depth-first visit of
//                  the same objects and components: the floor of any pass that finds its drawers
//                  by walking the scene.
//   CoinFlyIns/K   one engine frame with K coin fly-ins in flight; against IdleSteps/K, a frame
//                  with K components whose own frame step does nothing. A tiny frame time keeps
//                  the fly-ins far from the panel, so every frame does the full flight step.
//   TouchHitTest   what a touch that goes down costs the user interface in the shipped game scene
//                  on its title screen: listing the user interface and finding the button under
//                  the finger; against GameSceneWalk, one visit of every object and component of
//                  the same scene with one type check each (what finding the canvases by walking
//                  the scene would cost at the least). Reports the elements listed and the scene's
//                  objects.
// Heap allocations in the measured loop are reported per pass or frame.
#include "frontend/Simulator.h"
#include "game/economy/GameSystemExample.h"
#include "game/rewards/CoinGetBehavior.h"
#include "game/rewards/CoinManager.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Gui.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"
#include "support/AllocCounter.h"
#include "support/Measure.h"

#include <benchmark/benchmark.h>

#include <sstream>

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

// The shipped game on its title screen, the check-life button showing.
struct TitleScreen {
    std::ostringstream out;
    frontend::Simulator sim;
    platform::Vec2 button{0.f, 0.f};  // the centre of the check-life button, in screen pixels

    TitleScreen() : sim(options(), out) {}
    static frontend::SimOptions options() {
        frontend::SimOptions o;
        o.seed = 3;
        o.quiet = true;
        return o;
    }
    bool start(benchmark::State& state) {
        std::string error;
        if (!sim.start(&error)) {
            state.SkipWithError(("the game scene did not load: " + error).c_str());
            return false;
        }
        sim.runFrames(60);
        platform::Object* b = sim.scene().find("Canvas/GameCanvas/CheckLifeView/CheckLifeButton");
        auto* rt = b ? b->getComponent<platform::RectTransform>() : nullptr;
        auto* canvas = b ? b->getComponentInParent<platform::Canvas>() : nullptr;
        if (!rt || !canvas) {
            state.SkipWithError("the scene has no check-life button under a canvas");
            return false;
        }
        platform::Rect r = rt->canvasRect();
        button = platform::Vec2{r.x + r.width / 2, r.y + r.height / 2} * canvas->scale();
        return true;
    }
};

void BM_GameSceneWalk(benchmark::State& state) {
    TitleScreen title;
    if (!title.start(state)) return;
    for (auto _ : state) {
        size_t canvases = 0;
        title.sim.scene().forEachObject([&](platform::Object& o) {
            for (auto& c : o.components()) canvases += dynamic_cast<platform::Canvas*>(c.get()) != nullptr;
        });
        benchmark::DoNotOptimize(canvases);
    }
    state.counters["scene_objects"] = static_cast<double>(title.sim.scene().objectCount());
}

void BM_TouchHitTest(benchmark::State& state) {
    TitleScreen title;
    if (!title.start(state)) return;
    platform::UiTree tree;
    tree.collect(title.sim.scene());
    if (!tree.hitTest(title.button).button) {
        state.SkipWithError("a touch on the check-life button meets no button");
        return;
    }
    uint64_t allocs = 0;
    for (auto _ : state) {
        bench_support::AllocScope scope;
        tree.collect(title.sim.scene());
        benchmark::DoNotOptimize(tree.hitTest(title.button).button);
        allocs += scope.count();
    }
    state.counters["ui_elements"] = static_cast<double>(tree.elements().size());
    state.counters["scene_objects"] = static_cast<double>(title.sim.scene().objectCount());
    reportAllocs(state, allocs, "allocs_per_touch");
}

}  // namespace

BENCHMARK(BM_GameSceneWalk);
BENCHMARK(BM_TouchHitTest);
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
