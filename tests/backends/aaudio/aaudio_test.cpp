// The phone's sound through the AAudio sink, against the stand-in libaaudio of this folder: the game
// runs in real time through the simulator with the backend the phone library makes, the stand-in's
// device thread pulls bursts and writes them to a wave file, and the tests read it back. The file's
// frame n is the mixer's frame n (every stream's bursts are appended in order), so a play request
// made when the mixer had rendered F frames must be heard from frame F on, at most a burst or two
// later. Each test runs in a process of its own (gtest discovery), with its own file.
#include "backends/aaudio/AAudioSink.h"
#include "frontend/Simulator.h"
#include "game/audio/SoundManager.h"
#include "platform/audio/MixerBackend.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using Sound = game::SoundManager::SoundEnum;

namespace {

constexpr int kRate = 48000;
constexpr double kSilence = 1e-4;

// Forwards to the phone's backend and notes, for each play, how far the mixer had rendered.
class Recording final : public platform::AudioBackend {
  public:
    struct Play {
        std::string clip;
        uint64_t frame;
    };
    explicit Recording(std::unique_ptr<platform::MixerBackend> inner) : inner_(std::move(inner)) {}
    platform::MixerBackend& inner() { return *inner_; }
    std::vector<Play> plays;

    SourceId createSource() override { return inner_->createSource(); }
    void destroySource(SourceId s) override { inner_->destroySource(s); }
    void play(SourceId s, const platform::AudioClip& c, const platform::SourceSettings& st) override {
        plays.push_back({c.name, inner_->mixer().framesRendered()});
        inner_->play(s, c, st);
    }
    void playOneShot(SourceId s, const platform::AudioClip& c, float v,
                     const platform::SourceSettings& st) override {
        plays.push_back({c.name, inner_->mixer().framesRendered()});
        inner_->playOneShot(s, c, v, st);
    }
    void stop(SourceId s) override { inner_->stop(s); }
    void update(SourceId s, const platform::SourceSettings& st) override { inner_->update(s, st); }
    void setListener(platform::Vec3 p, const platform::Quat& r) override { inner_->setListener(p, r); }

  private:
    std::unique_ptr<platform::MixerBackend> inner_;
};

// The left channel of the stand-in's 32-bit float stereo file.
std::vector<float> readLeft(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> left;
    for (size_t at = 44; at + 8 <= bytes.size(); at += 8) {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        left.push_back(v);
    }
    return left;
}

double rms(const std::vector<float>& s, uint64_t from, uint64_t to) {
    to = std::min<uint64_t>(to, s.size());
    if (to <= from) return 0.0;
    double sum = 0;
    for (uint64_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// The first frame at or after `from` in a 1 ms window that is not silent.
int64_t onsetAfter(const std::vector<float>& s, uint64_t from) {
    for (uint64_t at = from; at + 48 <= s.size(); at += 48)
        if (rms(s, at, at + 48) > kSilence) return static_cast<int64_t>(at);
    return -1;
}

// One game on the phone's backend, paced to the wall clock.
struct Game {
    fs::path wave;
    std::ostringstream out;
    frontend::Simulator sim;
    Recording* audio = nullptr;
    backends::AAudioSink* sink = nullptr;

    static frontend::SimOptions options() {
        frontend::SimOptions o;
        o.seed = 3;
        o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0};
        return o;
    }
    explicit Game(const char* disconnectAt = nullptr) : sim(options(), out) {
        const fs::path dir = fs::path(FARMHOP_AAUDIO_DIR);
        fs::create_directories(dir);
        wave = dir / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".wav");
        setenv("FARMHOP_STANDIN_AAUDIO_WAV", wave.c_str(), 1);
        if (disconnectAt)
            setenv("FARMHOP_STANDIN_AAUDIO_DISCONNECT_AT", disconnectAt, 1);
        else
            unsetenv("FARMHOP_STANDIN_AAUDIO_DISCONNECT_AT");
        // The backend exactly as the phone library makes it.
        auto made = backends::openPhoneAudio(platform::Resources::of(sim.scene()));
        auto* mixer = dynamic_cast<platform::MixerBackend*>(made.get());
        if (!mixer) {
            ADD_FAILURE() << "the stand-in stream did not open";
            return;
        }
        made.release();
        sink = dynamic_cast<backends::AAudioSink*>(mixer->sink());
        auto rec = std::make_unique<Recording>(std::unique_ptr<platform::MixerBackend>(mixer));
        audio = rec.get();
        sim.setAudioBackend(std::move(rec));
        std::string error;
        EXPECT_TRUE(sim.start(&error)) << error;
        auto last = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
        const auto dt = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(sim.frameTime()));
        sim.setFrameHooks(
            [last, dt] {
                if (*last) std::this_thread::sleep_until(**last + dt);
                *last = std::chrono::steady_clock::now();
            },
            [](double) {});
    }
    std::string hop() { return game::SoundManager::GetAudioClip(sim.scene(), Sound::playerMove)->name; }
    std::vector<uint64_t> hops() {
        std::vector<uint64_t> at;
        for (const auto& p : audio->plays)
            if (p.clip == game::SoundManager::GetAudioClip(sim.scene(), Sound::playerMove)->name)
                at.push_back(p.frame);
        return at;
    }
    // Starts a run (the life gate opened without the music) and hops once.
    void startAndHop() {
        sim.wait(0.3);
        ASSERT_EQ(sim.call("*", "GameSystemExample", "SetAllowTouchTrue", nullptr), "");
        ASSERT_EQ(sim.press("TitleButton"), "");
        sim.wait(0.2);
        sim.swipe("up");
    }
    // Closes the stream and reads what the device was given.
    std::vector<float> finish() {
        sim.setAudioBackend(nullptr);
        audio = nullptr;
        return readLeft(wave);
    }
};

