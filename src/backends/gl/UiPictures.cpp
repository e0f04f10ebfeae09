#include "backends/gl/UiPictures.h"

#include "backends/gl/UiFont.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace gl {

namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

constexpr Rgba hex(uint32_t rgb, float a = 1.f) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.f, static_cast<float>((rgb >> 8) & 0xFF) / 255.f,
            static_cast<float>(rgb & 0xFF) / 255.f, a};
}

Rgba mix(Rgba a, Rgba b, float t) {
    // Clamped so that a gradient holds its end colours beyond its span; the callers pass plain
    // positions without limiting them.
    t = std::clamp(t, 0.f, 1.f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// An S-shaped step from 0 at e0 to 1 at e1, flat at both ends. The two edges must differ, since
// their difference is the divisor.
float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// A float canvas with y growing downward, painted at `scale` pixels per picture unit: shapes are
// given in picture units by signed distances (negative inside) and anti-aliased over one pixel of
// the canvas, so a picture painted for a small screen costs only the pixels it is drawn with.
class Canvas {
  public:
    // Sizes are rounded up and kept at one pixel or more, so a small scale cannot give an empty
    // canvas: 64 units at 0.3 make 19.2, so 20 pixels.
    Canvas(int w, int h, float scale)
        : w_(std::max(1, static_cast<int>(std::ceil(static_cast<float>(w) * scale)))),
          h_(std::max(1, static_cast<int>(std::ceil(static_cast<float>(h) * scale)))),
          scale_(scale),
          px_(static_cast<size_t>(w_) * static_cast<size_t>(h_)) {
        // An Rgba is opaque by default, so the canvas has to be made transparent before anything
        // is blended.
        for (auto& p : px_) p.a = 0.f;
    }
    // In pixels.
    int width() const { return w_; }
    int height() const { return h_; }
    float scale() const { return scale_; }

    // Lays `c` over the pixel with straight, not premultiplied, alpha. Half coverage of an opaque
    // colour over alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, and the colours are divided by that to
    // undo their weighting. Points off the canvas are dropped, so callers need not clip.
    void blend(int x, int y, Rgba c, float coverage) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        float a = c.a * std::clamp(coverage, 0.f, 1.f);
        if (a <= 0.f) return;
        Rgba& d = px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
        float out = a + d.a * (1.f - a);
        if (out <= 0.f) return;
        d.r = (c.r * a + d.r * d.a * (1.f - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1.f - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1.f - a)) / out;
        d.a = out;
    }

    // Fills where sdf < 0 with paint(x, y), both in picture units.
    void fill(const std::function<float(float, float)>& sdf, const std::function<Rgba(float, float)>& paint) {
        const float inv = 1.f / scale_;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                // Shapes are sampled at pixel centres, converted back to picture units.
                float fx = (static_cast<float>(x) + 0.5f) * inv, fy = (static_cast<float>(y) + 0.5f) * inv;
                // The distance is turned into pixels, which keeps the soft edge one pixel wide at
                // every scale.
                float d = sdf(fx, fy) * scale_;
                if (d > 1.f) continue;
                // An outline through the pixel's centre gives d = 0 and half coverage; from 0.5
                // inside it is full and from 0.5 outside it is nothing.
                blend(x, y, paint(fx, fy), 0.5f - d);
            }
    }
    void fill(const std::function<float(float, float)>& sdf, Rgba c) {
        fill(sdf, [c](float, float) { return c; });
    }

    // `border` in picture units.
    Picture picture(float border = 0.f, float borderUnits = 0.f) const {
        Picture p;
        p.width = w_;
        p.height = h_;
        // The border is stored in pixels of this canvas, while borderUnits is passed on unscaled.
        p.border = border * scale_;
        p.borderUnits = borderUnits;
        p.rgba.resize(px_.size() * 4);
        for (size_t i = 0; i < px_.size(); ++i) {
            auto q = [](float v) {
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
            };
            p.rgba[i * 4 + 0] = q(px_[i].r);
            p.rgba[i * 4 + 1] = q(px_[i].g);
            p.rgba[i * 4 + 2] = q(px_[i].b);
            p.rgba[i * 4 + 3] = q(px_[i].a);
        }
        return p;
    }

  private:
    int w_, h_;
    float scale_;
    std::vector<Rgba> px_;
};

