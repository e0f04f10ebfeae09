#include "platform/ui/Screen.h"

#include "platform/core/Context.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace platform {

bool Screen::setSize(const Context& game, int width, int height) {
    if (width <= 0 || height <= 0) {
        log(fmt::format(
            "Screen.cpp setSize: {}x{} rejected, both sides must be positive; the screen stays {}x{}", width,
            height, size(game).width, size(game).height));
        return false;
    }
    size(game) = {width, height};
    return true;
}

namespace {
const PerGame<Screen::Size> gameScreen;
}  // namespace

Screen::Size& Screen::size(const Context& game) {
    return gameScreen.in(game);
}

}  // namespace platform
