// The clip synthesizer: the shipped clip descriptions make every clip of the shipped clip list at
// its length, sounding and without clicks; the tune's loop runs into itself seamlessly; bad
// descriptions are refused with the clip and the field named, and the other clips are still made.
#include "platform/audio/Synth.h"
#include "platform/core/Context.h"
#include "platform/resources/Resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

using platform::AudioClip;
using platform::Resources;
using platform::SynthClip;
using platform::synthesizeClips;
using testing::HasSubstr;

namespace {

double rms(const SynthClip& c, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(c.at(i)) * c.at(i);
    return std::sqrt(sum / double(std::max<size_t>(1, to - from))) / 32768.0;
}

// The largest step between neighbouring samples over [from, to).
int maxStep(const SynthClip& c, size_t from, size_t to) {
    int step = 0;
    for (size_t i = from + 1; i < to; ++i) step = std::max(step, std::abs(int(c.at(i)) - int(c.at(i - 1))));
    return step;
}

struct Shipped {
    std::vector<AudioClip> clips;
    platform::SynthResult made;
    Shipped() {
        platform::Context game;  // the shipped assets, read in a game of their own
        clips = Resources::of(game).clips();
        std::string error;
        auto data = Resources::of(game).loadData("audio/synth", &error);
        EXPECT_TRUE(data) << error;
        if (data) made = synthesizeClips(*data, clips, "audio/synth.json");
    }
};

const Shipped& shipped() {
    static const Shipped s;
    return s;
}

TEST(SynthTest, ShippedDescriptionsMakeEveryClipAtItsLengthSoundingAndWithoutClicks) {
    const Shipped& s = shipped();
    EXPECT_THAT(s.made.errors, testing::IsEmpty());
    ASSERT_FALSE(s.clips.empty());
    ASSERT_EQ(s.made.clips.size(), s.clips.size());
    for (size_t k = 0; k < s.clips.size(); ++k) {
        const AudioClip& want = s.clips[k];
        const SynthClip& c = s.made.clips[k];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(c.name, want.name);
        EXPECT_NEAR(c.seconds(), want.length, 1.0 / c.sampleRate);
        const size_t n = c.pcm.size() * c.repeats;
        EXPECT_GT(rms(c, 0, n), 0.01) << "the clip is heard";
        int peak = 0;
        for (int16_t v : c.pcm) peak = std::max(peak, std::abs(int(v)));
        EXPECT_LT(peak, 32000) << "no sample at full scale: nothing clips";
        if (c.repeats > 1) continue;  // the tune: its seam is checked below
        // A one-shot starts from silence and ends in it: no click at either end.
        EXPECT_LT(std::abs(int(c.at(0))), 200);
        EXPECT_LT(std::abs(int(c.at(n - 1))), 200);
    }
}

TEST(SynthTest, TheTuneRepeatsItsLoopOverTheClipAndTheSeamIsNoStepAtAll) {
    const Shipped& s = shipped();
    const SynthClip* tune = nullptr;
    for (const SynthClip& c : s.made.clips)
        if (c.repeats > 1) tune = &c;
    ASSERT_NE(tune, nullptr) << "the music is made of a loop";
    const size_t period = tune->pcm.size();
    // Around the seam (end of one period into the next) the signal moves no more than it does
    // anywhere inside the loop.
    const int inside = maxStep(*tune, 0, period);
    const int seam = maxStep(*tune, period - 64, period + 64);
    EXPECT_LE(seam, inside);
    EXPECT_LT(std::abs(int(tune->at(period)) - int(tune->at(period - 1))), std::max(64, inside / 2));
    EXPECT_GT(rms(*tune, period - 4410, period), 0.005) << "music is still playing at the seam";
}

TEST(SynthTest, BadDescriptionsNameTheClipAndTheFieldAndTheOtherClipsAreStillMade) {
    struct Case {
        const char* description;
        const char* error;
    };
    const Case cases[] = {
        {R"({"layers": [{"wave": "sine", "freq": 440, "dur": 0.1, "env": {"attack": "soon"}}]})",
         "bad: layers/0/env/attack: expected a number of seconds, found string"},
        {R"({"layers": [{"wave": "kazoo", "freq": 440, "dur": 0.1}]})",
         "bad: layers/0/wave: expected one of sine, triangle, square, saw, noise, found \"kazoo\""},
        {R"({"layers": [{"wave": "sine", "dur": 0.1}]})", "bad: layers/0/freq: missing"},
        {R"({"layers": [{"wave": "sine", "freq": 440}]})", "bad: layers/0/dur: missing"},
        {R"({"layers": [{"wave": "sine", "freq": -5, "dur": 0.1}]})",
         "bad: layers/0/freq: expected a number of Hz from 1 to 20000, found -5"},
        {R"({"layers": [{"wave": "sine", "freq": 440, "dur": 0.1, "atack": 1}]})",
         "bad: layers/0/atack: unknown field"},
        {R"({"layers": [{"wave": "sine", "freq": 440, "dur": 0.1, "filter": {"type": "notch", "cutoff": 9}}]})",
         "bad: layers/0/filter/type: expected one of lowpass, highpass, bandpass"},
        {R"({"tune": {"bpm": 120, "beats": 3, "tracks": []}})",
         "bad: tune/beats: a loop of 1.5 s does not divide the clip's length of 2 s"},
        {R"({"tune": {"bpm": 120, "beats": 4, "tracks": [{"voice": {}, "notes": "C4 H9"}]}})",
         "bad: tune/tracks/0/notes (note 1 \"H9\"): expected a note like C4"},
        {R"({"tune": {"bpm": 120, "beats": 4, "tracks": [{"voice": {}, "notes": "C4:3"}]}})",
         "bad: tune/tracks/0/notes: the notes last 3 beats, which does not divide the loop of 4 beats"},
        {R"({"tune": {"bpm": 120, "beats": 4, "tracks": [{"voice": {"wave": "sine"}, "notes": "x:4"}]}})",
         "bad: tune/tracks/0/notes (note 0 \"x:4\"): \"x\" plays the voice's own pitch, and this voice has "
         "no freq"},
        {R"("loud")", "bad: expected a clip description object, found string"},
    };
    const std::vector<AudioClip> clips = {{"good", 0.5f}, {"bad", 2.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        nlohmann::json data = {{"clips",
                                {{"good", {{"layers", {{{"wave", "sine"}, {"freq", 440}, {"dur", 0.2}}}}}},
                                 {"bad", nlohmann::json::parse(c.description)}}}};
        platform::SynthResult r = synthesizeClips(data, clips, "synth.json");
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_THAT(r.errors[0], HasSubstr(std::string("synth.json: ") + c.error));
        ASSERT_EQ(r.clips.size(), 1u);
        EXPECT_EQ(r.clips[0].name, "good");
    }
    // A clip of the list without any description is named too.
    platform::SynthResult r =
        synthesizeClips(nlohmann::json{{"clips", nlohmann::json::object()}}, clips, "s.json");
    EXPECT_THAT(r.errors, testing::ElementsAre(HasSubstr("s.json: good: no description"),
                                               HasSubstr("s.json: bad: no description")));
    EXPECT_THAT(synthesizeClips(nlohmann::json::array(), clips, "s.json").errors,
                testing::ElementsAre(HasSubstr("s.json: expected an object with \"clips\"")));
}

}  // namespace