// The whole canvas, as a shape.
float everywhere(float, float) {
    // Far enough inside to give full coverage up to the canvas edge, with no soft rim.
    return -1e4f;
}

// Distance to a box centred on (cx, cy) with half sizes hw and hh and corner radius r, which must
// not exceed either half size. The box is shrunk by r, measured, and grown again by r. With hw =
// 60, hh = 54 and r = 38 the centre gives max(-22, -16) - 38 = -54, the distance to the nearest
// long side.
float roundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

float circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// A heart of height about `size` whose bottom tip is at (cx, tipY); y grows downward.
float heart(float x, float y, float cx, float tipY, float size) {
    // Works on one mirrored half in a space where the tip is at (0, 0), y grows upward and `size`
    // is 1. The result is multiplied by `size` at the end to make it a distance again.
    float px = std::abs(x - cx) / size, py = (tipY - y) / size;
    auto dot2 = [](float a, float b) { return a * a + b * b; };
    float d = 0.f;
    // Beyond the line px + py = 1 the nearest outline is the round lobe, a circle about (0.25,
    // 0.75).
    if (py + px > 1.f)
        d = std::sqrt(dot2(px - 0.25f, py - 0.75f)) - std::sqrt(2.f) / 4.f;
    else {
        // Below that line the nearest point is either the notch at (0, 1) or the straight side px
        // = py, on which `m` is the foot of the perpendicular. Points with px > py lie outside
        // that side.
        float m = 0.5f * std::max(px + py, 0.f);
        d = std::sqrt(std::min(dot2(px, py - 1.f), dot2(px - m, py - m))) * (px - py > 0.f ? 1.f : -1.f);
    }
    return d * size;
}

// A five-pointed star of outer radius r; rf sets how deep its valleys are.
float star(float x, float y, float cx, float cy, float r, float rf) {
    const float k1x = 0.809016994f, k1y = -0.587785252f;
    const float k2x = -k1x, k2y = k1y;
    float px = std::abs(x - cx), py = cy - y;
    // Two reflections, after the mirroring by abs, fold the star's five points onto one, so a
    // single edge is left to measure. The max leaves points already on the right side of a fold
    // line where they are.
    float d1 = std::max(k1x * px + k1y * py, 0.f);
    px -= 2.f * d1 * k1x, py -= 2.f * d1 * k1y;
    float d2 = std::max(k2x * px + k2y * py, 0.f);
    px -= 2.f * d2 * k2x, py -= 2.f * d2 * k2y;
    px = std::abs(px);
    py -= r;
    // With the tip moved to the origin, this is the edge from tip to valley. The valley lies rf *
    // r from the centre: r = 32 and rf = 0.45 put it at 14.4.
    float bax = rf * -k1y * r, bay = rf * k1x * r - r;
    float h = std::clamp((px * bax + py * bay) / (bax * bax + bay * bay), 0.f, 1.f);
    float dx = px - bax * h, dy = py - bay * h;
    // The cross product with the edge tells the side: positive is outside.
    return std::sqrt(dx * dx + dy * dy) * ((py * bax - px * bay) > 0.f ? 1.f : -1.f);
}

// Lettering: `text` centred on cx with its baseline at `baseline`, filled (top to bottom gradient
// per letter when two colours are given), with an outline and a drop shadow.
struct Lettering {
    float em = 64.f;
    std::vector<Rgba> letterColors;  // cycled letter by letter; none: white
    // The alpha is the strength of the tint, so the default of 0 leaves the letters one colour
    // from top to bottom.
    Rgba bottomTint{1, 1, 1, 0};     // mixed into the lower half of each letter
    Rgba outline = hex(0x4A2C17);
    float outlinePx = 6.f;
    float shadowPx = 0.f;
    float bounce = 0.f;      // pixels of up-and-down from letter to letter
    float maxWidth = 0.f;    // the line shrinks to fit this width (0: the picture's width)
    float fitMargin = 12.f;  // room kept on each side of the fitted line, outline aside
};

