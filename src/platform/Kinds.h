// Registers every component kind of the engine layer by name, so scene data can name them.
// Called by the game's own registration; one function per layer, each in its layer's folder.
#pragma once

namespace platform {

void registerPlatformKinds();

void registerUiKinds();
void registerPhysicsKinds();
void registerAudioKinds();
void registerAnimationKinds();
void registerInputKinds();
void registerHostKinds();
void registerResourceKinds();
void registerRenderKinds();

}  // namespace platform
