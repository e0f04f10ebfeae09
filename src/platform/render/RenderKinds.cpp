// The component kinds of this layer, registered by name.
#include "platform/Kinds.h"
#include "platform/core/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/Looks.h"

namespace platform {

void registerRenderKinds() {
    kindOf<Looks>();
    kindOf<Camera>();
}

}  // namespace platform
