/*
 * Checks a new screen size and writes both sides together through the reference from size(), the
 * same stored value that width() and height() read, separate for each game.
 */
#include "platform/ui/Screen.h"

#include "platform/core/Context.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace platform {

bool Screen::setSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        log(fmt::format(
            "Screen.cpp setSize: {}x{} rejected, both sides must be positive; the screen stays {}x{}", width,
            height, size().width, size().height));
        return false;
    }
    size() = {width, height};
    return true;
}

namespace {
const PerGame<Screen::Size> gameScreen;
}  // namespace

Screen::Size& Screen::size() {
    return gameScreen.get();
}

}  // namespace platform
