// What one sound request costs, by the way it plays:
//   OneShot     a one-shot on the shared source: the baseline (no object is made);
//   Positional  a positional sound: one "Sound" holder object with its source, destroyed when
//               the clip ends, so each request makes and later frees one scene object;
//   Bgm         a music restart on its one source.
// Every iteration is one request followed by one frame long enough for the clip to end, so the
// holder's destruction is inside the measured loop too. The backend does nothing, so the figures
// are the game and engine side only; heap allocations per request are reported as allocs.
#include "game/audio/SoundManager.h"
#include "game/core/GameAssets.h"
#include "platform/audio/AudioSystem.h"
#include "support/AllocCounter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

using game::GameAssets;
using game::SoundManager;
using Sound = SoundManager::SoundEnum;

namespace {

class NullBackend : public platform::AudioBackend {
  public:
    SourceId createSource() override { return ++next_; }
    void destroySource(SourceId) override {}
    void play(SourceId, const platform::AudioClip&, const platform::SourceSettings&) override {}
    void playOneShot(SourceId, const platform::AudioClip&, float, const platform::SourceSettings&) override {}
    void stop(SourceId) override {}
    void update(SourceId, const platform::SourceSettings&) override {}
    void setListener(platform::Vec3, const platform::Quat&) override {}
    bool wantsUpdates() const override { return false; }

  private:
    SourceId next_ = 0;
};

struct World {
    World() {
        std::string error;
        GameAssets::adopt(GameAssets::fromJson(
            nlohmann::json::parse(R"({"soundAudioClipArray": [{"Enum": "CarHorn", "audioClip": null},
                                      {"Enum": "ToWater", "audioClip": null}, {"Enum": "Bgm", "audioClip": null}]})"),
            "bench", &error));
        // Clips straight into the catalogue: the benchmark needs no clip list on disk.
        for (auto& rec : GameAssets::i()->soundAudioClipArray) rec.audioClip = {"bench-clip", 0.5f};
        scene.service<platform::AudioSystem>().setBackend(std::make_unique<NullBackend>());
        scene.frame(kDt);
    }
    ~World() { GameAssets::reset(); }

    static constexpr float kDt = 1.f;  // longer than the clip: each frame ends the last request's holder
    platform::Scene scene;
};

template <class Request>
void run(benchmark::State& state, Request request) {
    World world;
    request();  // makes the shared holders before measuring
    world.scene.frame(World::kDt);
    uint64_t allocs = 0;
    for (auto _ : state) {
        bench_support::AllocScope scope;
        request();
        world.scene.frame(World::kDt);
        allocs += scope.count();
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    state.counters["objects"] = static_cast<double>(world.scene.objectCount());
}

void BM_OneShot(benchmark::State& state) {
    run(state, [] { SoundManager::PlaySound(Sound::CarHorn); });
}
void BM_Positional(benchmark::State& state) {
    run(state, [] { SoundManager::PlaySound(Sound::ToWater, platform::Vec3(3.f, 0.f, 1.f), 1.5f); });
}
void BM_Bgm(benchmark::State& state) {
    run(state, [] { SoundManager::PlayBgm(); });
}

BENCHMARK(BM_OneShot);
BENCHMARK(BM_Positional);
BENCHMARK(BM_Bgm);

}  // namespace

BENCHMARK_MAIN();
