// The component kinds of the frame and object core, registered by name.
#include "game/Kinds.h"

#include "game/core/GenVal.h"
#include "game/core/SharedData.h"
#include "game/core/Signals.h"
#include "game/core/TimeCountDown.h"
#include "game/core/TimeCounter.h"
#include "game/core/UIText.h"
#include "game/core/globalUpdateManager.h"

namespace game {

// Runs straight after the platform's kinds. Scene data and named calls reach a component by its
// registered name, so a new component in this folder needs its own line here, together with the
// include of its header above.
void registerCoreKinds() {
    platform::kindOf<globalUpdateManager>();
    platform::kindOf<VarDataBase>();
    platform::kindOf<GlobalVar>();
    platform::kindOf<DontDestroy>();
    platform::kindOf<GenVal>();
    platform::kindOf<FullGenVal>();
    platform::kindOf<Coin>();
    platform::kindOf<Score>();
    platform::kindOf<PlayerHP>();
    platform::kindOf<TimeCountDown>();
    platform::kindOf<TimeCounter>();
    platform::kindOf<UIText>();
    platform::kindOf<Signals>();
}

}  // namespace game
