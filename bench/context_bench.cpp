// What reading a game's own state costs now that it lives in the game's context: a one-instance
// accessor and the dispatcher's frame time read through PerGame (a given game's copy),
// side by side with the same reads of a plain static, the process-global they replaced. Each
// iteration reads 1,000 times, as a busy frame might.
#include "game/core/globalUpdateManager.h"
#include "platform/core/Context.h"
#include "platform/core/Scene.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kReads = 1000;

struct Plain {
    static inline float deltaTime = 1.f / 60.f;
    static inline platform::Ref<platform::Object> instance;
};

void BM_FrameTime_PlainStatic(benchmark::State& state) {
    for (auto _ : state) {
        float sum = 0.f;
        for (int i = 0; i < kReads; ++i) {
            benchmark::DoNotOptimize(Plain::deltaTime);
            sum += Plain::deltaTime;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FrameTime_PerGame(benchmark::State& state) {
    platform::Scene scene;
    game::globalUpdateManager::deltaTime.in(scene) = 1.f / 60.f;
    for (auto _ : state) {
        float sum = 0.f;
        for (int i = 0; i < kReads; ++i) {
            benchmark::DoNotOptimize(&game::globalUpdateManager::deltaTime.in(scene));
            sum += game::globalUpdateManager::deltaTime.in(scene);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Instance_PlainStatic(benchmark::State& state) {
    platform::Scene scene;
    Plain::instance = &scene.createObject("One");
    for (auto _ : state) {
        int alive = 0;
        for (int i = 0; i < kReads; ++i) {
            benchmark::DoNotOptimize(&Plain::instance);
            alive += Plain::instance ? 1 : 0;
        }
        benchmark::DoNotOptimize(alive);
    }
    Plain::instance.reset();
}

const platform::PerGame<platform::Ref<platform::Object>> perGameInstance;

void BM_Instance_PerGame(benchmark::State& state) {
    platform::Scene scene;
    perGameInstance.in(scene) = &scene.createObject("One");
    for (auto _ : state) {
        int alive = 0;
        for (int i = 0; i < kReads; ++i) {
            benchmark::DoNotOptimize(&perGameInstance);
            alive += perGameInstance.in(scene) ? 1 : 0;
        }
        benchmark::DoNotOptimize(alive);
    }
}

}  // namespace

BENCHMARK(BM_FrameTime_PlainStatic);
BENCHMARK(BM_FrameTime_PerGame);
BENCHMARK(BM_Instance_PlainStatic);
BENCHMARK(BM_Instance_PerGame);
BENCHMARK_MAIN();
