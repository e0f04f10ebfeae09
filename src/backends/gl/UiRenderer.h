// UiRenderer: draws the screens — every canvas of the scene with its images, texts and group
// transparency in draw order (platform::UiTree), then the immediate-mode labels — over the world,
// in one pass of textured quads. Pictures come from UiPictures, painted when first shown at the
// size they are shown (again, larger, if they grow), text from UiFont's distance images with an
// outline that keeps it readable over any background; both are made only for what a frame
// shows, on a few worker threads, and kept in one RGBA atlas that grows as it fills (one
// texture: a software rasterizer compiles the screens' shader much sooner with one sampler).
//
// OpenGL ES 3.0 / GLSL ES 3.00 (desktop GL 3.3 core gets the same shaders as GLSL 3.30). Create
// it once a context is current, init() (an empty result means ready; else one message and draw()
// does nothing), then draw() after the world for every frame. prepare() before the world's draw
// lets the pictures and glyphs a frame newly needs be made while the world is drawn. It reads
// the scene and owns no game state.
#pragma once

#include "backends/gl/UiFont.h"
#include "backends/gl/UiPictures.h"
#include "platform/ui/UiTree.h"
#include "platform/ui/UiTypes.h"

#include <GLES3/gl3.h>

#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {
class Scene;
}

namespace gl {

struct UiRendererOptions {
    // Files of `assets` (empty: the default asset folder, platform::Resources::defaultAssets).
    std::vector<std::string> fontFiles = UiFont::defaultFiles();
    std::shared_ptr<const platform::AssetReader> assets;
};

// One line of laid-out text: where each glyph goes, in screen pixels.
struct PlacedGlyph {
    UiFont::Glyph glyph;
    float x = 0.f;  // pen position
    float baseline = 0.f;
};

// Lays `text` out in `rect` (screen pixels, origin bottom-left) at `px` pixels per em: lines
// break at '\n', and where a line would pass the rectangle's width, at the last space (or between
// any two Japanese characters). Placed by the nine-way alignment.
void layoutText(const UiFont& font, std::u32string_view text, float px, const platform::Rect& rect,
                platform::TextAnchor alignment, std::vector<PlacedGlyph>& out);

// How many pictures were painted and glyphs made so far, and how long drawing waited for them
// (start-up reports).
struct UiBakeStats {
    int pictures = 0;
    int glyphs = 0;
    double waitSeconds = 0.0;  // the drawing thread waited this long for the workers
};

class UiRenderer {
  public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    std::string init(const UiRendererOptions& options = {});
    bool ready() const { return ready_; }
    // The context that held the GL objects is gone, and they with it (a phone's GL view drops its
    // context on pause): forgets them, and the pictures and glyphs the atlas held, without
    // deleting anything, since a new context may have given the same names to others. init() in
    // the new context makes them all again.
    void contextLost();
    // Whether the renderer's objects exist in the current context: false after init() in a
    // context that has since been replaced by a new one (which holds none of them).
    bool objectsInCurrentContext() const { return ready_ && glIsProgram(program_) == GL_TRUE; }
    // Drops what can be made again (memory is short): the painted pictures and glyphs, the atlas
    // starting over at its first size; each is made again when a frame next shows it. Call it
    // with the renderer's context current.
    void dropCaches();
    // A problem that does not stop drawing (a font file missing: the next face stands in).
    const std::string& warning() const { return warning_; }
    const UiFont& font() const { return font_; }

    // Reads what the screens show this frame (the immediate-mode pass, platform::Gui::drawFrame,
    // runs here) and starts making the pictures and glyphs that are not made yet, on worker
    // threads. Optional: draw() does it when it was not done for this frame. The scene must not
    // change between prepare() and draw().
    void prepare(platform::Scene& scene, int width, int height);
    // What the screens prepare() read show, in one number: two frames with the same digest look
    // the same (every element's place, picture or text and colour, and the labels).
    uint64_t frameDigest() const { return digest_; }
    // Draws the screens into the bound framebuffer of width x height pixels. Leaves blending off.
    void draw(platform::Scene& scene, int width, int height);
    // A notice over everything drawn so far (the window's "Paused"): the screen dimmed, the text
    // large in the middle.
    void drawNotice(const std::string& text, int width, int height);
    // A small strip across the bottom of the screen with one line (or two) of `text`, over
    // whatever was drawn: a notice to the player that leaves the game playable. It keeps clear of
    // the buttons of the screens drawn last (draw() before it): the widest stretch of the bottom
    // between them.
    void drawBanner(const std::string& text, int width, int height);
    // Fills the framebuffer with the sky behind the world: `horizon` at the bottom edge, rising
    // smoothly to `top` at the top edge. Through the screens' own program and state, so that a
    // software rasterizer has one shader fewer to compile before the first frame. Call it before
    // the world's draw; false (nothing drawn) when the renderer is not ready.
    bool drawBackdrop(const platform::Color& top, const platform::Color& horizon, int width, int height);