// The same in canvas pixels.
void letterPx(Canvas& c, const UiFont& font, std::string_view text, float cx, float baseline,
              const Lettering& s) {
    // Without a loaded face the picture is still painted, just without its text.
    if (font.empty()) return;
    std::u32string cps = decodeUtf8(text);
    std::vector<UiFont::Glyph> glyphs;
    float width = 0.f;
    for (char32_t cp : cps) {
        glyphs.push_back(font.find(cp));
        width += font.advanceAt(glyphs.back(), s.em);
    }
    // Shrinks to fit the picture, outline and all.
    const float room =
        (s.maxWidth > 0.f ? s.maxWidth : static_cast<float>(c.width())) - 2.f * (s.outlinePx + s.fitMargin);
    if (width > room && width > 0.f) {
        Lettering fitted = s;
        // Advances grow in step with em, so the second call measures about `room` and goes on to
        // paint. Outline, shadow and margin keep their sizes: the banner at scale 1 has 520 - 2 *
        // (6 + 12) = 484 pixels for its letters.
        fitted.em = s.em * room / width;
        letterPx(c, font, text, cx, baseline, fitted);
        return;
    }  // The distance images are made at half size (a quarter of the work) and read back with
    // bilinear filtering: distances are smooth, so little is lost.
    const float h = 0.5f;
    // Room for outline and shadow at half size, with two pixels to spare. The title at scale 1
    // needs ceil((11 + 10) * 0.5) + 2 = 13.
    const int pad = static_cast<int>(std::ceil((s.outlinePx + s.shadowPx) * h)) + 2;
    // Spreads the 127 levels below the outline over the whole padding, so the distances do not run
    // out before the widest outline ends.
    const float levels = 127.f / static_cast<float>(pad);
    std::vector<GlyphImage> images;
    for (const auto& g : glyphs) images.push_back(font.distanceImageAt(g, s.em * h, pad, levels));
    auto distanceAt = [&](const GlyphImage& g, float fx, float fy) {
        // In full-size pixels, positive inside.
        fx = fx * h - 0.5f, fy = fy * h - 0.5f;
        int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        auto at = [&](int x, int y) {
            // Outside the image the level is 0, the farthest distance it can express. With a pad
            // of 13 that is about 26 full-size pixels outside the letter, well past an outline of
            // 11.
            if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0.f;
            return static_cast<float>(g.pixels[static_cast<size_t>(y * g.width + x)]);
        };
        float v = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
                  (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
        // Dividing by `levels` gives half-size pixels, and dividing by `h` full-size ones.
        return (v - 128.f) / levels / h;
    };
    // Each pass paints every letter: shadow, then outline, then fill.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 0 && s.shadowPx <= 0.f) continue;
        // The pen starts again for each pass so the three layers line up. Finishing a layer for
        // the whole line first keeps one letter's outline off its neighbour's fill.
        float pen = cx - width * 0.5f;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const GlyphImage& g = images[i];
            // Depends on the letter's index alone, so shadow, outline and fill of a letter move
            // together.
            float lift = s.bounce * std::sin(static_cast<float>(i) * 1.7f);
            const int gw = static_cast<int>(static_cast<float>(g.width) / h);
            const int gh = static_cast<int>(static_cast<float>(g.height) / h);
            const int padFull = static_cast<int>(static_cast<float>(pad) / h);
            int ox = static_cast<int>(std::lround(pen + static_cast<float>(g.xoff) / h));
            // The lift is subtracted because y grows downward; the shadow pass adds its offset to
            // drop below the letter.
            int oy = static_cast<int>(std::lround(baseline - lift + (pass == 0 ? s.shadowPx : 0.f) +
                                                  static_cast<float>(g.yoff) / h));
            Rgba fillTop = s.letterColors.empty() ? hex(0xFFFFFF) : s.letterColors[i % s.letterColors.size()];
            // Moves the edge outward by the outline's width. The shadow grows by it too, so it has
            // the shape of the outlined letter.
            float grow = pass == 2 ? 0.f : s.outlinePx;
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x) {
                    float dist = distanceAt(g, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    float cov = std::clamp(dist + grow + 0.5f, 0.f, 1.f);
                    if (cov <= 0.f) continue;
                    Rgba col = s.outline;
                    if (pass == 0) col = hex(0x000000, 0.35f);
                    if (pass == 2) {
                        // 0 at the top of the glyph itself and 1 at its bottom, with the padding
                        // left out. The max avoids a division by zero for an image that is all
                        // padding.
                        float t = static_cast<float>(y - padFull) /
                                  static_cast<float>(std::max(1, gh - 2 * padFull));
                        // The tint's alpha serves as the mixing weight here, so the colour is
                        // passed as opaque to keep it from thinning the letter. It sets in at 45%
                        // of the height.
                        col = mix(fillTop, Rgba{s.bottomTint.r, s.bottomTint.g, s.bottomTint.b, 1.f},
                                  s.bottomTint.a * smooth(0.45f, 1.f, t));
                    }
                    c.blend(ox + x, oy + y, col, cov);
                }
            pen += font.advanceAt(glyphs[i], s.em);
            // Kerning comes in pixels of the 48-pixel base size and is scaled to this em.
            if (i + 1 < glyphs.size()) pen += font.kern(glyphs[i], glyphs[i + 1]) * s.em / UiFont::kBaseSize;
        }
    }
}

