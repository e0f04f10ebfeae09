// Rendering the mix allocates nothing, whatever the commands ask for: starts beyond the voice
// limit, stops, new gains, bus and master changes, pause. Part of the allocation-counting program.
#include "platform/audio/Mixer.h"
#include "platform/audio/Synth.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(MixerAllocations, RenderingAllocatesNothingWhateverTheCommands) {
    SynthClip made;
    made.name = "clip";
    made.pcm.assign(20000, 1000);
    made.repeats = 2;
    const MixClip clip = MixClip::from(made);
    Mixer mixer(48000);
    std::vector<float> out(2 * 4096);
    for (uint32_t i = 0; i < 2 * Mixer::kVoices; ++i)
        mixer.start(i % 7, clip, i % 3 == 0, i % 5 == 0, i % 2 ? AudioBus::Music : AudioBus::Effects, 1.f,
                    0.5f, {0.5f, 1.f});
    mixer.update(3, 0.2f, {1.f, 0.f}, true);
    mixer.stop(1);
    mixer.setBusVolume(AudioBus::Music, 0.3f);
    mixer.setMasterVolume(0.7f);
    mixer.setPaused(true);

    const uint64_t before = bench_support::allocationCount();
    mixer.render(out.data(), 480);
    mixer.render(out.data(), 4096);  // longer than one block
    mixer.render(out.data(), 1);
    EXPECT_EQ(bench_support::allocationCount() - before, 0u);
    EXPECT_EQ(mixer.framesRendered(), 480u + 4096u + 1u);
}

}  // namespace
}  // namespace platform
