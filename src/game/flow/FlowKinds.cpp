// The component kinds of this folder, registered by name.
#include "game/Kinds.h"

#include "game/flow/CanvasStatusManager.h"
#include "game/flow/GameStatusManager.h"
#include "game/flow/InitStatus.h"
#include "game/flow/PlayerStartControll.h"
#include "game/flow/RestartButton.h"
#include "game/flow/RunPause.h"
#include "game/flow/StartEventListener.h"
#include "game/flow/TittleAni.h"
#include "platform/core/Registry.h"

namespace game {

// The two shared bases come first, then the kinds built on them: the states name EventableStatus
// as their base kind, and CanvasStatusManager derives from StatusManager. QuietStatus is absent
// because it is not a kind of its own. A new component in this folder needs a line here as well as
// its bind, or this function will not register it.
void registerFlowKinds() {
    platform::kindOf<EventableStatus>();
    platform::kindOf<StatusManager>();
    platform::kindOf<InitStatus>();
    platform::kindOf<ReadyStatus>();
    platform::kindOf<RoundStatus>();
    platform::kindOf<PlayerStatus>();
    platform::kindOf<EnemyStatus>();
    platform::kindOf<WinStatus>();
    platform::kindOf<LoseStatus>();
    platform::kindOf<GameCanvasStatus>();
    platform::kindOf<WinCanvasStatus>();
    platform::kindOf<LoseCanvasStatus>();
    platform::kindOf<PauseCanvasStatus>();
    platform::kindOf<GameStatusManager>();
    platform::kindOf<CanvasStatusManager>();
    platform::kindOf<StartEventListener>();
    platform::kindOf<PlayerStartControll>();
    platform::kindOf<TittleAni>();
    platform::kindOf<RestartButton>();
    platform::kindOf<RunPause>();
}

}  // namespace game
