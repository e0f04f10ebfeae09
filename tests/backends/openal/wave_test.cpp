// Real sound: the game runs through the simulator with the engine's mixer streaming into OpenAL
// Soft, which writes everything it plays to a wave file (its "wave" driver), and the tests read the
// samples back.
// The wave driver mixes in real time, so the game's frames are paced to the wall clock, and sound
// is placed in the file by the device's own clock (seconds mixed), read at each play request.
// Each test process writes its own configuration and wave file under the build folder.
#include "backends/openal/OpenAlSink.h"
#include "frontend/Simulator.h"
#include "game/audio/SoundManager.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerBackend.h"
#include "platform/audio/Synth.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::AudioBackend;
using Sound = game::SoundManager::SoundEnum;

namespace {

constexpr double kFrame = 1.0 / 60.0;
// Below this RMS (of a float signal in -1..1) a window counts as silence: far under anything the
// clips make, far over the zero the mixer writes when nothing plays.
constexpr double kSilence = 1e-4;

// The samples of a 32-bit float (or 16-bit) stereo wave file, as written by the wave driver.
struct WaveFile {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved

    static WaveFile read(const fs::path& path) {
        WaveFile w;
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        auto u32 = [&](size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        auto u16 = [&](size_t at) {
            uint16_t v = 0;
            std::memcpy(&v, bytes.data() + at, 2);
            return v;
        };
        if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF") return w;
        int bits = 0;
        size_t at = 12;
        while (at + 8 <= bytes.size()) {
            std::string id(bytes.data() + at, 4);
            size_t size = u32(at + 4);
            size_t body = at + 8;
            if (id == "fmt ") {
                w.channels = u16(body + 2);
                w.rate = static_cast<int>(u32(body + 4));
                bits = u16(body + 14);
            } else if (id == "data") {
                // The size is written when the device closes; read to the end either way.
                size_t end = bytes.size();
                if (bits == 32) {
                    w.samples.resize((end - body) / 4);
                    std::memcpy(w.samples.data(), bytes.data() + body, w.samples.size() * 4);
                } else if (bits == 16) {
                    for (size_t i = body; i + 2 <= end; i += 2)
                        w.samples.push_back(static_cast<float>(static_cast<int16_t>(u16(i))) / 32768.f);
                }
                break;
            }
            at = body + size + (size & 1);
        }
        return w;
    }

    double seconds() const { return channels ? double(samples.size()) / channels / rate : 0.0; }

    // RMS over every channel from second a to second b.
    double rms(double a, double b) const {
        size_t from = static_cast<size_t>(std::max(0.0, a) * rate) * channels;
        size_t to = std::min(samples.size(), static_cast<size_t>(std::max(0.0, b) * rate) * channels);
        if (to <= from) return 0.0;
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
        return std::sqrt(sum / double(to - from));
    }

    // The start of the first 2 ms window at or after second `from` that is not silent, or -1.
    double onsetAfter(double from) const {
        for (double t = std::max(0.0, from); t + 0.002 <= seconds(); t += 0.002)
            if (rms(t, t + 0.002) > kSilence) return t;
        return -1.0;
    }
};

// The device's clock of a mixer streaming into OpenAL.
double deviceSeconds(platform::MixerBackend& b) {
    return static_cast<backends::OpenAlSink*>(b.sink())->deviceSeconds();
}

// Commands reach the mixer at its next block: long enough for the sink to have pulled a few.
void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Forwards to the mixer on OpenAL and notes, for each play request, the device's clock: where in
// the written file the sound must begin.
class Recording final : public AudioBackend {
  public:
    struct Play {
        std::string clip;
        double device;  // seconds
    };
    explicit Recording(std::unique_ptr<platform::MixerBackend> al) : al_(std::move(al)) {}

