// UiPictures: the pictures the scene's sprites name, painted by the program at start — shapes,
// gradients and lettering on the CPU, nothing read from image files. A picture may be sliced:
// its `border` pixels on each side keep their size when the picture is stretched (rounded
// buttons and panels of any size), only the middle stretches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gl {

class UiFont;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // straight alpha, top row first
    float border = 0.f;         // slice border in picture pixels; 0: stretched whole
    float borderUnits = 0.f;    // how wide the border is drawn, in canvas units
};

// The sprite names there are pictures for.
const std::vector<std::string>& pictureNames();

// Paints the picture of `name`; false (and `out` untouched) for a name without one.
bool paintPicture(std::string_view name, const UiFont& font, Picture& out);

}  // namespace gl
