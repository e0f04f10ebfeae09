/*
 * Keeps an ordered list of font faces and answers for text layout and glyph drawing from them:
 * which face has a character, how far it advances, and its picture as distances or coverage.
 * Loading comes first, since with no face the measures are zero and the images empty. A lookup
 * yields a face number together with a glyph index, and the other calls take that pair back, so a
 * glyph means something only to the font object that gave it. The UTF-8 decoder at the end stands
 * apart and supplies the code points to look up.
 */
#include "backends/gl/UiFont.h"

#include "platform/resources/Resources.h"

#include <stb_truetype.h>

namespace gl {

namespace {

// Whether the table directory of the font at `offset` lies in the file and every table it
// lists does too.
bool tablesInside(const unsigned char* d, size_t size, size_t offset) {
    // Font files store their numbers with the highest byte first, whatever the machine's own
    // order.
    auto u16 = [d](size_t at) { return static_cast<size_t>(d[at] << 8 | d[at + 1]); };
    auto u32 = [d](size_t at) {
        return static_cast<size_t>(d[at]) << 24 | static_cast<size_t>(d[at + 1]) << 16 |
               static_cast<size_t>(d[at + 2]) << 8 | static_cast<size_t>(d[at + 3]);
    };
    // The directory is a 12 byte header, with the table count at byte 4, followed by 16 bytes for
    // each table. Both sizes are checked before anything in them is read.
    if (offset + 12 > size) return false;
    const size_t tables = u16(offset + 4);
    if (offset + 12 + tables * 16 > size) return false;
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = offset + 12 + i * 16;
        // A record holds the table's offset at byte 8, counted from the start of the file, and its
        // length at byte 12. Subtracting rather than adding avoids overflow, and the first test
        // keeps the subtraction from going below zero. In a file of 1000 bytes, a table at 900
        // with length 200 is refused, as 200 > 100.
        if (u32(record + 8) > size || u32(record + 12) > size - u32(record + 8)) return false;
    }
    return true;
}

}  // namespace

// `info` points into `bytes`, so the two must live and die together.
struct FontFace {
    std::string file;
    platform::AssetBytes bytes;  // stb_truetype reads the font in place
    stbtt_fontinfo info{};
    float scale = 1.f;  // font units to base pixels
};

UiFont::UiFont() = default;
// Defined here because deleting the faces needs the complete FontFace.
UiFont::~UiFont() = default;

// The order matters: a character is taken from the first of these that has it.
std::vector<std::string> UiFont::defaultFiles() {
    return {"fonts/DejaVuSans-Bold.ttf", "fonts/VL-Gothic-Regular.ttf", "fonts/DejaVuSans.ttf"};
}

std::string UiFont::load(const std::vector<std::string>& files) {
    return load(*platform::Resources::defaultAssets(), files);
}

// A file that fails is noted and skipped while the rest still load, so a non-empty result does not
// mean that there are no faces. Loaded faces are added after those already there.
std::string UiFont::load(const platform::AssetReader& assets, const std::vector<std::string>& files) {
    std::string problems;
    for (const std::string& file : files) {
        auto face = std::make_unique<FontFace>();
        face->file = file;
        std::string why;
        auto bytes = assets.read(file, nullptr);
        if (!bytes) {
            why = "cannot be read";
        } else if (bytes->size() < 12) {
            why = "is not a font file";
        } else {
            // Moved into the face before stbtt_InitFont, which keeps a pointer to the data it is
            // given.
            face->bytes = std::move(*bytes);
            // stb_truetype reads the tables without bounds checks: a file whose table directory
            // points past its end is refused here rather than read out of bounds later.
            const unsigned char* d = face->bytes.data();
            // Zero for a plain font, the place of the first font in a collection, negative for
            // anything else.
            int offset = stbtt_GetFontOffsetForIndex(d, 0);
            if (offset < 0 || !tablesInside(d, face->bytes.size(), static_cast<size_t>(offset)) ||
                !stbtt_InitFont(&face->info, d, offset))
                why = "is not a TrueType font";
        }
        if (!why.empty()) {
            problems += (problems.empty() ? "" : "; ") + std::string("the font file ") + assets.where(file) +
                        " " + why;
            continue;
        }
        face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, kBaseSize);
        // The first face alone sets the line's measures, so text that borrows glyphs from later
        // faces keeps the same line height. The library gives the descent as a negative number:
        // 800, -200 and a gap of 90 make a line of 800 + 200 + 90 = 1090 font units.
        if (faces_.empty()) {
            int a = 0, d = 0, g = 0;
            stbtt_GetFontVMetrics(&face->info, &a, &d, &g);
            ascent_ = static_cast<float>(a) * face->scale;
            descent_ = static_cast<float>(-d) * face->scale;
            lineHeight_ = static_cast<float>(a - d + g) * face->scale;
        }
        faces_.push_back(std::move(face));
    }
    return problems;
}

