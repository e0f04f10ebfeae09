// The component kinds of this layer, registered by name.
#include "platform/Kinds.h"

#include "platform/core/Registry.h"
#include "platform/ui/Text.h"

namespace platform {

void registerUiKinds() {
    kindOf<Text>();
}

}  // namespace platform
