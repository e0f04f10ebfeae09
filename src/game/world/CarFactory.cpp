#include "game/world/CarFactory.h"

#include "game/core/SharedData.h"
#include "game/world/CarMovement.h"
#include "game/world/CarViewSpawner.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Math.h"
#include "platform/math/Random.h"

#include <fmt/format.h>

namespace game {

namespace {

// How far ahead of the player a lane wakes up, and how far behind it a lane falls silent.
constexpr float kStartReach = 22.f;
constexpr float kStopReach = 4.f;
// A pre-placed runner further down the lane than this would start off the strip.
constexpr float kPrePlacedLimit = 10.f;
// A lane's factory has at most its checker, its start, its spawning and its stop check pending.
constexpr size_t kLaneCalls = 4;

// The player's x, or false when there is no live player.
bool playerX(const platform::Context& game, float& x) {
    auto data = VarDataBase::instance(game);
    if (!data || !data->Player) return false;
    x = data->Player->transform().position().x;
    return true;
}

}  // namespace

void CarFactory::bind(platform::KindBuilder<CarFactory>& k) {
    k.name("CarFactory");
    k.field<&CarFactory::SpawnType>("SpawnType");
    k.op<&CarFactory::Init>("Init");
    k.op<&CarFactory::CancelSpawnChecker>("CancelSpawnChecker");
    k.op<&CarFactory::SpawnAndContinue>("SpawnAndContinue");
    k.op<&CarFactory::CheckNeedToInit>("CheckNeedToInit");
    k.op<&CarFactory::DelayStart>("DelayStart");
}

void CarFactory::onCreate() {
    using K = GameAssets::CharacterEnum;
    CharArr = {K::Pig, K::Sheep, K::Horse, K::Alpaca, K::Cow, K::Goat};
    // Lanes wait in the chunk pool; the room for their calls is made while the pool is built.
    reserveCalls(kLaneCalls);
}

void CarFactory::onFirstActive() {
    SpawnType = CharArr[static_cast<size_t>(scene().random().range(0, 5))];
}

void CarFactory::Init() {
    cancelInvoke();
    PosX = transform().position().x;
    invokeRepeating("CheckNeedToInit", 0.1f, scene().random().range(1.4f, 2.133f));
}

void CarFactory::CheckNeedToInit() {
    float px = 0.f;
    if (!playerX(scene(), px) || !(PosX <= px + kStartReach)) return;
    invoke("DelayStart", 0.1f);
    cancelInvoke("CheckNeedToInit");
}

void CarFactory::DelayStart() {
    if (CancelSpawnChecker()) return;
    isLeftSide = transform().position().z > 0.f;
    const float Delay = scene().random().range(0.2f, 2.555f);
    GameAssets* assets = GameAssets::i(scene());
    if (!assets) return;  // the catalogue has logged why
    const auto& lanes = assets->CarDictionary();
    auto found = lanes.find(SpawnType);
    if (found == lanes.end()) {
        scene().log(
            fmt::format("CarFactory {}: the catalogue has no runner data for kind {}; the lane stays silent",
                        object().path(), GameAssets::characterName(SpawnType)));
        return;
    }
    carData = found->second;
    invoke("SpawnAndContinue", 0.5f);
    InitSpawnLine(Delay);
    invokeRepeating("CancelSpawnChecker", 7.f, scene().random().range(1.1f, 2.555f));
}

void CarFactory::InitSpawnLine(float Delay) {
    const float side = isLeftSide ? -1.f : 1.f;
    const float offset = side * (carData.Speed * carData.RespawnTime + Delay);
    if (offset >= kPrePlacedLimit || offset <= -kPrePlacedLimit) return;
    Spawn({0.f, 0.f, offset});
}

void CarFactory::SpawnAndContinue() {
    Spawn({0.f, 0.f, 0.f});
    invoke("SpawnAndContinue", carData.RespawnTime + scene().random().range(0.f, 1.f));
}

void CarFactory::Spawn(platform::Vec3 V3) {
    GameAssets* assets = GameAssets::i(scene());
    if (!assets) return;
    const platform::Object* core = assets->CarCore.get();
    if (!core) {
        scene().log("CarFactory " + object().path() +
                    ": the catalogue has no runner core (CarCore); no runner created");
        return;
    }
    platform::Object& runner =
        scene().instantiate(*core, transform().position(), platform::Quat{1.f, 0.f, 0.f, 0.f});
    runner.transform().setLocalEulerAngles({0.f, isLeftSide ? 180.f : 0.f, 0.f});
    runner.transform().setLocalPosition(runner.transform().localPosition() + V3);
    runner.setActive(true);
    runner.setTag("Car");
    // The runner core carries both; a core without them is a content error worth naming.
    auto* move = runner.getComponent<CarMovement>();
    auto* view = runner.getComponent<CarViewSpawner>();
    if (!move || !view) {
        scene().log("CarFactory " + object().path() +
                    ": the runner core lacks CarMovement or CarViewSpawner");
        return;
    }
    move->IsToLeft = !isLeftSide;
    move->Speed = carData.Speed;
    view->SpawnType = carData.character;
}

bool CarFactory::CancelSpawnChecker() {
    float px = 0.f;
    if (playerX(scene(), px) && PosX < px - kStopReach) {
        cancelInvoke();
        return true;
    }
    return false;
}

}  // namespace game
