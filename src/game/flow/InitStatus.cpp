#include "game/flow/InitStatus.h"

#include "game/core/SharedData.h"
#include "game/flow/GameStatusManager.h"
#include "platform/core/Scene.h"

namespace game {

void InitStatus::bind(platform::KindBuilder<InitStatus>& k) {
    k.name("InitStatus").base<EventableStatus>();
    k.op<&InitStatus::DelayToReadyScene>("DelayToReadyScene");
    k.op<&InitStatus::DestroyPlayer>("DestroyPlayer");
    k.op<&InitStatus::DestroyAllCar>("DestroyAllCar");
    k.op<&InitStatus::DestroyAllTreasure>("DestroyAllTreasure");
}

void InitStatus::DelayToReadyScene() {
    platform::Ref<GameStatusManager> machine(getComponent<GameStatusManager>());
    machine->invoke("ToReadyStatus", kReadyDelay);
}

void InitStatus::DestroyPlayer() {
    platform::Ref<platform::Object> player = VarDataBase::instance(scene())->Player;
    if (player) scene().destroy(*player);
}

void InitStatus::DestroyAllCar() {
    destroyAllTagged("Car");
}

void InitStatus::DestroyAllTreasure() {
    destroyAllTagged("Treasure");
}

void InitStatus::destroyAllTagged(std::string_view tag) {
    // The list is a copy; the memory of destroyed objects stays until the frame ends, so an
    // entry destroyed with an earlier one's tree is still safe to look at (destroy skips it).
    for (platform::Object* o : scene().findWithTag(tag)) scene().destroy(*o);
}

}  // namespace game
