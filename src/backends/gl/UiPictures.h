// UiPictures: the pictures the scene's sprites name, painted by the program when first drawn —
// shapes, gradients and lettering on the CPU, nothing read from image files — at the size they
// are drawn (a scale of their natural size), so a small window paints few pixels. A picture may
// be sliced: its `border` pixels on each side keep their size when the picture is stretched
// (rounded buttons and panels of any size), only the middle stretches.
//
// Painting only reads the font: pictures may be painted on several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gl {

class UiFont;

struct Picture {
    int width = 0;  // pixels as painted
    int height = 0;
    std::vector<uint8_t> rgba;  // straight alpha, top row first
    float border = 0.f;         // slice border in painted pixels; 0: stretched whole
    float borderUnits = 0.f;    // how wide the border is drawn, in canvas units
};

// A picture's natural size (scale 1: as drawn on a 1080-wide layout at full size).
struct PictureSize {
    int width = 0;
    int height = 0;
    float border = 0.f;  // slice border at scale 1; 0: not sliced
    float borderUnits = 0.f;
    float maxScale = 2.f;  // no sharper than this is worth painting
};

constexpr float kMinPictureScale = 0.125f;

// The sprite names there are pictures for.
const std::vector<std::string>& pictureNames();

// The natural size of the picture of `name`; false for a name without one.
bool pictureSize(std::string_view name, PictureSize& out);

// The scale to paint at for one that must be at least `needed`: rounded up to a quarter octave
// (so a picture that grows a little is not painted again each frame), within
// [kMinPictureScale, maxScale].
float pictureScale(float needed, float maxScale);

// A picture that is a radial gradient over its whole square, from `inner` at its centre to
// `outer` at `radius` from it and beyond (straight colours and opacities, in picture units of a
// `size`-wide square), so that a renderer can work it out per pixel instead of sampling it.
struct RadialGradient {
    float inner[4];
    float outer[4];
    float size;
    float radius;
};
// False for a name whose picture is not one.
bool radialGradient(std::string_view name, RadialGradient& out);

// Paints the picture of `name` at `scale` times its natural size (clamped to what is worth it);
// false (and `out` untouched) for a name without one.
bool paintPicture(std::string_view name, const UiFont& font, Picture& out, float scale = 1.f);

}  // namespace gl