    platform::MixerBackend& al() { return *al_; }
    const std::vector<Play>& plays() const { return plays_; }
    // The device time of the first play of that clip, or -1.
    double firstPlay(const std::string& clip) const {
        for (const Play& p : plays_)
            if (p.clip == clip) return p.device;
        return -1.0;
    }

    SourceId createSource() override { return al_->createSource(); }
    void destroySource(SourceId s) override { al_->destroySource(s); }
    void play(SourceId s, const platform::AudioClip& c, const platform::SourceSettings& st) override {
        plays_.push_back({c.name, deviceSeconds(*al_)});
        al_->play(s, c, st);
    }
    void playOneShot(SourceId s, const platform::AudioClip& c, float v,
                     const platform::SourceSettings& st) override {
        plays_.push_back({c.name, deviceSeconds(*al_)});
        al_->playOneShot(s, c, v, st);
    }
    void stop(SourceId s) override { al_->stop(s); }
    void update(SourceId s, const platform::SourceSettings& st) override { al_->update(s, st); }
    void setListener(platform::Vec3 p, const platform::Quat& r) override { al_->setListener(p, r); }

  private:
    std::unique_ptr<platform::MixerBackend> al_;
    std::vector<Play> plays_;
};

// The configuration OpenAL Soft reads once per process, at its first call: a wave file of this
// test's own (or, for the tests of a missing or failing device, a driver that cannot open or a
// file that cannot be written). Returns the wave file in use: the first one asked for in this
// process, as later tests of one process share it.
fs::path configure(const std::string& wave, const char* driver = "wave") {
    static fs::path configured;
    if (!configured.empty()) return configured;
    const fs::path dir =
        fs::path(FARMHOP_WAVE_DIR) / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    const fs::path conf = dir / "alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers=" << driver
                        << "\nchannels=stereo\nsample-type=float32\nfrequency=44100\nperiod_size=256\n"
                           "hrtf=false\noutput-limiter=false\n"
                        << (wave.empty() ? "" : "[wave]\nfile=" + wave + "\n");
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");
    configured = wave.empty() ? fs::path("(no file)") : fs::path(wave);
    return configured;
}

// The wave file goes to memory where the machine has a memory file system: a device that writes to
// a disk busy with other work stalls at a write and then catches up in a burst, which a sound card
// never does.
// Opens the device with the calling thread at the lowest real-time priority (where the system
// grants it), which the device's mixing thread inherits: on a busy machine the wave device then
// keeps time like a sound card, instead of falling behind and catching up in a burst that drains
// any stream fed in real time.
template <class Open>
auto openedAsADevice(Open open) {
    sched_param param{};
    param.sched_priority = 1;
    const bool raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    auto opened = open();
    param.sched_priority = 0;
    if (raised) pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    return opened;
}

fs::path waveFor(const char* file) {
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::path dir = fs::path(FARMHOP_WAVE_DIR) / test;
    if (fs::is_directory("/dev/shm"))
        dir = fs::path("/dev/shm") / ("farmhop-wave-" + std::to_string(getuid())) / test;
    fs::create_directories(dir);
    return configure((dir / file).string());
}

frontend::SimOptions options() {
    frontend::SimOptions o;
    o.seed = 3;
    o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0};
    return o;
}

// Paces the simulator's frames to the wall clock: each frame starts at least one frame time
// after the one before, so game time never runs ahead of the device (after a stall the game
// falls behind instead of catching up in a burst, which would squeeze sounds together).
void paceInRealTime(frontend::Simulator& sim) {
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

std::vector<nlohmann::json> soundLines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("sound")) lines.push_back(j["sound"]);
    }
    return lines;
}

// One game on the real backend: opened, started, paced.
struct Game {
    std::ostringstream out;
    frontend::Simulator sim;
    Recording* audio = nullptr;

