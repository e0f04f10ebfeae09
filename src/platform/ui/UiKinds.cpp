// The component kinds of this layer, registered by name.
#include "platform/Kinds.h"

#include "platform/core/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScreenAnchor.h"
#include "platform/ui/Text.h"

namespace platform {

// Each kindOf call is made for its side effect, as the KindInfo reference it returns is dropped; a
// component type added to this layer needs its own line here to be registered with the rest.
void registerUiKinds() {
    kindOf<Canvas>();
    kindOf<RectTransform>();
    kindOf<Text>();
    kindOf<Image>();
    kindOf<Button>();
    kindOf<CanvasGroup>();
    kindOf<Renderer>();
    kindOf<ScreenAnchor>();
}

}  // namespace platform
