// A sound clip as the game sees it: a name the audio backend resolves to samples, and its length
// in seconds of game time. Clips are small values; copying one copies the name and the length.
// An empty clip (no name) stands for "no clip".
#pragma once

#include <string>

namespace platform {

struct AudioClip {
    std::string name;
    float length = 0.f;  // seconds

    bool empty() const { return name.empty(); }
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const AudioClip&) const = default;
};

}  // namespace platform
