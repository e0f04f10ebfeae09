// The component kinds of this layer, registered by name.
#include "platform/Kinds.h"

#include "platform/core/Registry.h"

namespace platform {

void registerHostKinds() {}

}  // namespace platform
