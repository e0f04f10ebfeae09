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
// Folders shared by two kinds of work have a second list each.
void registerAssetKinds();        // world/: the asset catalogue
void registerPlayerInputKinds();  // player/: gestures, death and feedback
void registerCoinKinds();         // rewards/: the coin fly-in and panel
void registerGameSystemKinds();   // economy/: the game system controller
void registerDiagnosticsKinds();  // presentation/: the diagnostics overlays

}  // namespace game