    Game() : sim(options(), out) {
        // The backend exactly as the front ends make it.
        auto real =
            openedAsADevice([this] { return backends::openAudio(platform::Resources::of(sim.scene())); });
        auto* made = dynamic_cast<platform::MixerBackend*>(real.get());
        if (!made) {
            ADD_FAILURE() << "the wave device did not open";
            return;
        }
        real.release();
        auto rec = std::make_unique<Recording>(std::unique_ptr<platform::MixerBackend>(made));
        audio = rec.get();
        sim.setAudioBackend(std::move(rec));
        std::string error;
        EXPECT_TRUE(sim.start(&error)) << error;
        paceInRealTime(sim);
    }
    const platform::AudioClip& clip(Sound s) { return *game::SoundManager::GetAudioClip(sim.scene(), s); }
    // Closes the device (the file's header is completed) and reads what was written.
    WaveFile finish(const fs::path& wave) {
        sim.setAudioBackend(nullptr);
        audio = nullptr;
        return WaveFile::read(wave);
    }
};

TEST(WaveTest, SilenceBeforeTheFirstSoundThenAHopAndACoinSoundWhenTheyHappen) {
    const fs::path wave = waveFor("hop_coin.wav");
    Game g;
    ASSERT_NE(g.audio, nullptr);
    g.sim.wait(0.5);
    // The life gate opened without the check-life button (which would start the music).
    ASSERT_EQ(g.sim.call("*", "GameSystemExample", "SetAllowTouchTrue", nullptr), "");
    ASSERT_EQ(g.sim.press("TitleButton"), "");
    g.sim.wait(0.4);
    g.sim.swipe("up");
    g.sim.wait(0.5);
    ASSERT_EQ(g.sim.call("*", "GameSystemExample", "GiveCoin", nullptr), "");
    g.sim.wait(0.8);
    const double hop = g.audio->firstPlay(g.clip(Sound::playerMove).name);
    const double coin = g.audio->firstPlay(g.clip(Sound::Coin).name);
    const double firstSound = g.audio->plays().empty() ? -1 : g.audio->plays().front().device;
    WaveFile w = g.finish(wave);
    ASSERT_EQ(w.rate, 44100);
    ASSERT_GT(w.seconds(), 2.0) << "the device wrote the whole run";
    ASSERT_GT(hop, 0.5) << "the hop played, after the opening half second";
    ASSERT_GT(coin, hop);
    EXPECT_EQ(firstSound, hop) << "nothing sounded before the hop";
    EXPECT_LT(w.rms(0.0, hop - 0.01), kSilence) << "silence before the first sound";
    EXPECT_NEAR(w.onsetAfter(hop - 0.1), hop, 2 * kFrame) << "the hop is heard when it happens";
    EXPECT_GT(w.rms(hop, hop + 0.1), 0.02) << "and loud enough to hear";
    EXPECT_LT(w.rms(hop + 0.3, coin - 0.01), kSilence) << "the hop is over before the coin";
    EXPECT_NEAR(w.onsetAfter(coin - 0.1), coin, 2 * kFrame) << "the coin is heard when it happens";
    EXPECT_GT(w.rms(coin, coin + 0.2), 0.02);
    // The simulator still reports them.
    const std::string out = g.out.str();
    EXPECT_NE(out.find(R"("sound":{"name":"playerMove","kind":"oneshot"})"), std::string::npos);
    EXPECT_NE(out.find(R"("sound":{"name":"Coin","kind":"oneshot"})"), std::string::npos);
}

