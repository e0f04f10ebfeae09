// What one sound request costs, by the way it plays:
//   OneShot     a one-shot on the shared source: the baseline (no object is made);
//   Positional  a positional sound: one "Sound" holder object with its source, destroyed when
//               the clip ends, so each request makes and later frees one scene object;
//   Bgm         a music restart on its one source.
// Every iteration is one request followed by one frame long enough for the clip to end, so the
// holder's destruction is inside the measured loop too. Each runs on three backends in the same
// run: /null does nothing (the game and engine side alone), /silent is the silent backend front
// ends fall back to, /openal is the engine's mixer streaming into OpenAL Soft (on its "null" driver
// unless ALSOFT_DRIVERS says otherwise: real mixing, no output). There the clip goes on sounding in
// wall time, so the voice pool fills and each further one-shot takes the oldest voice: the steady
// worst case.
// Heap allocations per request are reported as allocs.
//   SynthesizeAllClips  making every shipped clip from its description, as the OpenAL backend
//                       does at start.
//   SoundMemory  what sound keeps resident, each kind in a process of its own (this binary again,
//                with --sound-memory KIND) and on a thread of its own as the window opens it:
//                "device" is the OpenAL device and context with the mixer streaming into it, without
//                any clip (what any sound at all costs, the baseline), "audio" is openAudio with every
//                shipped clip. Counters: the MB each keeps resident (RSS growth), the peak growth while
//                opening, and the clips' share.
#include "backends/openal/OpenAlSink.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameAssets.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Synth.h"
#include "platform/core/Context.h"
#include "platform/resources/Resources.h"
#include "support/AllocCounter.h"
#include "support/Timing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
            auto al = backends::openOpenAl(why);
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
        GameAssets::adopt(
            scene,
            GameAssets::fromJson(
                scene,
                nlohmann::json::parse(R"({"soundAudioClipArray": [{"Enum": "CarHorn", "audioClip": null},
                                      {"Enum": "ToWater", "audioClip": null}, {"Enum": "Bgm", "audioClip": null}]})"),
                "bench", &error));
        // Clips straight into the catalogue: the benchmark needs no clip list on disk.
        for (auto& rec : GameAssets::i(scene)->soundAudioClipArray) rec.audioClip = {"bench-clip", 0.5f};
        scene.service<platform::AudioSystem>().setBackend(std::move(backend));
        scene.frame(kDt);
    }
    ~World() { GameAssets::reset(scene); }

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
    request(world.scene);  // makes the shared holders before measuring
    world.scene.frame(World::kDt);
    uint64_t allocs = 0;
    for (auto _ : state) {
        bench_support::AllocScope scope;
        request(world.scene);
        world.scene.frame(World::kDt);
        allocs += scope.count();
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    state.counters["objects"] = static_cast<double>(world.scene.objectCount());
}

void BM_OneShot(benchmark::State& state) {
    run(state, [](platform::Scene& scene) { SoundManager::PlaySound(scene, Sound::CarHorn); });
}
void BM_Positional(benchmark::State& state) {
    run(state, [](platform::Scene& scene) {
        SoundManager::PlaySound(scene, Sound::ToWater, platform::Vec3(3.f, 0.f, 1.f), 1.5f);
    });
}
void BM_Bgm(benchmark::State& state) {
    run(state, [](platform::Scene& scene) { SoundManager::PlayBgm(scene); });
}

void BM_SynthesizeAllClips(benchmark::State& state) {
    platform::Scene game;  // the resources are a game's
    platform::Resources& resources = platform::Resources::of(game);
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

// The process's resident and peak memory now, in MB (/proc/self/status).
std::pair<double, double> residentAndPeakMb() {
    std::ifstream in("/proc/self/status");
    double rss = 0, hwm = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        if (line.rfind("VmHWM:", 0) == 0) hwm = std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return {rss, hwm};
}

// The child of BM_SoundMemory: opens `kind` on a thread, keeps it, and prints
// "sound memory: KEPT_MB PEAK_MB" (growth over the process as it was before).
int soundMemoryChild(const std::string& kind) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    const auto [rss0, hwm0] = residentAndPeakMb();
    std::unique_ptr<platform::AudioBackend> kept;
    std::thread([&] {
        std::string why;
        if (kind == "device") {
            kept = backends::openOpenAl(&why);
        } else {
            platform::Resources resources;
            kept = backends::openAudio(resources);
            if (!dynamic_cast<platform::MixerBackend*>(kept.get())) kept.reset();
        }
    }).join();
    if (!kept) return 1;
    const auto [rss1, hwm1] = residentAndPeakMb();
    std::printf("sound memory: %.3f %.3f\n", rss1 - rss0, hwm1 - std::max(rss0, hwm0));
    return 0;
}

void BM_SoundMemory(benchmark::State& state) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto measure = [&](const char* kind, std::vector<double>& kept, std::vector<double>& peak) {
        FILE* out = popen((self + " --sound-memory " + kind).c_str(), "r");
        double k = 0, p = 0;
        char line[256];
        bool read = false;
        while (out && std::fgets(line, sizeof line, out))
            read = read || std::sscanf(line, "sound memory: %lf %lf", &k, &p) == 2;
        if (out && pclose(out) == 0 && read) {
            kept.push_back(k);
            peak.push_back(p);
        }
    };
    std::vector<double> deviceKept, devicePeak, audioKept, audioPeak;
    for (auto _ : state) {
        measure("device", deviceKept, devicePeak);
        measure("audio", audioKept, audioPeak);
    }
    if (deviceKept.empty() || audioKept.empty()) {
        state.SkipWithError("no OpenAL device (its null driver) could be opened");
        return;
    }
    using bench_support::median;
    const double device = median(deviceKept), audio = median(audioKept);
    state.counters["device_kept_mb"] = device;
    state.counters["audio_kept_mb"] = audio;
    state.counters["clips_kept_mb"] = audio - device;
    state.counters["audio_vs_device"] = device > 0 ? audio / device : 0;
    state.counters["device_peak_mb"] = median(devicePeak);
    state.counters["audio_peak_mb"] = median(audioPeak);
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
BENCHMARK(BM_SoundMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--sound-memory") return soundMemoryChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
