// A scene with the frame dispatcher and the shared run data in place, for game component tests.
#pragma once

#include "game/core/SharedData.h"
#include "game/core/globalUpdateManager.h"
#include "support/TestScene.h"

namespace testing_support {

struct GameScene {
    platform::Scene scene;
    platform::Object& systems;
    game::globalUpdateManager& dispatcher;
    game::VarDataBase& data;

    GameScene()
        : systems(scene.createObject("Systems")),
          dispatcher(systems.addComponent<game::globalUpdateManager>()),
          data(systems.addComponent<game::VarDataBase>()) {}

    void frames(int n, float dt = 1.f / 60.f) { runFrames(scene, n, dt); }
    void seconds(float s, float dt = 1.f / 60.f) { runFor(scene, s, dt); }
};

}  // namespace testing_support
