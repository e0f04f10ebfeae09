// The component kinds of this part of the folder, registered by name.
#include "game/Kinds.h"

#include "game/presentation/FpsDisplay.h"
#include "game/presentation/PlayerPrefsTest.h"
#include "game/presentation/RendenerLayer.h"
#include "platform/core/Registry.h"

namespace game {

void registerDiagnosticsKinds() {
    platform::kindOf<FpsDisplay>();
    platform::kindOf<PlayerPrefsTest>();
    platform::kindOf<RendenerLayer>();
}

}  // namespace game