TEST(WaveTest, APositionalSoundFadesWithDistanceDownToTheFloorAtItsMaximumDistance) {
    const fs::path wave = waveFor("positional.wav");
    Game g;
    ASSERT_NE(g.audio, nullptr);
    g.sim.runFrames(2);
    auto* listener = frontend::firstInScene<platform::AudioListener>(g.sim.scene());
    ASSERT_NE(listener, nullptr) << "the camera carries the listener";
    const platform::Vec3 eye = listener->transform().position();
    const platform::Vec3 ahead = listener->transform().rotation() * platform::Vec3(0, 0, 1);
    // The water sound at 1 unit (its full-loudness distance), at 10, and at 40 (beyond its 20).
    const float distances[] = {1.f, 10.f, 40.f};
    std::vector<double> at;
    for (float d : distances) {
        game::SoundManager::PlaySound(g.sim.scene(), Sound::ToWater, eye + ahead * d, 1.5f);
        at.push_back(g.audio->plays().back().device);
        g.sim.wait(1.5);
    }
    const double length = g.clip(Sound::ToWater).length;
    WaveFile w = g.finish(wave);
    std::vector<double> level;
    for (double t : at) level.push_back(w.rms(t, t + length));
    ASSERT_GT(level[0], 0.01) << "the near sound is heard";
    // Logarithmic roll-off: loudness falls as min / distance, and stops falling at the maximum.
    EXPECT_NEAR(level[1] / level[0], 1.0 / 10, 0.03) << "ten times as far is a tenth as loud";
    EXPECT_NEAR(level[2] / level[0], 1.0 / 20, 0.015) << "beyond 20 units the floor of 1/20 holds";
    EXPECT_GT(level[2], kSilence * 10) << "the floor is not silence";
}

TEST(WaveTest, TheMusicPlaysFromTheLifeGateAndADeathByARunnerStopsIt) {
    const fs::path wave = waveFor("music.wav");
    Game g;
    ASSERT_NE(g.audio, nullptr);
    g.sim.wait(0.5);
    ASSERT_EQ(g.sim.press("CheckLifeButton"), "");
    g.sim.wait(0.5);
    ASSERT_EQ(g.sim.press("TitleButton"), "");
    // Wait for a runner, then put it on the player: its trigger meets the player's collider.
    platform::Object* runner = nullptr;
    for (int i = 0; i < 600 && !runner; ++i) {
        g.sim.runFrames(1);
        auto cars = g.sim.scene().findWithTag("Car");
        if (!cars.empty()) runner = cars.front();
    }
    ASSERT_NE(runner, nullptr) << "a lane sent a runner";
    g.sim.wait(0.3);
    ASSERT_EQ(g.sim.scene().countWithTag("Player"), 1u);
    platform::Object* player = g.sim.scene().findWithTag("Player").front();
    const size_t playsBefore = g.audio->plays().size();
    runner = g.sim.scene().findWithTag("Car").front();
    runner->transform().setPosition(player->transform().position());
    g.sim.runFrames(3);
    const double hitLength = g.clip(Sound::HitByCar).length;
    g.sim.wait(hitLength + 0.5);
    const double music = g.audio->firstPlay(g.clip(Sound::Bgm).name);
    double hit = -1;
    for (size_t i = playsBefore; i < g.audio->plays().size(); ++i)
        if (g.audio->plays()[i].clip == g.clip(Sound::HitByCar).name) hit = g.audio->plays()[i].device;
    WaveFile w = g.finish(wave);
    ASSERT_GT(music, 0.4);
    ASSERT_GT(hit, music + 0.5) << "the runner hit the player";
    EXPECT_LT(w.rms(0.0, music - 0.01), kSilence);
    EXPECT_NEAR(w.onsetAfter(music - 0.1), music, 2 * kFrame) << "the music starts at the life gate";
    // The music plays on without a gap until the hit ...
    for (double t = music + 0.05; t + 0.1 < hit; t += 0.1)
        EXPECT_GT(w.rms(t, t + 0.1), 0.005) << "music at " << t - music << " s";
    // ... and once the hit's own sound is over, nothing is heard.
    EXPECT_LT(w.rms(hit + hitLength + 0.05, w.seconds()), kSilence) << "the music stopped at the death";
    const auto lines = soundLines(g.out.str());
    bool stopped = false;
    for (const auto& l : lines) stopped |= l["name"] == "Bgm" && l["kind"] == "stop_music";
    EXPECT_TRUE(stopped);
}

