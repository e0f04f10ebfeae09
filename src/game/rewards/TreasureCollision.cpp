#include "game/rewards/TreasureCollision.h"

#include "game/core/SharedData.h"
#include "game/player/PlayerMovement.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"

#include <fmt/format.h>

#include <cmath>

namespace game {

void TreasureCollision::bind(platform::KindBuilder<TreasureCollision>& k) {
    k.name("TreasureCollision");
    k.field<&TreasureCollision::OnCollisionPlayer>("OnCollisionPlayer");
    k.field<&TreasureCollision::Player>("Player");
    k.op<&TreasureCollision::DisArm>("DisArm");
}

void TreasureCollision::onFirstActive() {
    Player = VarDataBase::instance(scene())->Player;
    // No player means no hop event to follow: the chest never fires, and the engine logs why.
    PlayerMovement* movement = Player->getComponent<PlayerMovement>();
    platform::Ref<PlayerMovement>(movement)
        ->WalkHandler.addListener<&TreasureCollision::CheckPlayerHasPassed>(this);
    listenedTo_ = movement;
}

void TreasureCollision::onDestroy() {
    stopListening();
}

void TreasureCollision::stopListening() {
    if (listenedTo_) listenedTo_->WalkHandler.removeListener<&TreasureCollision::CheckPlayerHasPassed>(this);
    listenedTo_ = nullptr;
}

void TreasureCollision::CheckPlayerHasPassed() {
    const float px = Player->transform().position().x;
    const float cx = transform().position().x;
    // Rounding to the nearest integer, halves to the even neighbour (the default rounding mode).
    const float chestRow = std::nearbyint(cx);
    scene().log(fmt::format("{} : {}", px, chestRow));
    // The hop event comes before the player moves, so the row ahead of the player is compared.
    if (std::nearbyint(px + 1.f) >= chestRow) OnCollisionPlayer.raise();
}

void TreasureCollision::DisArm() {
    stopListening();
    scene().destroy(*this);
}

void TreasureCollision::onTriggerEnter(platform::Collider& other) {
    if (other.object().compareTag("Player")) Player = &other.object();
}

}  // namespace game
