// The CPU half of drawing the world: one walk of the scene that turns every visible object's
// looks into box instances (a 3x4 world matrix and a colour each) and blob shadows, seen through
// the main camera. No GL here, so the walk can be measured and tested without a context.
//
// The scene is only read. What the walk derives from a looks once and reuses (its boxes' matrices
// and colours) is kept here, by the looks' liveness cell and checked against its generation, and
// by the game's serial: looks made in the room of destroyed ones, or a new game made where an old
// one was, are never taken for what was there before.
//
// Animals and chests (the looks that cast a shadow) that appear — made, or taken active from a
// pool, as a lane sends a runner out — grow from the ground to their size in a fraction of a
// second of game time instead of popping up whole, and come out of the haze (their colour from
// the sky's horizon colour to their own): a wide screen sees past where lanes send runners out,
// and there they fade in rather than appear from nothing. Drawing only, nothing of the game
// changes.
#pragma once

#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/Palette.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform {
class Scene;
class Object;
class Looks;
}  // namespace platform

namespace gl {

// One box as the shader reads it: the rows of its world matrix (unit cube to world) and its
// colour; a colour alpha below 255 marks water, which shimmers.
struct BoxInstance {
    glm::vec4 rows[3];
    uint32_t color;
};

// A soft dark ellipse on the ground: centre (x, z), the two half axes in the ground plane, and
// its strength.
struct ShadowInstance {
    float centerX, centerZ;
    float axisAX, axisAZ;
    float axisBX, axisBZ;
    float strength;
    float unused;
};

struct WorldView {
    bool hasCamera = false;
    glm::mat4 viewProjection{1.f};
    platform::Vec3 eye{0.f};
    float fogStart = 0.f;
    float fogEnd = 0.f;
};

struct WorldFrame {
    WorldView view;
    std::vector<BoxInstance> boxes;
    std::vector<ShadowInstance> shadows;
    size_t objectsDrawn = 0;   // objects with looks that passed the view test
    size_t objectsCulled = 0;  // objects with looks outside the view
    void clear();
};

// The height of the ground's top face in world units: shadows lie on it.
constexpr float kGroundTop = 0.f;

class WorldFrameBuilder {
  public:
    // How long an appearing animal or chest takes to grow to its size, in seconds of game time.
    static constexpr float kGrowSeconds = 0.3f;
    // How long it takes to come out of the haze to its own colour.
    static constexpr float kFadeSeconds = 0.6f;

    explicit WorldFrameBuilder(const platform::Palette& palette) : palette_(&palette) {}

    // Fills `out` (reusing its storage) from the scene as it stands, for a view of the given
    // width / height ratio. Without a main camera the frame has no view and no instances.
    void build(const platform::Scene& scene, float aspect, WorldFrame& out);
    // The palette looks are coloured from (kept alive by the caller); a change recolours them.
    void setPalette(const platform::Palette& palette) { palette_ = &palette; }
    // Reduced motion: no trot and no pop, things stand and appear at their size.
    void setReducedMotion(bool on) { reducedMotion_ = on; }

  private:
    // What the walk keeps of one looks: each box's local matrix (rows of a 3x4) and resolved
    // colour, a sphere around all boxes, the palette and box count they were made for (either
    // changing makes them again), and for the pop, when it appeared and the last walk that met it.
    struct Prepared {
        uint32_t generation = 0;  // of the looks' liveness cell when made; 0: for none
        const platform::Palette* palette = nullptr;
        size_t boxCount = 0;
        std::vector<glm::vec4> rows;   // 3 per box
        std::vector<uint32_t> colors;  // RGBA8, one per box
        platform::Vec3 sphereCenter{0.f};
        float sphereRadius = 0.f;
        double since = 0.0;
        uint64_t walk = 0;
    };

    void visit(const platform::Object& o, const glm::mat4& parent, WorldFrame& out);
    // The kept record of `looks`, made or made again as needed; valid until the next call.
    Prepared& preparedFor(const platform::Looks& looks);
    // The size factor of a shadow-casting object this frame: below 1 (a little above, at the
    // end of the pop) while it grows in.
    float growth(const Prepared& prep) const;
    // How far out of the haze: 0 just appeared, 1 its own colour.
    float clearing(const Prepared& prep) const;
    void prepare(const platform::Looks& looks, Prepared& prep);
    // A new game: forgets what was kept of the last one (keeping the room it took).
    void forgetGame(uint64_t serial);

    const platform::Palette* palette_;
    uint32_t haze_ = 0;  // the palette's horizon colour, RGBA8, this walk
    bool reducedMotion_ = false;
    // The main camera found last time, kept while it stays the scene's tagged, active camera:
    // looking it up walks the whole scene.
    platform::Ref<platform::Object> camera_;
    glm::vec4 planes_[6];
    std::unordered_set<std::string> reported_;  // colour names already logged as unknown
    uint64_t game_ = 0;                         // the serial of the scene walked last (0: none yet)
    std::vector<uint32_t> slotRecord_;          // by liveness slot: index + 1 into records_, 0 for none
    std::vector<Prepared> records_;
    uint64_t walk_ = 0;  // walks of this game
    double now_ = 0.0;
};

}  // namespace gl
