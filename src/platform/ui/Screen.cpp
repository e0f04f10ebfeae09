#include "platform/ui/Screen.h"

#include "platform/log/Log.h"

#include <fmt/format.h>

namespace platform {

bool Screen::setSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        log(fmt::format(
            "Screen.cpp setSize: {}x{} rejected, both sides must be positive; the screen stays {}x{}", width,
            height, width_, height_));
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

}  // namespace platform
