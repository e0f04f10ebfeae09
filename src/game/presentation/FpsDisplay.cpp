#include "game/presentation/FpsDisplay.h"

#include "game/core/globalUpdateManager.h"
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
    deltaTime += (globalUpdateManager::deltaTime - deltaTime) * 0.1f;
}

std::string FpsDisplay::labelText(float smoothedSeconds) {
    const float ms = smoothedSeconds * 1000.f;
    const float rate = 1.f / smoothedSeconds;
    // The rate is rounded half away from zero, as a whole number.
    const std::string fps =
        std::isinf(rate) ? std::string("Infinity") : fmt::format("{:.0f}", std::round(rate));
    return fmt::format("FPS : {:.1f} ms ({} fps)", ms, fps);
}

void FpsDisplay::onGui() {
    const int w = platform::Screen::width();
    const int h = platform::Screen::height();
    const int size = h * 2 / 50;
    platform::GuiStyle style;
    style.alignment = platform::TextAnchor::UpperLeft;
    style.fontSize = size;
    style.textColor = platform::Color{0.f, 0.f, 0.f, 1.f};
    scene().service<platform::Gui>().label({0.f, 0.f, static_cast<float>(w), static_cast<float>(size)},
                                           labelText(deltaTime), style);
}

}  // namespace game