// A hop requested at mixer frame `at` is heard from then on, within two bursts.
void expectHeardAt(const std::vector<float>& left, uint64_t at, int burst, const char* what) {
    const int64_t onset = onsetAfter(left, at > 480 ? at - 480 : 0);
    ASSERT_GE(onset, 0) << what << " is not heard";
    EXPECT_GE(onset + 48, static_cast<int64_t>(at)) << what << " is heard before it was asked for";
    EXPECT_LE(onset, static_cast<int64_t>(at) + 2 * burst + 48) << what << " is heard late";
    EXPECT_GT(rms(left, static_cast<uint64_t>(onset), static_cast<uint64_t>(onset) + 4800), 0.02) << what;
}

TEST(AAudioTest, AScriptedRunWithHopsProducesEachHopSoundWhenItWasPlayed) {
    Game g;
    ASSERT_NE(g.sink, nullptr);
    EXPECT_EQ(g.sink->sampleRate(), kRate) << "the device's own rate";
    g.startAndHop();
    g.sim.wait(0.5);
    g.sim.swipe("up");
    g.sim.wait(0.6);
    const std::vector<uint64_t> hops = g.hops();
    const int burst = g.sink->burst();
    EXPECT_EQ(g.sink->opens(), 1);
    const std::vector<float> left = g.finish();
    ASSERT_EQ(hops.size(), 2u);
    ASSERT_GT(burst, 0);
    // At least the run's 1.6 s of game time (more when a busy machine slowed the frames down).
    EXPECT_GT(static_cast<double>(left.size()) / kRate, 1.5) << "the device played the whole run";
    EXPECT_LT(rms(left, 0, hops[0] - 48), kSilence) << "silence before the first hop";
    expectHeardAt(left, hops[0], burst, "the first hop");
    expectHeardAt(left, hops[1], burst, "the second hop");
}

TEST(AAudioTest, ADisconnectInTheMiddleReopensTheStreamAndTheSoundGoesOn) {
    Game g("48000");  // the device goes away after one second of sound
    ASSERT_NE(g.sink, nullptr);
    g.startAndHop();
    g.sim.wait(1.0);
    ASSERT_EQ(g.sink->opens(), 2) << "the stream was opened again after the disconnect";
    g.sim.swipe("up");
    g.sim.wait(0.6);
    const std::vector<uint64_t> hops = g.hops();
    const int burst = g.sink->burst();
    EXPECT_FALSE(g.sink->lost());
    const std::vector<float> left = g.finish();
    ASSERT_EQ(hops.size(), 2u);
    ASSERT_LT(hops[0], 48000u);
    ASSERT_GT(hops[1], 48000u) << "the second hop came after the disconnect";
    expectHeardAt(left, hops[0], burst, "the hop before the disconnect");
    expectHeardAt(left, hops[1], burst, "the hop after the reopening");
    EXPECT_GT(static_cast<double>(left.size()) / kRate, 1.9) << "the device went on playing";
}

TEST(AAudioTest, APausedStreamPullsNothingAndAResumedOneIsHeardAgain) {
    Game g;
    ASSERT_NE(g.sink, nullptr);
    g.startAndHop();
    g.sim.wait(0.3);
    g.sink->pause();
    const uint64_t pausedAt = g.audio->inner().mixer().framesRendered();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(g.audio->inner().mixer().framesRendered(), pausedAt) << "no data callback while paused";
    g.sink->pause();  // twice is once
    std::string why;
    ASSERT_TRUE(g.sink->resume(&why)) << why;
    g.sim.swipe("up");
    g.sim.wait(0.6);
    const std::vector<uint64_t> hops = g.hops();
    const int burst = g.sink->burst();
    EXPECT_EQ(g.sink->opens(), 1);
    const std::vector<float> left = g.finish();
    ASSERT_EQ(hops.size(), 2u);
    EXPECT_GE(hops[1], pausedAt);
    expectHeardAt(left, hops[1], burst, "the hop after resume");
}

}  // namespace
