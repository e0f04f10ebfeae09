// The engine's mixer: voices start at their command's block and end with their clip, tunes repeat
// their period and loops go on until stopped, every start, stop and change of gain ramps instead
// of stepping, the voice limit lets the newest sound in, buses, master and pause act on what they
// should, clips are resampled to the mixer's rate, and commands are never lost when the queue is
// full. The distance model is checked as a table.
#include "platform/audio/Mixer.h"
#include "platform/audio/SpscQueue.h"
#include "platform/audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using platform::AudioBus;
using platform::MixClip;
using platform::Mixer;
using platform::StereoGain;

namespace {

constexpr int kRate = 48000;
constexpr uint32_t kRamp = kRate / 200;  // a stop or a change of gain, in frames
constexpr uint32_t kAttack = kRate / 1000;

// A clip of `frames` samples all at `level` (of 1), at `rate`.
MixClip flat(uint32_t frames, float level, uint32_t repeats = 1, int rate = kRate) {
    platform::SynthClip c;
    c.name = "flat";
    c.sampleRate = rate;
    c.repeats = repeats;
    c.pcm.assign(frames, static_cast<int16_t>(std::lrint(level * 32768.f)));
    return MixClip::from(c);
}

// Renders `frames` frames in blocks of `block`.
std::vector<float> render(Mixer& m, uint32_t frames, uint32_t block = 480) {
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (uint32_t at = 0; at < frames; at += block)
        m.render(out.data() + 2 * at, std::min(block, frames - at));
    return out;
}

// The frames (left channel) that are not silent.
uint32_t sounding(const std::vector<float>& out) {
    uint32_t n = 0;
    for (size_t i = 0; i < out.size(); i += 2) n += std::abs(out[i]) > 1e-6f;
    return n;
}

float largestStep(const std::vector<float>& out) {
    float step = 0.f;
    for (size_t i = 2; i < out.size(); i += 2) step = std::max(step, std::abs(out[i] - out[i - 2]));
    return step;
}

TEST(MixerTest, AOneShotStartsAtTheNextBlockRampsInAndEndsWithItsClip) {
    Mixer m(kRate);
    const MixClip clip = flat(4800, 0.5f);
    render(m, 480);
    m.start(1, clip, false, false, AudioBus::Effects, 0.8f, 0.5f, {1.f, 0.5f});
    const std::vector<float> out = render(m, 9600);
    EXPECT_LE(out[0], 0.2f / kAttack + 1e-6f) << "a start ramps in from silence";
    // After the attack: level × min(1, volume × scale) × the ear's gain.
    EXPECT_NEAR(out[2 * 1000], 0.5f * 0.4f * 1.f, 1e-4f);
    EXPECT_NEAR(out[2 * 1000 + 1], 0.5f * 0.4f * 0.5f, 1e-4f);
    EXPECT_EQ(sounding(out), 4800u) << "exactly the clip's length";
    EXPECT_LE(largestStep({out.begin(), out.begin() + 2000}), 0.2f / kAttack + 1e-5f)
        << "no step at the start";
    EXPECT_EQ(m.busyVoices(), 0);
    EXPECT_EQ(m.framesRendered(), 480u + 9600u);
}

TEST(MixerTest, ATuneRepeatsItsPeriodALoopGoesOnAndAStopFadesOutWithoutAClick) {
    Mixer m(kRate);
    const MixClip tune = flat(1000, 0.5f, 3);
    m.start(1, tune, true, false, AudioBus::Music, 1.f, 1.f, {});
    EXPECT_EQ(sounding(render(m, 6000)), 3000u) << "three periods, seamless, then silence";

    m.start(2, tune, true, true, AudioBus::Music, 1.f, 1.f, {});
    const std::vector<float> looping = render(m, 48000);
    EXPECT_EQ(sounding(looping), 48000u) << "a looping clip goes past its length";
    m.stop(2);
    const std::vector<float> stopped = render(m, 4800);
    EXPECT_EQ(sounding(stopped), kRamp - 1) << "a stop fades out over its ramp";
    EXPECT_LE(largestStep(stopped), 0.5f / kRamp + 1e-5f);
    EXPECT_EQ(m.busyVoices(), 0);
}

TEST(MixerTest, AnOwnClipReplacesTheSourcesEarlierOneWhileOneShotsOverlap) {
    Mixer m(kRate);
    const MixClip clip = flat(48000, 0.25f);
    m.start(1, clip, false, false, AudioBus::Effects, 1.f, 1.f, {});
    m.start(1, clip, false, false, AudioBus::Effects, 1.f, 1.f, {});
    std::vector<float> out = render(m, 4800);
    EXPECT_NEAR(out[2 * 2000], 0.5f, 1e-4f) << "two one-shots add up";
    m.start(2, clip, true, false, AudioBus::Music, 1.f, 1.f, {});
    m.start(2, clip, true, false, AudioBus::Music, 1.f, 1.f, {});
    out = render(m, 4800);
    EXPECT_NEAR(out[2 * 2000], 0.75f, 1e-4f) << "the second own clip replaced the first";
    EXPECT_EQ(m.busyVoices(), 3);
}

TEST(MixerTest, WhenEveryVoiceIsTakenTheOldestOneShotGivesWayButOwnClipsAreNeverCut) {
    Mixer m(kRate);
    const MixClip quiet = flat(96000, 0.001f);
    const MixClip loud = flat(96000, 0.5f);
    for (uint32_t i = 0; i < Mixer::kVoices + 8; ++i)
        m.start(100, quiet, false, false, AudioBus::Effects, 1.f, 1.f, {});
    m.start(100, loud, false, false, AudioBus::Effects, 1.f, 1.f, {});
    std::vector<float> out = render(m, 4800);
    EXPECT_EQ(m.busyVoices(), Mixer::kVoices);
    EXPECT_NEAR(out[2 * 4000], 0.5f + (Mixer::kVoices - 1) * 0.001f, 1e-3f) << "the newest sounds";

    Mixer owned(kRate);
    for (uint32_t i = 1; i <= Mixer::kVoices; ++i)
        owned.start(i, quiet, true, false, AudioBus::Music, 1.f, 1.f, {});
    owned.start(999, loud, false, false, AudioBus::Effects, 1.f, 1.f, {});
    out = render(owned, 4800);
    EXPECT_EQ(owned.busyVoices(), Mixer::kVoices);
    EXPECT_NEAR(out[2 * 4000], Mixer::kVoices * 0.001f, 1e-3f) << "no own clip was cut for a one-shot";
}

TEST(MixerTest, BusesMasterAndPauseActOnWhatTheyShouldAndRampTheirChanges) {
    Mixer m(kRate);
    const MixClip clip = flat(480000, 0.25f);
    m.start(1, clip, true, true, AudioBus::Music, 1.f, 1.f, {});
    m.start(2, clip, false, false, AudioBus::Effects, 1.f, 1.f, {});
    render(m, 960);
    m.setBusVolume(AudioBus::Music, 0.5f);
    std::vector<float> out = render(m, 960);
    EXPECT_NEAR(out.back(), 0.25f * 0.5f + 0.25f, 1e-4f) << "only the music is halved";
    EXPECT_LE(largestStep(out), 0.125f / kRamp + 1e-5f);

    m.setMasterVolume(0.f);
    out = render(m, 960);
    EXPECT_EQ(out.back(), 0.f) << "muted";
    EXPECT_LE(largestStep(out), 0.375f / kRamp + 1e-5f);
    m.setMasterVolume(1.f);
    render(m, 960);

    // Paused, every voice holds: after a long pause the one-shot still has the rest it had.
    const uint64_t before = m.framesRendered();
    m.setPaused(true);
    out = render(m, 48000);
    EXPECT_EQ(sounding(out), kRamp - 1);
    m.setPaused(false);
    m.stop(1);
    out = render(m, 480000);
    EXPECT_NEAR(static_cast<double>(sounding(out)), 480000.0 - static_cast<double>(before) - kRamp,
                2.0 * kRamp)
        << "the one-shot went on from where the pause held it";
}

TEST(MixerTest, AClipAtAnotherRateIsResampledToTheMixersRate) {
    Mixer m(kRate);
    const MixClip clip = flat(2400, 0.5f, 1, 24000);
    m.start(1, clip, false, false, AudioBus::Effects, 1.f, 1.f, {});
    const std::vector<float> out = render(m, 9600);
    EXPECT_NEAR(static_cast<double>(sounding(out)), 4800.0, 2.0) << "0.1 s at 24 kHz is 0.1 s at 48 kHz";
    EXPECT_NEAR(out[2 * 2000], 0.5f, 1e-4f);
}

TEST(MixerTest, CommandsThatDoNotFitTheQueueWaitAndArriveInOrder) {
    Mixer m(kRate);
    const MixClip clip = flat(48000, 0.5f);
    m.start(7, clip, true, true, AudioBus::Music, 1.f, 1.f, {});
    for (int i = 0; i < 3000; ++i) m.update(7, 0.25f, {}, true);  // more than the queue holds
    m.stop(7);
    EXPECT_FALSE(m.flush());
    for (int i = 0; i < 4; ++i) {
        render(m, 480);
        m.flush();
    }
    EXPECT_TRUE(m.flush());
    EXPECT_EQ(sounding(render(m, 4800)), 0u) << "the stop, sent last, came last";
}

TEST(MixerTest, TheDistanceModelAttenuatesByRollOffDownToItsFloorAndPansAtConstantPower) {
    const platform::Quat ahead{1.f, 0.f, 0.f, 0.f};
    struct Case {
        platform::RolloffMode rolloff;
        float blend;
        platform::Vec3 at;
        float left, right;
    };
    using R = platform::RolloffMode;
    const float r2 = std::sqrt(2.f);
    const Case cases[] = {
        {R::Logarithmic, 0.f, {0, 0, 30}, 1.f, 1.f},         // not positional
        {R::Logarithmic, 1.f, {0, 0, 1}, 1.f, 1.f},          // at the minimum distance
        {R::Logarithmic, 1.f, {0, 0, 0.2f}, 1.f, 1.f},       // inside it: full
        {R::Logarithmic, 1.f, {0, 0, 10}, 0.1f, 0.1f},       // min / distance
        {R::Logarithmic, 1.f, {0, 0, 40}, 0.05f, 0.05f},     // the floor at the maximum, 20
        {R::Linear, 1.f, {0, 0, 10.5f}, 0.5f, 0.5f},         // half way from 1 to 20
        {R::Linear, 1.f, {0, 0, 40}, 0.f, 0.f},              // silent past the maximum
        {R::Logarithmic, 1.f, {1, 0, 0}, 0.f, r2},           // to the right
        {R::Logarithmic, 1.f, {-10, 0, 0}, 0.1f * r2, 0.f},  // to the left, far
        {R::Logarithmic, 0.5f, {0, 0, 10}, 0.55f, 0.55f},    // half positional
    };
    for (const Case& c : cases) {
        platform::SourceSettings s;
        s.rolloff = c.rolloff;
        s.spatialBlend = c.blend;
        s.minDistance = 1.f;
        s.maxDistance = 20.f;
        s.position = c.at;
        const StereoGain g = platform::spatialGain(s, platform::Vec3(0.f), ahead);
        EXPECT_NEAR(g.left, c.left, 1e-4f) << c.at.x << "," << c.at.z << " blend " << c.blend;
        EXPECT_NEAR(g.right, c.right, 1e-4f) << c.at.x << "," << c.at.z << " blend " << c.blend;
    }
    // The listener's turn counts: facing +x, a source ahead of the world's +x is straight ahead.
    platform::SourceSettings s;
    s.spatialBlend = 1.f;
    s.position = {5, 0, 0};
    const StereoGain turned = platform::spatialGain(
        s, platform::Vec3(0.f), glm::angleAxis(glm::radians(90.f), platform::Vec3(0, 1, 0)));
    EXPECT_NEAR(turned.left, turned.right, 1e-4f);
}

TEST(SpscQueueTest, EveryValueArrivesOnceAndInOrderAcrossTwoThreads) {
    platform::SpscQueue<uint32_t, 64> q;
    constexpr uint32_t kCount = 200000;
    std::thread producer([&] {
        for (uint32_t i = 0; i < kCount;)
            if (q.push(i)) ++i;
    });
    uint32_t expected = 0;
    bool inOrder = true;
    while (expected < kCount) {
        uint32_t v;
        if (!q.pop(v)) continue;
        inOrder = inOrder && v == expected;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    uint32_t v;
    EXPECT_FALSE(q.pop(v));
}

}  // namespace
