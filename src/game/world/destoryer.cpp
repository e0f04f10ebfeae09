/*
 * Offers DisSpawn as a named operation that has the scene destroy the component's object.
 */
#include "game/world/destoryer.h"

#include "platform/core/Scene.h"

namespace game {

void destoryer::bind(platform::KindBuilder<destoryer>& k) {
    k.name("destoryer");
    k.op<&destoryer::DisSpawn>("DisSpawn");
}

void destoryer::DisSpawn() {
    scene().destroy(object());
}

}  // namespace game
