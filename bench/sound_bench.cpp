// What one sound request costs, by the way it plays:
//   OneShot     a one-shot on the shared source: the baseline (no object is made);
//   Positional  a positional sound: one "Sound" holder object with its source, destroyed when
//               the clip ends, so each request makes and later frees one scene object;
//   Bgm         a music restart on its one source.
// Every iteration is one request followed by one frame long enough for the clip to end, so the
// holder's destruction is inside the measured loop too. Each runs on three backends in the same
// run: /null does nothing (the game and engine side alone), /silent is the silent backend front
// ends fall back to, /openal is OpenAL Soft (on its "null" driver unless ALSOFT_DRIVERS says
// otherwise: real mixing, no output). On OpenAL the clip goes on sounding in wall time, so the
// voice pool fills and each further one-shot takes the oldest voice: the steady worst case.
// Heap allocations per request are reported as allocs.
//   SynthesizeAllClips  making every shipped clip from its description, as the OpenAL backend
//                       does at start.
#include "backends/openal/OpenAlBackend.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameAssets.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Synth.h"
#include "platform/core/Context.h"
#include "platform/resources/Resources.h"
#include "support/AllocCounter.h"

#include <cstdlib>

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

enum class Backend { Null, Silent, OpenAl };

std::unique_ptr<platform::AudioBackend> makeBackend(Backend kind, std::string* why) {
    switch (kind) {
        case Backend::Null:
            return std::make_unique<NullBackend>();
        case Backend::Silent:
            return std::make_unique<platform::SilentAudioBackend>(false);
        case Backend::OpenAl: {
            setenv("ALSOFT_DRIVERS", "null", 0);
            auto al = backends::OpenAlBackend::open(why);
            if (!al) return nullptr;
            const platform::AudioClip clip{"bench-clip", 0.5f};
            auto made = platform::synthesizeClips(nlohmann::json::parse(R"({"clips": {"bench-clip": {"layers":
                [{"wave": "triangle", "freq": [300, 700], "dur": 0.3}]}}})"),
                                                  {clip}, "bench");
            al->addClips(made.clips);
            return al;
        }
    }
    return nullptr;
}

struct World {
    explicit World(std::unique_ptr<platform::AudioBackend> backend) {
        std::string error;
        GameAssets::adopt(GameAssets::fromJson(
            nlohmann::json::parse(R"({"soundAudioClipArray": [{"Enum": "CarHorn", "audioClip": null},
                                      {"Enum": "ToWater", "audioClip": null}, {"Enum": "Bgm", "audioClip": null}]})"),
            "bench", &error));
        // Clips straight into the catalogue: the benchmark needs no clip list on disk.
        for (auto& rec : GameAssets::i()->soundAudioClipArray) rec.audioClip = {"bench-clip", 0.5f};
        scene.service<platform::AudioSystem>().setBackend(std::move(backend));
        scene.frame(kDt);
    }
    ~World() { GameAssets::reset(); }

    static constexpr float kDt = 1.f;  // longer than the clip: each frame ends the last request's holder
    platform::Scene scene;
};

template <class Request>
void run(benchmark::State& state, Request request) {
    std::string why;
    auto backend = makeBackend(static_cast<Backend>(state.range(0)), &why);
    if (!backend) {
        state.SkipWithError(("no OpenAL device: " + why).c_str());
        return;
    }
    World world(std::move(backend));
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

void BM_SynthesizeAllClips(benchmark::State& state) {
    platform::Scene game;  // the resources are a game's
    platform::Resources& resources = platform::Resources::current();
    std::string error;
    auto data = resources.loadData("audio/synth", &error);
    const std::vector<platform::AudioClip> clips = resources.clips();
    if (!data) {
        state.SkipWithError(error.c_str());
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        platform::SynthResult made = platform::synthesizeClips(*data, clips, "audio/synth.json");
        benchmark::DoNotOptimize(made.clips.data());
        seconds = 0;
        for (const auto& c : made.clips) seconds += static_cast<double>(c.pcm.size()) / c.sampleRate;
    }
    state.counters["clips"] = static_cast<double>(clips.size());
    state.counters["rendered_s"] = seconds;  // seconds of samples made (a tune's loop once)
}

void backends3(benchmark::internal::Benchmark* b) {
    b->ArgName("backend");
    b->Arg(static_cast<int>(Backend::Null));
    b->Arg(static_cast<int>(Backend::Silent));
    b->Arg(static_cast<int>(Backend::OpenAl));
}

BENCHMARK(BM_OneShot)->Apply(backends3);
BENCHMARK(BM_Positional)->Apply(backends3);
BENCHMARK(BM_Bgm)->Apply(backends3);
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