// Lettering in picture units: `cx`, `baseline` and every size of `s`.
void letter(Canvas& c, const UiFont& font, std::string_view text, float cx, float baseline,
            const Lettering& s) {
    // Each length in Lettering is scaled here, while the colours stay. A new length field must be
    // added to this list or it will keep its size when the picture scales.
    const float k = c.scale();
    Lettering px = s;
    px.em *= k;
    px.outlinePx *= k;
    px.shadowPx *= k;
    px.bounce *= k;
    px.maxWidth *= k;
    px.fitMargin *= k;
    letterPx(c, font, text, cx * k, baseline * k, px);
}

// A glossy button face: a rounded body with a darker lip below and a light band on top. Sliced:
// the corners keep their shape at any size.
Picture button(Rgba top, Rgba bottom, Rgba lip, float scale) {
    const int n = 128;
    const float r = 40.f;
    Canvas c(n, n, scale);
    c.fill([&](float x, float y) { return roundedBox(x, y, 64, 66, 62, 60, r); }, hex(0x000000, 0.25f));
    c.fill([&](float x, float y) { return roundedBox(x, y, 64, 63, 60, 58, r - 2); }, lip);
    // The face ends at y = 58 + 54 = 112 and the lip at 63 + 58 = 121, so nine units of lip stay
    // visible below. The gradient runs over the face's own span, from 4 to 112.
    c.fill([&](float x, float y) { return roundedBox(x, y, 64, 58, 60, 54, r - 2); },
           [&](float, float y) { return mix(top, bottom, (y - 4.f) / 108.f); });
    c.fill([&](float x, float y) { return roundedBox(x, y, 64, 30, 50, 20, 18); }, hex(0xFFFFFF, 0.22f));
    // The 46 unit border holds the whole corner: the widest body starts at x = 2 and curves for
    // 40. The table entries repeat the border values, so both places change together.
    return c.picture(46.f, 46.f);
}

Picture coin(const UiFont& font, bool yen, float scale) {
    const int n = 144;
    Canvas c(n, n, scale);
    float m = n * 0.5f;
    c.fill([&](float x, float y) { return circle(x, y, m, m + 4, 66); }, hex(0x000000, 0.25f));
    c.fill([&](float x, float y) { return circle(x, y, m, m, 66); }, hex(0xC77800));
    c.fill([&](float x, float y) { return circle(x, y, m, m - 3, 62); },
           [&](float, float y) { return mix(hex(0xFFE066), hex(0xF59F00), y / n); });
    // Taking the absolute distance turns the disc's edge into a line: a ring 6 units wide at
    // radius 46.
    c.fill([&](float x, float y) { return std::abs(circle(x, y, m, m, 46)) - 3.f; }, hex(0xE67700, 0.7f));
    if (yen) {
        Lettering s;
        s.em = 78.f;
        s.letterColors = {hex(0xFFF3BF)};
        s.outline = hex(0xC77800);
        s.outlinePx = 4.f;
        letter(c, font, "¥", m, m + 28.f, s);
    } else {
        // Subtracting 3 grows the star by 3 units, and this copy sits 2 lower, which leaves a dark
        // rim around the light star painted next.
        c.fill([&](float x, float y) { return star(x, y, m, m + 2, 34, 0.45f) - 3.f; }, hex(0xC77800));
        c.fill([&](float x, float y) { return star(x, y, m, m, 32, 0.45f); }, hex(0xFFF3BF));
    }
    c.fill([&](float x, float y) { return roundedBox(x, y, m - 28, m - 36, 14, 6, 6); },
           hex(0xFFFFFF, 0.55f));
    return c.picture();
}