// Index 0 is a font's own missing-glyph sign, so it means "try the next face". When none has the
// character the result is that sign in the first face, which can still be measured and drawn.
UiFont::Glyph UiFont::find(char32_t cp) const {
    for (size_t i = 0; i < faces_.size(); ++i)
        if (int g = stbtt_FindGlyphIndex(&faces_[i]->info, static_cast<int>(cp)); g != 0)
            return {static_cast<int>(i), g};
    return {0, 0};
}

// Asks one face without falling back to the others; a face number out of range is answered with
// false.
bool UiFont::hasGlyph(int face, char32_t cp) const {
    if (face < 0 || static_cast<size_t>(face) >= faces_.size()) return false;
    return stbtt_FindGlyphIndex(&faces_[static_cast<size_t>(face)]->info, static_cast<int>(cp)) != 0;
}

// `g.face` is used as it comes, without a range check, so the glyph should be one that `find`
// returned.
float UiFont::advance(Glyph g) const {
    if (faces_.empty()) return 0.f;
    const FontFace& f = *faces_[static_cast<size_t>(g.face)];
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&f.info, g.index, &adv, &lsb);
    return static_cast<float>(adv) * f.scale;
}

// Kerning pairs belong to a single font, so glyphs from two faces have none between them.
float UiFont::kern(Glyph a, Glyph b) const {
    if (faces_.empty() || a.face != b.face) return 0.f;
    const FontFace& f = *faces_[static_cast<size_t>(a.face)];
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&f.info, a.index, b.index)) * f.scale;
}

GlyphImage UiFont::distanceImage(Glyph g) const {
    GlyphImage out;
    if (faces_.empty()) return out;
    const FontFace& f = *faces_[static_cast<size_t>(g.face)];
    // The outline lies at 128, with higher values inside and lower ones outside, changing by
    // `kDistanceScale` for each pixel; `kPadding` leaves room around the glyph for the outer
    // distances.
    unsigned char* p = stbtt_GetGlyphSDF(&f.info, f.scale, g.index, kPadding, 128, kDistanceScale, &out.width,
                                         &out.height, &out.xoff, &out.yoff);
    if (!p) return GlyphImage{};  // a blank glyph (the space)
    out.pixels.assign(p, p + static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    stbtt_FreeSDF(p, nullptr);
    return out;
}

// The same picture at a size of the caller's choice. With 16 levels per pixel, a point one pixel
// inside the outline is 144 and one pixel outside is 112.
GlyphImage UiFont::distanceImageAt(Glyph g, float emPixels, int padding, float levelsPerPixel) const {
    GlyphImage out;
    if (faces_.empty()) return out;
    const FontFace& f = *faces_[static_cast<size_t>(g.face)];
    float s = stbtt_ScaleForMappingEmToPixels(&f.info, emPixels);
    unsigned char* p = stbtt_GetGlyphSDF(&f.info, s, g.index, padding, 128, levelsPerPixel, &out.width,
                                         &out.height, &out.xoff, &out.yoff);
    if (!p) return GlyphImage{};
    // Copied out because the library allocated the buffer and has to free it itself.
    out.pixels.assign(p, p + static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    stbtt_FreeSDF(p, nullptr);
    return out;
}

GlyphImage UiFont::coverageImage(Glyph g, float emPixels) const {
    GlyphImage out;
    if (faces_.empty()) return out;
    const FontFace& f = *faces_[static_cast<size_t>(g.face)];
    float s = stbtt_ScaleForMappingEmToPixels(&f.info, emPixels);
    unsigned char* p =
        stbtt_GetGlyphBitmap(&f.info, s, s, g.index, &out.width, &out.height, &out.xoff, &out.yoff);
    // A fresh image is returned and not `out`, whose sizes may already have been written.
    if (!p) return GlyphImage{};
    out.pixels.assign(p, p + static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    stbtt_FreeBitmap(p, nullptr);
    return out;
}

// Goes on after malformed input: each byte that cannot start or complete a sequence becomes
// U+FFFD.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    // A character takes at least one byte, so this is always enough room.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte tells how many bytes follow and holds the top bits. C3 A9 gives n = 1
            // and cp = 3, then 3 << 6 | 0x29 = 0xE9.
            n = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The last following byte must still be in the text, so a sequence cut off at the end is
        // refused before it is read.
        bool ok = i + n < s.size();
        for (size_t k = 1; ok && k <= n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Steps over the lead byte alone, so that what follows is decoded afresh: E3 followed
            // by "AB" gives U+FFFD, A, B.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

}  // namespace gl
