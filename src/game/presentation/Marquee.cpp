/*
 * Moves the banner a little each frame in proportion to the frame time, so its pace does not
 * depend on the frame rate.
 */
#include "game/presentation/Marquee.h"

#include "platform/core/Scene.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace game {

void Marquee::bind(platform::KindBuilder<Marquee>& k) {
    k.name("Marquee");
    k.op<&Marquee::setText>("setText");
}

void Marquee::setText(const std::string& s) {
    platform::Ref<platform::Text>(getComponent<platform::Text>())->text = s;
}

void Marquee::onFrame() {
    // The banner's rectangle transform positions it through the object's own transform.
    platform::Transform& t = transform();
    platform::Vec3 p = t.localPosition() - platform::Vec3(speed, 0.f, 0.f) * scene().deltaTime();
    // The jump discards the overshoot and zeroes y and z: a 0.05 s frame moves -1075 to -1085,
    // which becomes exactly 1080.
    if (p.x < -canvasWidth) p = platform::Vec3(canvasWidth, 0.f, 0.f);
    t.setLocalPosition(p);
}

}  // namespace game
