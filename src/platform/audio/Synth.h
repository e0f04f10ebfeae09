// Synth: a small synthesizer that makes every sound clip from a description in data (oscillators,
// noise, envelopes, a filter, and note sequences for tunes), so no sound file ships with the game
// and a sound designer tunes a clip by editing JSON. It knows clip names and lengths only; what a
// clip is for is the content's business. The data format is documented in assets/audio/README.md.
#pragma once

#include "platform/resources/AudioClip.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A clip's samples: mono 16-bit at `sampleRate`. `pcm` holds one period that plays `repeats`
// times in a row (a tune's loop, rendered once), so the clip lasts repeats * pcm.size() samples.
// A period is made to wrap: its end runs into its start without a click.
struct SynthClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<int16_t> pcm;
    uint32_t repeats = 1;

    double seconds() const {
        return static_cast<double>(pcm.size()) * repeats / static_cast<double>(sampleRate);
    }
    // The sample at index i of the whole clip (i < repeats * pcm.size()).
    int16_t at(size_t i) const { return pcm[i % pcm.size()]; }
};

struct SynthResult {
    std::vector<SynthClip> clips;     // one per clip that could be made, in the order asked
    std::vector<std::string> errors;  // one line per clip that could not, naming it and the field
};

// Makes each clip of `clips` from its description under "clips" in `data`, at the clip's own
// length. `file` names the data in error lines ("audio/synth.json: hop: layers/0/env/attack:
// expected a number of seconds >= 0, found string"). A clip without a description, or with a
// bad one, is left out with an error line; the others are still made.
SynthResult synthesizeClips(const nlohmann::json& data, const std::vector<AudioClip>& clips,
                            std::string_view file);

// The same, one clip at a time: each clip is handed to `take` as soon as it is made (its samples
// may be moved out), so a caller that uploads each clip and drops it holds the samples of one
// clip at a time rather than of all of them. Returns the error lines.
std::vector<std::string> synthesizeClips(const nlohmann::json& data, const std::vector<AudioClip>& clips,
                                         std::string_view file, const std::function<void(SynthClip&)>& take);

}  // namespace platform
