// UiRenderer: draws the screens — every canvas of the scene with its images, texts and group
// transparency in draw order (platform::UiTree), then the immediate-mode labels — over the world,
// in one pass of textured quads. Pictures come from UiPictures (painted at first use), text from
// UiFont's distance images with an outline that keeps it readable over any background.
//
// OpenGL ES 3.0 / GLSL ES 3.00 (desktop GL 3.3 core gets the same shaders as GLSL 3.30). Create
// it once a context is current, init() (an empty result means ready; else one message and draw()
// does nothing), then draw() after the world for every frame. It reads the scene and owns no
// game state.
#pragma once

#include "backends/gl/UiFont.h"
#include "backends/gl/UiPictures.h"
#include "platform/ui/UiTree.h"
#include "platform/ui/UiTypes.h"

#include <GLES3/gl3.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {
class Scene;
}

namespace gl {

struct UiRendererOptions {
    std::vector<std::string> fontFiles = UiFont::defaultFiles();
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

class UiRenderer {
  public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    std::string init(const UiRendererOptions& options = {});
    bool ready() const { return ready_; }
    // A problem that does not stop drawing (a font file missing: the next face stands in).
    const std::string& warning() const { return warning_; }
    const UiFont& font() const { return font_; }

    // Draws the screens into the bound framebuffer of width x height pixels. Runs the
    // immediate-mode pass (platform::Gui::drawFrame) first. Leaves blending off.
    void draw(platform::Scene& scene, int width,
              int height);  // A notice over everything drawn so far (the window's "Paused"): the screen
                            // dimmed, the text
    // large in the middle.
    void drawNotice(const std::string& text, int width, int height);

    int lastDrawCalls() const { return drawCalls_; }
    size_t lastQuads() const { return quads_; }

  private:
    struct Vertex {
        float x, y, u, v;
        uint8_t color[4];
        uint8_t outline[4];
        float kind, pxPerBase, outlinePx, pad;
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
    };
    struct GlyphEntry {
        AtlasRect rect;  // empty for blank glyphs
        int xoff = 0, yoff = 0;
    };

    static bool pack(std::vector<Shelf>& shelves, int atlasW, int atlasH, int w, int h, AtlasRect& out);
    const SpriteEntry& sprite(const std::string& name);
    const GlyphEntry* glyph(UiFont::Glyph g);
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              const platform::Color& c, float kind = 0.f);
    void image(const platform::Rect& r, const std::string& spriteName, platform::Color c, float scale);
    void text(const platform::Rect& r, const std::string& text, float px, platform::Color c,
              platform::TextAnchor alignment);
    void release();
    void submit(int width, int height);

    bool ready_ = false;
    std::string warning_;
    UiFont font_;
    platform::UiTree tree_;
    std::vector<Vertex> vertices_;
    std::vector<PlacedGlyph> placed_;
    std::u32string decoded_;
    int drawCalls_ = 0;
    size_t quads_ = 0;

    GLuint program_ = 0, vao_ = 0, vbo_ = 0, spriteTex_ = 0, glyphTex_ = 0;
    GLint viewportLoc_ = -1;
    static constexpr int kSpriteW = 2048, kSpriteH = 1024, kGlyphW = 1024, kGlyphH = 1024;
    static constexpr int kMargin = 2;  // cleared texels around every packed picture and glyph
    std::vector<Shelf> spriteShelves_, glyphShelves_;
    AtlasRect white_;
    std::unordered_map<std::string, SpriteEntry> sprites_;
    std::unordered_map<uint64_t, GlyphEntry> glyphs_;
    std::unordered_set<std::string> unknownSprites_;
    bool glyphAtlasFullReported_ = false;
};

}  // namespace gl
