// A catalogue for lane and runner tests: a runner core carrying the runner components, and one
// animal model per kind (a trigger box) with chosen lane numbers.
#pragma once

#include "game/core/GameAssets.h"
#include "game/world/CarMovement.h"
#include "game/world/CarSound.h"
#include "game/world/CarViewSpawner.h"
#include "game/world/DestroyChecker.h"
#include "game/world/EnemyCollision.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"

#include <memory>

namespace testing_support {

struct RunnerCatalogue {
    platform::Scene& game;
    platform::Object* core = nullptr;
    platform::Object* models[6] = {};

    // Installs the catalogue; every kind runs at `speed` with `respawn` seconds between runners.
    RunnerCatalogue(platform::Scene& scene, float speed, float respawn, bool withDestroyChecker = true)
        : game(scene) {
        core = &scene.createTemplate("CarCore");
        core->addComponent<game::CarMovement>();
        core->addComponent<game::CarViewSpawner>();
        core->addComponent<game::CarSound>();
        core->addComponent<game::EnemyCollision>();
        if (withDestroyChecker) core->addComponent<game::DestroyChecker>();
        auto assets = std::make_unique<game::GameAssets>();
        assets->CarCore = core;
        for (int k = 0; k < 6; ++k) {
            const auto kind = static_cast<game::GameAssets::CharacterEnum>(k);
            models[k] = &scene.createTemplate(std::string(game::GameAssets::characterName(kind)) + "Model");
            auto& box = models[k]->addComponent<platform::BoxCollider>();
            box.isTrigger = true;
            box.setSize({0.8f, 0.8f, 0.8f});
            assets->characterArray.push_back({kind, models[k], speed, respawn});
        }
        game::GameAssets::adopt(scene, std::move(assets));
    }
    ~RunnerCatalogue() { game::GameAssets::reset(game); }
    RunnerCatalogue(const RunnerCatalogue&) = delete;
    RunnerCatalogue& operator=(const RunnerCatalogue&) = delete;
};

}  // namespace testing_support