Picture heartPicture(Rgba body, Rgba shade, Rgba rim, bool cracked, float scale) {
    const int n = 144;
    Canvas c(n, n, scale);
    c.fill([&](float x, float y) { return heart(x, y + 4, 72, 132, 112); }, hex(0x000000, 0.25f));
    c.fill([&](float x, float y) { return heart(x, y, 72, 132, 112); }, rim);
    // Smaller than the rim's heart and with its tip 6 units higher, so the rim colour shows all
    // round.
    c.fill([&](float x, float y) { return heart(x, y, 72, 126, 102); },
           [&](float, float y) { return mix(body, shade, (y - 20.f) / 110.f); });
    c.fill([&](float x, float y) { return roundedBox(x, y, 44, 42, 14, 9, 9); }, hex(0xFFFFFF, 0.5f));
    if (cracked) {
        // A zigzag crack down the middle.
        const float pts[][2] = {{72, 30}, {62, 55}, {80, 75}, {64, 98}, {74, 122}};
        for (int i = 0; i + 1 < 5; ++i) {
            float ax = pts[i][0], ay = pts[i][1], bx = pts[i + 1][0], by = pts[i + 1][1];
            c.fill(
                [&](float x, float y) {
                    float vx = bx - ax, vy = by - ay, wx = x - ax, wy = y - ay;
                    // The nearest point on the segment; the clamp stops it at the ends. Less 4,
                    // the distance gives a stroke 8 units wide with round ends, which also fill
                    // the joints of the zigzag.
                    float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.f, 1.f);
                    return std::hypot(wx - vx * t, wy - vy * t) - 4.f;
                },
                rim);
        }
    }
    return c.picture();
}

Picture title(const UiFont& font, bool japanese, float scale) {
    Canvas c(800, 300, scale);
    Lettering s;
    // The Japanese title has smaller letters and a baseline 30 units higher, to make room for the
    // second line at 272.
    s.em = japanese ? 170.f : 200.f;
    // Seven colours for the seven letters of the word, so none comes twice.
    s.letterColors = {hex(0xFF6B6B), hex(0xFFA94D), hex(0xFFD43B), hex(0x69DB7C),
                      hex(0x4DABF7), hex(0x9775FA), hex(0xF783AC)};
    s.bottomTint = hex(0x000000, 0.18f);
    s.outline = hex(0x3B2414);
    s.outlinePx = 11.f;
    s.shadowPx = 10.f;
    s.bounce = 9.f;
    letter(c, font, "farmhop", 400.f, japanese ? 185.f : 215.f, s);
    if (japanese) {
        Lettering k;
        k.em = 58.f;
        k.letterColors = {hex(0xFFFFFF)};
        k.outline = hex(0x3B2414);
        k.outlinePx = 6.f;
        k.shadowPx = 5.f;
        letter(c, font, "ファームホップ", 400.f, 272.f, k);
    }
    return c.picture();
}

