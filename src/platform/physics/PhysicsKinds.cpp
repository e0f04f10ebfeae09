// The component kinds of this layer, registered by name.
#include "platform/Kinds.h"

#include "platform/core/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

void registerPhysicsKinds() {
    kindOf<Collider>();
    kindOf<BoxCollider>();
    kindOf<Rigidbody>();
}

}  // namespace platform