TEST(WaveTest, AClipMadeOfALoopPlaysItsWholeLengthSeamlesslyAndALoopingSourceGoesOnUntilStopped) {
    const fs::path wave = waveFor("loop.wav");
    std::string why;
    auto al = openedAsADevice([&why] { return backends::openOpenAl(&why); });
    ASSERT_NE(al, nullptr) << why;
    // A steady hum, so a gap or a click at a seam shows as a dip or a jump.
    nlohmann::json data = nlohmann::json::parse(R"({"clips": {"tune": {"tune": {"bpm": 120, "beats": 1,
        "tracks": [{"voice": {"wave": "sine", "gain": 0.5, "env": {"attack": 0, "decay": 0, "sustain": 1,
        "release": 0}}, "legato": 1, "notes": "A3:1"}]}}}})");
    const platform::AudioClip tune{"tune", 2.0f};
    platform::SynthResult made = platform::synthesizeClips(data, {tune}, "test");
    ASSERT_TRUE(made.errors.empty()) << made.errors.front();
    ASSERT_EQ(made.clips.at(0).repeats, 4u) << "a 0.5 s loop four times";
    al->addClips(made.clips);
    platform::SourceSettings once;
    auto source = al->createSource();
    const double start = deviceSeconds(*al);
    al->play(source, tune, once);
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    platform::SourceSettings looping;
    looping.loop = true;
    const double loopStart = deviceSeconds(*al);
    al->play(source, tune, looping);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    const double stopAt = deviceSeconds(*al);
    al->stop(source);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(al->busyVoices(), 0);
    al.reset();
    WaveFile w = WaveFile::read(wave);
    const double on = w.onsetAfter(start - 0.05);
    ASSERT_GE(on, 0.0);
    // Steady all through its 2 s, across the three seams; then silent.
    const double steady = w.rms(on + 0.2, on + 0.3);
    ASSERT_GT(steady, 0.05);
    for (double t = on + 0.01; t + 0.05 < on + 1.99; t += 0.05)
        EXPECT_NEAR(w.rms(t, t + 0.05), steady, 0.1 * steady) << "steady at " << t - on << " s";
    EXPECT_LT(w.rms(on + 2.05, loopStart - 0.01), kSilence) << "the clip stops at its length";
    // The looping source is still playing long after one clip length, until the stop.
    EXPECT_GT(w.rms(loopStart + 2.2, stopAt - 0.05), 0.5 * steady);
    EXPECT_LT(w.rms(stopAt + 0.05, w.seconds()), kSilence);
    // No click at a seam: no step between neighbouring samples beyond a 220 Hz sine's own.
    const size_t first = static_cast<size_t>((on + 0.01) * w.rate);
    const size_t last = static_cast<size_t>((on + 1.99) * w.rate);
    float largest = 0.f;
    for (size_t i = first + 1; i < last; ++i)
        largest = std::max(largest, std::abs(w.samples[i * 2] - w.samples[(i - 1) * 2]));
    const double sineStep = 2 * 3.14159265 * 220.0 / w.rate * steady * std::sqrt(2.0);
    EXPECT_LT(largest, 1.2 * sineStep);
}