// A red ribbon with notched tails folded behind it, and a line of lettering.
Picture banner(const UiFont& font, std::string_view text, float scale) {
    Canvas c(800, 260, scale);
    auto tail = [](float x, float y, bool left) {
        // A band behind the ribbon's end, its outer end cut in a V.
        float ex = left ? x : 800.f - x;  // distance from the outer edge
        // The largest of several distances is the overlap of their shapes: here a band from 18 to
        // 190 units off the outer edge and from 122 to 214 in y.
        float box = std::max({18.f - ex, ex - 190.f, std::abs(y - 168.f) - 46.f});
        // Positive inside the cut, which the max below then removes. At mid height (y = 168) it
        // reaches in to ex = 62, and it shrinks to nothing at the band's upper and lower edges.
        float notch = 44.f * (1.f - std::abs(y - 168.f) / 46.f) - (ex - 18.f);
        return std::max(box, notch);
    };
    c.fill([&](float x, float y) { return tail(x, y + 6.f, true); }, hex(0x000000, 0.2f));
    c.fill([&](float x, float y) { return tail(x, y + 6.f, false); }, hex(0x000000, 0.2f));
    c.fill([&](float x, float y) { return tail(x, y, true); }, hex(0xC92A2A));
    c.fill([&](float x, float y) { return tail(x, y, false); }, hex(0xC92A2A));
    // The folds where the tails pass behind.
    c.fill(
        [&](float x, float y) {
            // A triangle: the last term allows 60 units of width at y = 190 and none at y = 214,
            // where it ends in a point at x = 130.
            return std::max({130.f - x, x - 190.f, 190.f - y, y - 214.f, (x - 130.f) - (214.f - y) * 2.5f});
        },
        hex(0x7A1F1F));
    c.fill(
        [&](float x, float y) {
            // The left fold mirrored about x = 400: 670 = 800 - 130 and 610 = 800 - 190.
            return std::max({610.f - x, x - 670.f, 190.f - y, y - 214.f, (670.f - x) - (214.f - y) * 2.5f});
        },
        hex(0x7A1F1F));
    c.fill([&](float x, float y) { return roundedBox(x, y, 400, 132, 272, 64, 18); }, hex(0x000000, 0.25f));
    c.fill([&](float x, float y) { return roundedBox(x, y, 400, 124, 272, 64, 18); },
           [&](float, float y) { return mix(hex(0xFF6B6B), hex(0xE03131), (y - 60.f) / 128.f); });
    c.fill([&](float x, float y) { return std::abs(roundedBox(x, y, 400, 124, 258, 50, 10)) - 2.5f; },
           hex(0xFFFFFF, 0.45f));
    Lettering s;
    s.em = 80.f;
    s.letterColors = {hex(0xFFFFFF)};
    s.bottomTint = hex(0xFFE8CC, 0.6f);
    s.outline = hex(0x7A1F1F);
    s.outlinePx = 6.f;
    s.shadowPx = 4.f;
    // Narrower than the ribbon's 544 units, so long text shrinks before it reaches the ends.
    s.maxWidth = 520.f;
    letter(c, font, text, 400.f, 152.f, s);
    return c.picture();
}

Picture dialogPanel(float scale) {
    const int n = 160;
    Canvas c(n, n, scale);
    c.fill([&](float x, float y) { return roundedBox(x, y, 80, 84, 76, 74, 44); }, hex(0x000000, 0.3f));
    c.fill([&](float x, float y) { return roundedBox(x, y, 80, 78, 76, 74, 44); }, hex(0x8B5A2B));
    // Eight units smaller on each side, with the radius reduced by the same eight, so the brown
    // frame is equally wide along sides and corners.
    c.fill([&](float x, float y) { return roundedBox(x, y, 80, 78, 68, 66, 36); },
           [&](float, float y) { return mix(hex(0xFFFBF0), hex(0xFFE8C2), y / n); });
    // The border is 56 units of the picture, while 70 goes out as borderUnits; the "dialog" entry
    // in the table carries the same pair.
    return c.picture(56.f, 70.f);
}

Picture pill(Rgba color, float scale) {
    const int n = 96;
    Canvas c(n, n, scale);
    c.fill([&](float x, float y) { return roundedBox(x, y, 48, 48, 46, 46, 30); }, color);
    // The corner ends at 2 + 30 = 32 units, inside the 40 unit border.
    return c.picture(40.f, 40.f);
}

// The screens' dimming shade: lighter in the middle, darker toward the edges.
constexpr int kShadeSize = 64;
constexpr float kShadeRadius = 45.f;
constexpr Rgba kShadeInner = hex(0x10233D, 0.3f), kShadeOuter = hex(0x0A1526, 0.6f);

Picture shade(float scale) {
    Canvas c(kShadeSize, kShadeSize, scale);
    const float mid = static_cast<float>(kShadeSize) * 0.5f;
    c.fill(everywhere, [&](float x, float y) {
        float d = std::hypot(x - mid, y - mid) / kShadeRadius;
        return mix(kShadeInner, kShadeOuter, d);
    });
    return c.picture();
}

