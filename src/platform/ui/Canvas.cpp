#include "platform/ui/Canvas.h"

#include "platform/ui/Screen.h"

#include <algorithm>

namespace platform {

float Canvas::scale() const {
    if (referenceResolution.x > 0.f && referenceResolution.y > 0.f)
        return std::min(static_cast<float>(Screen::width()) / referenceResolution.x,
                        static_cast<float>(Screen::height()) / referenceResolution.y);
    return scaleFactor > 0.f ? scaleFactor : 1.f;
}

}  // namespace platform
