// The 3D world renderer: draws the scene's objects with looks as instanced coloured boxes, lit
// by one directional light and a sky/ground ambient, with soft blob shadows, a distance fog
// into the sky colour and shimmering water. OpenGL ES 3.0 / GLSL ES 3.00 only, so the browser
// build (WebGL2) runs it unchanged.
//
// It reads the scene once per drawn frame and owns no game state. Create it once a context is
// current, call init() (an empty result means ready, otherwise one message says what failed and
// draw() does nothing), then draw(scene, viewport) for each frame, before the UI — or, in a front
// end that draws the screens too, drawWorld(), which puts the sky behind a frame with no world.
#pragma once

#include "backends/gl/WorldFrame.h"
#include "platform/render/Palette.h"

#include <GLES3/gl3.h>

#include <memory>
#include <string>

namespace platform {
class AssetReader;
class Scene;
}  // namespace platform

namespace gl {

class UiRenderer;

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct WorldRendererOptions {
    // The palette that looks name their colours from: a file of `assets` (empty: the
    // default asset folder, platform::Resources::defaultAssets).
    std::string paletteFile = "palette.json";
    // The palette whose colours stay apart for the common kinds of colour blindness, drawn when
    // the player's view options ask for it; unreadable, the standard palette is drawn instead.
    std::string colourSafePaletteFile = "palette-colour-safe.json";
    std::shared_ptr<const platform::AssetReader> assets;
};

// What the last draw did.
struct WorldFrameStats {
    int drawCalls = 0;
    size_t boxes = 0;
    size_t shadows = 0;
    size_t objectsDrawn = 0;
    size_t objectsCulled = 0;
};

class WorldRenderer {
  public:
    WorldRenderer() = default;
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Reads the palette and builds the GL objects in the current context. Returns "" when ready,
    // else one message (no context, a shader that failed, an unreadable palette).
    std::string init(const WorldRendererOptions& options = {});
    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    // The context that held the GL objects is gone, and they with it (a phone's GL view drops its
    // context on pause): forgets them without deleting anything, since a new context may have
    // given the same names to others. init() in the new context makes them all again.
    void contextLost();

    // Draws the world seen by the scene's main camera into the bound framebuffer, with the sky
    // behind it. With nothing to draw (no camera, or the frames before the first chunk is
    // placed), it only clears the depth: skyDrawn() says whether the sky was drawn. Leaves depth test,
    // blending and culling off and no program bound.
    void draw(const platform::Scene& scene, Viewport viewport);
    // The CPU half of draw(): reads the scene into the frame's boxes and shadows. A draw() for
    // the same viewport right after it, the scene unchanged, draws them; without it draw() reads
    // the scene itself.
    void prepare(const platform::Scene& scene, Viewport viewport);
    // What the frame prepare() read shows, in one number: two frames with the same digest look
    // the same (the view, every box and shadow, the water's ripple).
    uint64_t frameDigest() const { return digest_; }
    bool skyDrawn() const { return skyDrawn_; }
    // The sky's colours: at the top of the view and at the horizon (where the fog fades to).
    const glm::vec3& skyTop() const { return sky_; }
    const glm::vec3& skyHorizon() const { return horizon_; }

    const WorldFrameStats& lastStats() const { return stats_; }
    const platform::Palette& palette() const { return palette_; }

  private:
    void release();
    void setInstanceOffset(size_t first);

    bool ready_ = false;
    bool skyDrawn_ = false;
    std::string error_;
    platform::Palette palette_;
    platform::Palette colourSafePalette_;
    bool colourSafeReady_ = false;
    WorldFrameBuilder builder_{palette_};
    WorldFrame frame_;
    std::vector<BoxInstance> water_;  // the frame's water boxes, set aside while the rest is packed
    WorldFrameStats stats_;
    bool prepared_ = false;
    Viewport preparedFor_;
    uint64_t digest_ = 0;

    GLuint boxProgram_ = 0, waterProgram_ = 0, shadowProgram_ = 0, skyProgram_ = 0;
    GLuint boxVao_ = 0, shadowVao_ = 0, skyVao_ = 0;
    GLuint cubeVbo_ = 0, cubeIbo_ = 0, boxInstances_ = 0, quadVbo_ = 0, shadowInstances_ = 0;
    size_t boxCapacity_ = 0, shadowCapacity_ = 0;

    struct BoxUniforms {
        GLint viewProjection, eye, lightDir, lightColor, skyAmbient, groundAmbient, fogColor, fog, time,
            skyTop, skyRows;
    } boxU_{}, waterU_{};
    struct ShadowUniforms {
        GLint viewProjection, y, color, eye, fogColor, fog;
    } shadowU_{};
    struct SkyUniforms {
        GLint top, horizon;
    } skyU_{};

    // Colours of the light and the air, from the palette (with fallbacks).
    glm::vec3 sky_{0.56f, 0.83f, 0.96f}, horizon_{0.85f, 0.94f, 0.98f};
    glm::vec3 light_{1.f, 0.96f, 0.88f}, skyAmbient_{0.55f, 0.62f, 0.72f},
        groundAmbient_{0.36f, 0.33f, 0.28f};
    glm::vec3 shadowColor_{0.12f, 0.16f, 0.24f};
};

// A frame's world, for a front end that draws the screens over it: the world and its sky, or,
// in a frame with no world to draw, the sky alone as the screens' backdrop (drawn through their
// program and state, so that a software rasterizer has a shader fewer to compile before the
// first frame), or, where neither renderer is ready, the framebuffer cleared to the sky colour.
void drawWorld(WorldRenderer& world, UiRenderer& ui, const platform::Scene& scene, Viewport viewport);

}  // namespace gl