// Gold rays turning around a glow: behind the reward's amount.
Picture rewardCover(
    float scale) {  // Soft shapes only, stretched over the whole screen: a small picture does.
    const int n = 256;
    Canvas c(n, n, scale);
    c.fill(everywhere, [&](float x0, float y0) {
        float x = x0 * 2.f, y = y0 * 2.f;  // painted in the units of a 512-pixel square
        // The centre of the glow is 20 units above the middle of the 512 unit square.
        float dx = x - 256.f, dy = y - 236.f;
        float d = std::hypot(dx, dy);
        float a = std::atan2(dy, dx);
        // The cosine peaks twelve times in a full turn, one peak for each ray.
        float ray = 0.5f + 0.5f * std::cos(a * 12.f);
        Rgba base = mix(hex(0x2B1A05, 0.72f), hex(0x120A02, 0.82f), d / 360.f);
        Rgba gold = hex(0xFFC53D, 0.9f);
        float glow = std::exp(-d / 90.f);
        // The smooth step cuts the wave into separate rays with soft edges, and the exponential
        // fades them more slowly than the glow, so they reach beyond it.
        float rays = smooth(0.55f, 0.8f, ray) * std::exp(-d / 260.f) * 0.55f;
        // The stronger of glow and rays wins instead of their sum, which keeps the gold's weight
        // at 0.85 or less; that peak is at the centre.
        return mix(base, gold, std::max(glow * 0.85f, rays));
    });
    return c.picture();
}

Picture noLives(const UiFont& font, float scale) {
    Canvas c(400, 300, scale);
    // The grey heart, painted 1.25 times as large, in the middle.
    Picture h = heartPicture(hex(0xCED4DA), hex(0x868E96), hex(0x495057), true, 1.25f * scale);
    // The heart's 144 units become 180 at this size, so starting at 110 it spans 110 to 290,
    // centred in the 400 wide picture.
    const int ox = static_cast<int>(std::lround(110.f * scale)),
              oy = static_cast<int>(std::lround(40.f * scale));
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x) {
            const uint8_t* p = &h.rgba[static_cast<size_t>(y * h.width + x) * 4];
            // The heart's alpha goes in as coverage with an opaque colour; giving it in both
            // places would apply it twice.
            c.blend(ox + x, oy + y, {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1.f}, p[3] / 255.f);
        }
    // A clock badge: lives come back with time.
    c.fill([&](float x, float y) { return circle(x, y, 292, 214, 52); }, hex(0x1C7ED6));
    c.fill([&](float x, float y) { return circle(x, y, 292, 214, 42); }, hex(0xFFFFFF));
    // The upright clock hand, 8 units wide from y = 184 to 216, as the overlap of two strips. The
    // next fill lays the other hand from x = 288 to 318, so they meet at the badge's centre (292,
    // 214).
    c.fill(
        [&](float x, float y) { return std::max(std::abs(x - 292.f) - 4.f, std::max(184.f - y, y - 216.f)); },
        hex(0x343A40));
    c.fill(
        [&](float x, float y) { return std::max(std::abs(y - 214.f) - 4.f, std::max(288.f - x, x - 318.f)); },
        hex(0x343A40));
    (void)font;
    return c.picture();
}

// The names are views of string literals, which outlive the table. `paint` takes the font and the
// pixels per picture unit, already clamped by paintPicture.
struct Entry {
    std::string_view name;
    PictureSize size;
    std::function<Picture(const UiFont&, float)> paint;
};

