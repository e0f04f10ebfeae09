/*
 * Binds the lens values under the keys scene data uses for them; a key left out keeps the member's
 * default.
 */
#include "platform/render/Camera.h"

namespace platform {

void Camera::bind(KindBuilder<Camera>& k) {
    k.name("Camera");
    k.field<&Camera::fieldOfView>("fieldOfView");
    k.field<&Camera::minHorizontalFieldOfView>("minHorizontalFieldOfView");
    k.field<&Camera::nearClip>("nearClip");
    k.field<&Camera::farClip>("farClip");
    k.field<&Camera::fogStart>("fogStart");
    k.field<&Camera::fogEnd>("fogEnd");
}

}  // namespace platform
