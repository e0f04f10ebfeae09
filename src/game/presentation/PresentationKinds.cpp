// The component kinds of this folder, registered by name.
#include "game/Kinds.h"

#include "game/presentation/BestRecord.h"
#include "game/presentation/DialogManager.h"
#include "game/presentation/Localization.h"
#include "game/presentation/Marquee.h"
#include "game/presentation/MarqueeManager.h"
#include "game/presentation/Sprites.h"
#include "game/presentation/Strings.h"
#include "platform/core/Registry.h"

namespace game {

// Each call names its class as a template argument, so a kind added here needs its header among
// the includes above as well as its own line.
void registerPresentationKinds() {
    platform::kindOf<Strings>();
    platform::kindOf<Sprites>();
    platform::kindOf<Localization>();
    platform::kindOf<DialogManager>();
    platform::kindOf<MarqueeManager>();
    platform::kindOf<BestRecord>();
    platform::kindOf<Marquee>();
}

}  // namespace game