const std::vector<Entry>& entries() {
    using F = const UiFont&;
    // Sliced faces: their border is painted at its drawn size, the middle stretches.
    auto buttonEntry = [](std::string_view name, Rgba top, Rgba bottom, Rgba lip) {
        return Entry{
            name, {128, 128, 46.f, 46.f, 4.f}, [=](F, float k) { return button(top, bottom, lip, k); }};
    };
    // Soft shapes stretched over the whole screen: their natural size is plenty at any size.
    static const std::vector<Entry> table = {
        {"coin", {144, 144}, [](F f, float k) { return coin(f, false, k); }},
        {"coin_jp", {144, 144}, [](F f, float k) { return coin(f, true, k); }},
        {"heart",
         {144, 144},
         [](F, float k) { return heartPicture(hex(0xFF6B6B), hex(0xE03131), hex(0x8B1A1A), false, k); }},
        {"title_en", {800, 300}, [](F f, float k) { return title(f, false, k); }},
        {"title_jp", {800, 300}, [](F f, float k) { return title(f, true, k); }},
        {"banner_en", {800, 260}, [](F f, float k) { return banner(f, "Let's hop!", k); }},
        {"banner_jp", {800, 260}, [](F f, float k) { return banner(f, "さあ、ジャンプ！", k); }},
        {"no_lives_en", {400, 300}, [](F f, float k) { return noLives(f, k); }},
        {"no_lives_jp", {400, 300}, [](F f, float k) { return noLives(f, k); }},
        {"dialog", {160, 160, 56.f, 70.f, 4.f}, [](F, float k) { return dialogPanel(k); }},
        {"shade", {64, 64, 0.f, 0.f, 1.f}, [](F, float k) { return shade(k); }},
        {"reward_cover", {256, 256, 0.f, 0.f, 1.f}, [](F, float k) { return rewardCover(k); }},
        buttonEntry("button_green", hex(0x8CE99A), hex(0x37B24D), hex(0x2B8A3E)),
        buttonEntry("button_gold", hex(0xFFE066), hex(0xF59F00), hex(0xD9480F)),
        buttonEntry("button_blue", hex(0x74C0FC), hex(0x1C7ED6), hex(0x1864AB)),
        buttonEntry("button_grey", hex(0xE9ECEF), hex(0xADB5BD), hex(0x868E96)),
        {"panel", {96, 96, 40.f, 40.f, 4.f}, [](F, float k) { return pill(hex(0x1B2A41, 0.45f), k); }},
        // Darker, behind a line of text that must read over the title's shade.
        {"panel_dark", {96, 96, 40.f, 40.f, 4.f}, [](F, float k) { return pill(hex(0x0B1422, 0.78f), k); }},
        {"white", {96, 96, 40.f, 40.f, 4.f}, [](F, float k) { return pill(hex(0xFFFFFF), k); }},
    };
    return table;
}

// Points into the static table, which is never changed once built, so the pointer stays valid.
// Names must match exactly; an unknown one gives null.
const Entry* entry(std::string_view name) {
    for (const Entry& e : entries())
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

const std::vector<std::string>& pictureNames() {
    // Copied from the table once, on the first call, and in the table's order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : entries()) out.emplace_back(e.name);
        return out;
    }();
    return names;
}

// An unknown name returns false and leaves `out` as it was.
bool pictureSize(std::string_view name, PictureSize& out) {
    const Entry* e = entry(name);
    if (!e) return false;
    out = e->size;
    return true;
}

// Rounds up to the next power of 2^(1/4), so nearby sizes share one painted picture: 1.1 becomes
// about 1.19 and 1.3 about 1.41, unless the limits cut in. The small subtraction keeps a value
// already on a step, such as 2, from being pushed to the next by rounding error.
float pictureScale(float needed, float maxScale) {
    // Quarter octaves: at most a fifth more pixels across than drawn.
    float k = std::exp2(std::ceil(std::log2(std::max(needed, kMinPictureScale)) * 4.f - 1e-3f) / 4.f);
    return std::clamp(k, kMinPictureScale, maxScale);
}

bool radialGradient(std::string_view name, RadialGradient& out) {
    if (name != "shade") return false;
    out = {{kShadeInner.r, kShadeInner.g, kShadeInner.b, kShadeInner.a},
           {kShadeOuter.r, kShadeOuter.g, kShadeOuter.b, kShadeOuter.a},
           static_cast<float>(kShadeSize),
           kShadeRadius};
    return true;
}

bool paintPicture(std::string_view name, const UiFont& font, Picture& out, float scale) {
    const Entry* e = entry(name);
    if (!e) return false;
    // The scale used may differ from the one asked for, so the pixel size has to be read from
    // `out`.
    out = e->paint(font, std::clamp(scale, kMinPictureScale, e->size.maxScale));
    return true;
}

}  // namespace gl
