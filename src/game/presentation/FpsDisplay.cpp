#include "game/presentation/FpsDisplay.h"

#include "game/core/globalUpdateManager.h"
#include "platform/core/Scene.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Screen.h"

#include <fmt/format.h>

#include <cmath>

namespace game {

void FpsDisplay::bind(platform::KindBuilder<FpsDisplay>& k) {
    k.name("FpsDisplay");
}

void FpsDisplay::onFirstActive() {
    globalUpdateManager::registerUpdate<&FpsDisplay::ToUpdate>(this);
}

void FpsDisplay::onDestroy() {
    globalUpdateManager::unregisterUpdate<&FpsDisplay::ToUpdate>(this);
}

void FpsDisplay::ToUpdate() {
    deltaTime += (globalUpdateManager::deltaTime.in(scene()) - deltaTime) * 0.1f;
}

std::string FpsDisplay::labelText(float smoothedSeconds) {
    const float ms = smoothedSeconds * 1000.f;
    const float rate = 1.f / smoothedSeconds;
    // Both figures round half away from zero: the rate to a whole number, the milliseconds to
    // tenths (16.25 ms reads 16.3, where the formatter alone would give the even 16.2). A float
    // times ten is exact in a double, so the rounding sees the true halfway cases.
    const double tenths = std::round(static_cast<double>(ms) * 10.0);
    const std::string fps =
        std::isinf(rate) ? std::string("Infinity") : fmt::format("{:.0f}", std::round(rate));
    return fmt::format("FPS : {:.1f} ms ({} fps)", tenths / 10.0, fps);
}

void FpsDisplay::onGui() {
    const int w = platform::Screen::width(scene());
    const int h = platform::Screen::height(scene());
    const int size = h * 2 / 50;
    platform::GuiStyle style;
    style.alignment = platform::TextAnchor::UpperLeft;
    style.fontSize = size;
    style.textColor = platform::Color::black();
    // Down the left edge, under the lives, the coins and the pause button (the top 280 of the
    // layout's 1920 units at most, so the top 3/20 of any screen) and the safe area's top inset,
    // so the figures cover nothing of the game's own.
    const float top = platform::Screen::safeArea(scene()).top + static_cast<float>(h * 3 / 20);
    scene().service<platform::Gui>().label({0.f, top, static_cast<float>(w), static_cast<float>(size)},
                                           labelText(deltaTime), style);
}

}  // namespace game
