// The shipped game scene loads whole and starts as a launch should: the flow in its init state,
// the chain laid at its four roots, the player on its start cell, the check-life view up and
// touch blocked.
#include "game/Kinds.h"
#include "game/core/SharedData.h"
#include "game/economy/GameSystemExample.h"
#include "game/world/MapManager.h"
#include "platform/core/Scene.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(GameScene, LoadsAndLaysTheFirstChainWithThePlayerAtTheStart) {
    game::registerGameKinds();
    Scene scene;
    auto result = loadSceneFile(scene, Resources::of(scene).assetDir().string() + "/scenes/game.json");
    ASSERT_TRUE(result.ok()) << result.message();
    testing_support::runFor(scene, 0.5f);

    Ref<game::MapManager> maps = game::MapManager::instance(scene);
    ASSERT_TRUE(maps);
    std::vector<float> roots;
    for (auto& chunk : maps->CurMaps) roots.push_back(chunk->transform().position().x);
    EXPECT_EQ(roots, (std::vector<float>{-7.f, 8.f, 23.f, 38.f}));

    Ref<Object> player = game::VarDataBase::instance(scene)->Player;
    ASSERT_TRUE(player);
    EXPECT_EQ(player->transform().position(), (Vec3{0.f, 0.f, 0.f}));
    EXPECT_EQ(scene.countWithTag("Player"), 1u);

    Ref<game::GameSystemExample> system = game::GameSystemExample::Instance(scene);
    ASSERT_TRUE(system);
    EXPECT_FALSE(system->AllowTouch);
    EXPECT_TRUE(system->CheckLifeView->activeSelf());
}

}  // namespace
