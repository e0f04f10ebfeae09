/*
 * Holds the screen size and safe-area insets of each game. Both setters check their input before
 * writing through size(), which the getters read as well, so a rejected call leaves the previous
 * values in force.
 */
#include "platform/ui/Screen.h"

#include "platform/core/Context.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

#include <cmath>

namespace platform {

bool Screen::setSize(const Context& game, int width, int height) {
    if (width <= 0 || height <= 0) {
        game.log(fmt::format(
            "Screen.cpp setSize: {}x{} rejected, both sides must be positive; the screen stays {}x{}", width,
            height, size(game).width, size(game).height));
        return false;
    }
    // The insets are not touched here; a resize keeps the safe area until setSafeArea() replaces
    // it.
    size(game).width = width;
    size(game).height = height;
    return true;
}

bool Screen::setSafeArea(const Context& game, Insets insets) {
    // NaN compares false with 0, so the sign test alone would let it through; isfinite catches it,
    // and infinity too.
    for (float v : {insets.left, insets.top, insets.right, insets.bottom})
        if (!std::isfinite(v) || v < 0.f) {
            game.log(fmt::format(
                "Screen.cpp setSafeArea: insets {} {} {} {} (left, top, right, bottom) rejected, each "
                "must be a number of pixels, 0 or more; the safe area stays as it was",
                insets.left, insets.top, insets.right, insets.bottom));
            return false;
        }
    size(game).insets = insets;
    return true;
}

namespace {
const PerGame<Screen::Size> gameScreen;
}  // namespace

Screen::Size& Screen::size(const Context& game) {
    return gameScreen.in(game);
}

}  // namespace platform
