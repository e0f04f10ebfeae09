// A small picture of an object as the game draws it — its looks' boxes, seen from the front and
// a little above, lit from above — for the window's icon. Made on the CPU by casting a few rays
// through every pixel: no context needed, and it may run on any thread once the boxes are taken
// from the scene.
#pragma once

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <vector>

namespace platform {
class Object;
class Palette;
}  // namespace platform

namespace gl {

// The boxes of an object tree, in the space of its root (the unit cube to there), coloured.
struct IconModel {
    struct Box {
        glm::mat4 toRoot;
        uint32_t color;  // RGBA8, red in the lowest byte
    };
    std::vector<Box> boxes;
};

// Every box of the active looks under `root` (itself included), coloured from `palette`; an
// unknown colour is left out. Reads the scene: call it where the scene may be read.
IconModel iconModel(const platform::Object& root, const platform::Palette& palette);

// A square picture `size` pixels wide of the model, fitted with a small margin, on a
// transparent ground with a thin dark outline; straight alpha, top row first. Empty pixels only
// for a model without boxes.
std::vector<uint8_t> paintIcon(const IconModel& model, int size);

}  // namespace gl
