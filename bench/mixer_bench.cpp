// The mixer's cost and the desktop sink's latency.
//   MixBlock    one 10 ms block at 48 kHz with 32 voices sounding (the shipped clips, made at
//               44.1 kHz, so every voice is resampled; positional gains, two buses), against a
//               plain copy of the same number of samples in the same loop: counters core_pct (the
//               block's share of one core: its time over 10 ms), vs_copy (its time over the copy's)
//               and allocs per block.
//   HopLatency  from a hop's play request to its first sample at the device, through the desktop
//               sink: OpenAL Soft writing a wave file (its "wave" driver) in real time, the request
//               placed in the file by the device's own clock, the hop found by its onset in the
//               file. Counters: the median and the largest of 20 hops in ms, and the sink's queue.
#include "backends/openal/OpenAlSink.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/MixerBackend.h"
#include "platform/audio/Synth.h"
#include "platform/core/Context.h"
#include "platform/resources/Resources.h"
#include "support/AllocCounter.h"
#include "support/Timing.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench_support::Clock;

constexpr int kRate = 48000;
constexpr uint32_t kBlock = 480;
constexpr int kVoicesSounding = 32;

// The shipped clips, as the game makes them.
std::vector<platform::MixClip> shippedClips() {
    platform::Context game;
    platform::Resources& resources = platform::Resources::of(game);
    std::vector<platform::MixClip> clips;
    if (auto data = resources.loadData("audio/synth"))
        for (const auto& c : platform::synthesizeClips(*data, resources.clips(), "audio/synth.json").clips)
            clips.push_back(platform::MixClip::from(c));
    return clips;
}

void BM_MixBlock(benchmark::State& state) {
    const std::vector<platform::MixClip> clips = shippedClips();
    if (clips.empty()) {
        state.SkipWithError("no shipped clips");
        return;
    }
    platform::Mixer mixer(kRate);
    for (int i = 0; i < kVoicesSounding; ++i) {
        const bool music = i % 8 == 0;
        mixer.start(static_cast<uint32_t>(i + 1), clips[static_cast<size_t>(i) % clips.size()], true, true,
                    music ? platform::AudioBus::Music : platform::AudioBus::Effects, 0.8f, 1.f,
                    {0.3f + 0.02f * static_cast<float>(i), 0.9f});
    }
    std::vector<float> out(2 * kBlock), copyOut(2 * kBlock * kVoicesSounding);
    std::vector<float> copyIn(copyOut.size(), 0.25f);
    mixer.render(out.data(), kBlock);
    if (mixer.busyVoices() != kVoicesSounding) {
        state.SkipWithError("not every voice is sounding");
        return;
    }
    double mixSeconds = 0, copySeconds = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bench_support::AllocScope scope;
        mixer.render(out.data(), kBlock);
        allocs += scope.count();
        benchmark::DoNotOptimize(out.data());
        auto t1 = Clock::now();
        // The baseline: the samples the voices contribute (32 voices × 480 frames × 2), copied.
        std::memcpy(copyOut.data(), copyIn.data(), copyIn.size() * sizeof(float));
        benchmark::DoNotOptimize(copyOut.data());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        mixSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["mix_us"] = mixSeconds / n * 1e6;
    state.counters["copy_us"] = copySeconds / n * 1e6;
    state.counters["core_pct"] = mixSeconds / n / (static_cast<double>(kBlock) / kRate) * 100.0;
    state.counters["vs_copy"] = copySeconds > 0 ? mixSeconds / copySeconds : 0;
    state.counters["allocs"] = static_cast<double>(allocs) / n;
}

// The left channel of OpenAL Soft's wave file (32-bit float stereo) and its rate.
std::vector<float> readLeft(const fs::path& path, int& rate) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> left;
    rate = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "fmt ") == 0) std::memcpy(&rate, bytes.data() + at + 12, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            for (size_t i = at + 8; i + 8 <= bytes.size(); i += 8) {
                float v;
                std::memcpy(&v, bytes.data() + i, 4);
                left.push_back(v);
            }
            break;
        }
        at += 8 + size;
    }
    return left;
}

void BM_HopLatency(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("farmhop_latency_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path wave = dir / "out.wav", conf = dir / "alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=float32\nfrequency=48000\n"
                           "period_size=256\nrt-prio=1\n[wave]\nfile="
                        << wave.string() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");
    std::vector<double> latencies;
    int blocks = 0;
    for (auto _ : state) {
        std::string why;
        std::vector<double> requests;
        {
            platform::Context game;
            auto backend = backends::openOpenAl(&why);
            if (!backend) {
                state.SkipWithError(("no wave device: " + why).c_str());
                break;
            }
            backend->synthesize(platform::Resources::of(game), "audio/synth", [](const std::string&) {});
            auto* sink = static_cast<backends::OpenAlSink*>(backend->sink());
            const auto source = backend->createSource();
            platform::AudioClip hop{"hop", 0.15f};
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (int i = 0; i < 20; ++i) {
                requests.push_back(sink->deviceSeconds());
                backend->playOneShot(source, hop, 1.f, {});
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            blocks = sink->blocks();
        }
        int rate = 0;
        const std::vector<float> left = readLeft(wave, rate);
        for (double r : requests) {
            const auto from = static_cast<size_t>(r * rate);
            for (size_t i = from; i < left.size() && i < from + static_cast<size_t>(rate) / 5; ++i)
                if (std::abs(left[i]) > 1e-4f) {
                    latencies.push_back((static_cast<double>(i) / rate - r) * 1000.0);
                    break;
                }
        }
    }
    fs::remove_all(dir);
    if (latencies.empty()) return;
    state.counters["median_ms"] = bench_support::median(latencies);
    state.counters["max_ms"] = *std::max_element(latencies.begin(), latencies.end());
    state.counters["heard"] = static_cast<double>(latencies.size());
    state.counters["queued_blocks"] = blocks;
}

BENCHMARK(BM_MixBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HopLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