    int lastDrawCalls() const { return drawCalls_; }
    // The atlas's size now, in texels.
    int spriteAtlasWidth() const { return spriteW_; }
    int spriteAtlasHeight() const { return spriteH_; }
    // Pixels of the picture of `name` as painted now (0 x 0 when it is not).
    std::pair<int, int> paintedSize(const std::string& name) const;
    const UiBakeStats& bakeStats() const { return bake_; }
    size_t lastQuads() const { return quads_; }

  private:
    struct Vertex {
        float x, y, u, v;
        uint8_t color[4];
        uint8_t outline[4];
        float pxPerBase, outlinePx;  // a glyph's scale (0 for a picture) and outline width
    };
    struct AtlasRect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    struct Shelf {
        int y, height, x;
    };
    struct SpriteEntry {
        bool ok = false;
        AtlasRect rect;
        Picture info;  // sizes and border; pixels dropped after upload
        float scale = 0.f;
    };
    struct GlyphEntry {
        AtlasRect rect;  // empty for blank glyphs
        int xoff = 0, yoff = 0;
    };
    // What a frame needs made: pictures at a scale, glyphs. Filled by prepare(), made by workers.
    struct PictureJob {
        std::string name;
        float scale = 1.f;
        Picture picture;
        bool painted = false;
    };
    struct GlyphJob {
        UiFont::Glyph glyph;
        GlyphImage image;
    };

    static uint64_t glyphKey(UiFont::Glyph g) {
        return (static_cast<uint64_t>(g.face) << 32) | static_cast<uint32_t>(g.index);
    }
    static bool pack(std::vector<Shelf>& shelves, int atlasW, int atlasH, int w, int h, AtlasRect& out);
    // The scale the picture `name` must be painted at to be drawn in `r` (0 when there is no
    // picture of that name).
    static float neededScale(const std::string& name, const platform::Rect& r, float canvasScale);
    void need(const std::string& name, const platform::Rect& r, float canvasScale);
    void need(const std::string& text);
    void gatherNeeds(platform::Scene& scene);
    // Finds the first element that is a dimming shade over the whole screen (shadeIndex_, shade_).
    void findShade(int width, int height);
    void shadeMesh();
    void startJobs();
    void finishJobs();
    // Puts a made picture or glyph into the atlas; false when the atlas is full.
    bool storePicture(PictureJob& job);
    bool storeGlyph(GlyphJob& job);
    // Empties the atlas, at `w` x `h` texels (what was in it is made again when next needed).
    void resetSprites(int w, int h);
    const SpriteEntry& sprite(const std::string& name);
    // Says once per name that a sprite has no picture and is drawn as its tint colour.
    void reportUnknownSprite(const std::string& name);
    // Where plain rectangles sample the atlas: inside its white block.
    std::pair<float, float> whiteUv() const;
    const GlyphEntry* glyph(UiFont::Glyph g);
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              const platform::Color& c);
    void image(const platform::Rect& r, const std::string& spriteName, platform::Color c, float scale);
    void text(const platform::Rect& r, const std::string& text, float px, platform::Color c,
              platform::TextAnchor alignment);
    void release();
    void submit(int width, int height);

    bool ready_ = false;
    std::string warning_;
    UiFont font_;
    // Where drawBanner's strip goes: screen pixels, from the bottom-left.
    platform::Rect bannerStrip(float width, float stripHeight) const;
    platform::UiTree tree_;
    bool prepared_ = false;  // prepare() ran for the frame draw() is about to draw
    uint64_t digest_ = 0;
    // The element of tree_ that is a dimming shade over the whole screen, drawn as a mesh of its
    // gradient through the flat program, and where that mesh is in vertices_.
    int shadeIndex_ = -1;
    RadialGradient shade_{};
    platform::Rect shadeRect_;
    size_t shadeFirst_ = 0, shadeEnd_ = 0;
    bool atlasReset_ = false;  // an atlas was emptied while storing this frame's jobs
    std::vector<PictureJob> pictureJobs_;
    std::vector<GlyphJob> glyphJobs_;
    std::vector<std::future<void>> workers_;
    std::vector<Vertex> vertices_;
    std::vector<PlacedGlyph> placed_;
    std::u32string decoded_;
    int drawCalls_ = 0;
    size_t quads_ = 0;

    GLuint program_ = 0, flatProgram_ = 0, vao_ = 0, vbo_ = 0, spriteTex_ = 0;
    GLint flatViewportLoc_ = -1;
    GLint viewportLoc_ = -1;
    // The atlases start small (what a phone-sized window's first screens take) and double, up to
    // the size every GL ES 3.0 device offers; a full atlas at that size starts over.
    static constexpr int kSpriteStartW = 1024, kSpriteStartH = 512, kAtlasMax = 2048;
    static constexpr int kMargin = 2;  // cleared texels around every packed picture and glyph
    int spriteW_ = kSpriteStartW, spriteH_ = kSpriteStartH;
    std::vector<Shelf> spriteShelves_;
    AtlasRect white_;
    std::unordered_map<std::string, SpriteEntry> sprites_;
    std::unordered_map<uint64_t, GlyphEntry> glyphs_;
    std::unordered_set<std::string> unknownSprites_;
    bool atlasFullReported_ = false;
    UiBakeStats bake_;
};

}  // namespace gl
