// UiFont: the text faces of the screens, TrueType files of the game's assets read with stb_truetype.
// A chain of faces answers each character: the first face that has a glyph for it draws it (the
// Latin face first, the Japanese face for kana and kanji), so mixed text needs no markup. Glyphs
// come out as signed-distance images at one base size; the renderer scales them to any size and
// draws fill and outline from the same image.
//
// No GL here: tests and the sprite painter use it on the CPU.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class AssetReader;
}

namespace gl {

struct FontFace;

// One glyph's signed-distance image: 128 on the outline, more inside, `kDistanceScale` levels
// per pixel of the base size; offsets in base pixels from the pen position (y down).
struct GlyphImage {
    int width = 0;
    int height = 0;
    int xoff = 0;
    int yoff = 0;
    std::vector<uint8_t> pixels;
};

class UiFont {
  public:
    static constexpr float kBaseSize = 48.f;  // em size of the distance images, pixels
    static constexpr int kPadding = 8;        // room around each glyph for outlines, base pixels
    static constexpr float kDistanceScale = 16.f;

    // The faces in order of preference: the game's own (assets/fonts, cut to the glyphs its
    // texts use).
    static std::vector<std::string> defaultFiles();

    UiFont();
    ~UiFont();
    UiFont(const UiFont&) = delete;
    UiFont& operator=(const UiFont&) = delete;

    // Loads every file of `assets` that can be read; returns one message naming each that could
    // not (empty when all loaded). With none loaded, text is measured as empty and nothing is drawn.
    std::string load(const platform::AssetReader& assets, const std::vector<std::string>& files);
    // The same from the default asset folder (platform::Resources::defaultAssets).
    std::string load(const std::vector<std::string>& files);
    bool empty() const { return faces_.empty(); }
    size_t faceCount() const { return faces_.size(); }

    // Which face draws `codepoint` and its glyph there: {face index, glyph index}; glyph 0 when
    // no face has it (the first face's missing-glyph box is drawn then).
    struct Glyph {
        int face = 0;
        int index = 0;
    };
    Glyph find(char32_t codepoint) const;
    // Whether face `face` has its own glyph for `codepoint`.
    bool hasGlyph(int face, char32_t codepoint) const;

    // Horizontal advance and kerning in base pixels.
    float advance(Glyph g) const;
    float kern(Glyph a, Glyph b) const;
    // Of the first face, in base pixels: ascent above the baseline, descent below (positive), and
    // the distance between baselines.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return lineHeight_; }

    GlyphImage distanceImage(Glyph g) const;
    // A distance image at any em size with `padding` pixels around it and `levelsPerPixel`.
    GlyphImage distanceImageAt(Glyph g, float emPixels, int padding, float levelsPerPixel) const;
    // A coverage bitmap (0..255) at any em size, for painting pictures; offsets as above.
    GlyphImage coverageImage(Glyph g, float emPixels) const;
    float advanceAt(Glyph g, float emPixels) const { return advance(g) * emPixels / kBaseSize; }

  private:
    std::vector<std::unique_ptr<FontFace>> faces_;
    float ascent_ = 0.f, descent_ = 0.f, lineHeight_ = 0.f;
};

// Decodes UTF-8; malformed bytes come out as U+FFFD, one per byte.
std::u32string decodeUtf8(std::string_view text);

}  // namespace gl
