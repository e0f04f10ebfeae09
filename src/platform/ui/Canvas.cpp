/*
 * Keeps each canvas listed in its scene's registry from creation until destruction, and works out
 * how many pixels one canvas unit takes.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Scene.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiCanvases.h"

#include <algorithm>

namespace platform {

Canvas::~Canvas() {
    // Normally gone already through onDestroy; this covers components freed without that step.
    if (registry_) registry_->remove(*this);
}

void Canvas::onCreate() {
    scene().service<UiCanvases>().add(*this);
}

void Canvas::onDestroy() {
    if (registry_) registry_->remove(*this);
}

float Canvas::scale() const {
    // A 1080 x 1920 reference on a 540 x 1200 screen gives ratios 0.5 and 0.625; the smaller fits
    // both sides.
    if (referenceResolution.x > 0.f && referenceResolution.y > 0.f)
        return std::min(static_cast<float>(Screen::width(scene())) / referenceResolution.x,
                        static_cast<float>(Screen::height(scene())) / referenceResolution.y);
    // Callers divide by the result, so a zero or negative factor becomes 1.
    return scaleFactor > 0.f ? scaleFactor : 1.f;
}

}  // namespace platform
