// The lane spawner at one edge of a strip of traffic. Armed each time its chunk is placed, it
// waits (polling every 1.4-2.133 s) until the player comes within 22 units, then sends runners of
// its animal kind across the strip at the catalogue's speed and interval, and stops (polling
// every 1.1-2.555 s) once the player is more than 4 units past. All timing is named calls on
// the spawner itself, so arming again cancels everything it had pending.
#pragma once

#include "game/core/GameAssets.h"
#include "platform/core/Component.h"

#include <array>

namespace game {

class CarFactory final : public platform::Component {
  public:
    static void bind(platform::KindBuilder<CarFactory>& k);

    GameAssets::CharacterEnum SpawnType{};  // drawn anew when the lane first becomes active
    std::array<GameAssets::CharacterEnum, 6> CharArr{};
    bool isLeftSide = false;  // stands on the left edge (z > 0); set when the lane starts
    // Model template, speed (units/s) and respawn time (s) of the lane's kind, from the catalogue.
    GameAssets::CarData carData{nullptr, 0.f, 0.f};
    float PosX = 0.f;  // x captured at arming; every distance test of the lane uses it

    void onCreate() override;
    void onFirstActive() override;

    void Init();
    // True (and every pending call cancelled) once the player is more than 4 units past.
    bool CancelSpawnChecker();
    void SpawnAndContinue();
    void Spawn(platform::Vec3 V3);

  private:
    void CheckNeedToInit();
    void DelayStart();
    void InitSpawnLine(float Delay);
};

}  // namespace game
