// Registers every component kind of the game with the engine's registry, so scene data, named
// calls and host messages can reach them by name. Call once before loading a scene.
#pragma once

namespace game {

void registerGameKinds();

// One per subsystem folder; each lists the kinds of its folder.
void registerCoreKinds();
void registerFlowKinds();
void registerWorldKinds();
void registerPlayerKinds();
void registerRewardsKinds();
void registerAudioKinds();
void registerEconomyKinds();
void registerPresentationKinds();

}  // namespace game