TEST(WaveTest, OneShotsOnOneSourceOverlapAndAFullVoicePoolGivesWayToTheNewest) {
    const fs::path wave = waveFor("overlap.wav");
    std::string why;
    auto al = openedAsADevice([&why] { return backends::openOpenAl(&why); });
    ASSERT_NE(al, nullptr) << why;
    nlohmann::json data =
        nlohmann::json::parse(R"({"clips": {"beep": {"layers": [{"wave": "sine", "freq": 440,
        "dur": 0.3, "gain": 0.2, "env": {"attack": 0.01, "decay": 0, "sustain": 1, "release": 0.01}}]}}})");
    const platform::AudioClip beep{"beep", 0.35f};
    al->addClips(platform::synthesizeClips(data, {beep}, "test").clips);
    platform::SourceSettings flat;
    auto source = al->createSource();
    const double single = deviceSeconds(*al);
    al->playOneShot(source, beep, 1.f, flat);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double pair = deviceSeconds(*al);
    al->playOneShot(source, beep, 1.f, flat);
    al->playOneShot(source, beep, 1.f, flat);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // More one-shots than voices: the pool never grows, and the last one asked for sounds.
    for (int i = 0; i < platform::Mixer::kVoices + 8; ++i) al->playOneShot(source, beep, 0.f, flat);
    settle();
    EXPECT_EQ(al->busyVoices(), platform::Mixer::kVoices);
    const double newest = deviceSeconds(*al);
    al->playOneShot(source, beep, 1.f, flat);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    al.reset();
    WaveFile w = WaveFile::read(wave);
    const double one = w.rms(single + 0.05, single + 0.25);
    ASSERT_GT(one, 0.01);
    // Two identical one-shots started together add up: twice the amplitude of one.
    EXPECT_NEAR(w.rms(pair + 0.05, pair + 0.25) / one, 2.0, 0.2);
    EXPECT_NEAR(w.rms(newest + 0.05, newest + 0.25) / one, 1.0, 0.15) << "the newest one-shot took a voice";
}

TEST(WaveTest, AGameWithoutAnyAudioDevicePlaysOnSilentlyAndSaysSoOnce) {
    // The wave driver without a file cannot open: there is no device at all.
    if (configure("", "wave") != fs::path("(no file)"))
        GTEST_SKIP() << "another test of this process configured a working device; run this test on its own";
    std::ostringstream out;
    frontend::Simulator sim(options(), out);
    platform::LogCapture log;
    auto backend =
        openedAsADevice([&sim] { return backends::openAudio(platform::Resources::of(sim.scene())); });
    EXPECT_NE(dynamic_cast<platform::SilentAudioBackend*>(backend.get()), nullptr);
    sim.setAudioBackend(std::move(backend));
    ASSERT_TRUE(sim.start());
    sim.wait(0.5);
    ASSERT_EQ(sim.call("*", "GameSystemExample", "GiveCoin", nullptr), "");
    sim.wait(0.5);
    size_t said = 0;
    for (const std::string& line : log.lines()) said += line.find("no audio device") != std::string::npos;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        said += line.find("no audio device") != std::string::npos;
    EXPECT_EQ(said, 1u) << "one line says the game plays without sound";
    EXPECT_NE(out.str().find(R"("sound":{"name":"Coin","kind":"oneshot"})"), std::string::npos)
        << "the game played on, sound requests and all";
}

TEST(WaveTest, ADeviceLostWhilePlayingTurnsSilentWithOneLineAndTheGamePlaysOn) {
    // A wave file that cannot be written: the device opens, then fails at its first write.
    if (configure("/dev/full") != fs::path("/dev/full"))
        GTEST_SKIP() << "another test of this process configured the device; run this test on its own";
    std::ostringstream out;
    frontend::Simulator sim(options(), out);
    auto backend =
        openedAsADevice([&sim] { return backends::openAudio(platform::Resources::of(sim.scene())); });
    auto* al = dynamic_cast<platform::MixerBackend*>(backend.get());
    ASSERT_NE(al, nullptr) << "the device opens";
    sim.setAudioBackend(std::move(backend));
    ASSERT_TRUE(sim.start());
    paceInRealTime(sim);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(sim.call("*", "GameSystemExample", "PlaySound", nullptr), "");
        sim.wait(0.25);
    }
    EXPECT_TRUE(al->lost());
    const std::string text = out.str();
    size_t said = 0;
    for (size_t at = text.find("audio device was lost"); at != std::string::npos;
         at = text.find("audio device was lost", at + 1))
        ++said;
    EXPECT_EQ(said, 1u);
    size_t coins = 0;
    for (const auto& l : soundLines(text)) coins += l["name"] == "Coin";
    EXPECT_EQ(coins, 4u) << "the game played on";
}

}  // namespace
