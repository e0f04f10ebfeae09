#include "game/world/MapManager.h"

#include "game/core/PlayerPrefKeys.h"
#include "game/world/GameLevelManager.h"
#include "game/world/ObjectPoolManager.h"
#include "game/world/mapFactory.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/settings/SettingsStore.h"

#include <fmt/format.h>

#include <string>

namespace game {

namespace {
// The settings key of the chain record's entry i.
std::string recordKey(size_t i) {
    return std::string(PlayerPrefKeys::INT_ARRAY_TEST_X) + std::to_string(i);
}
}  // namespace

void MapManager::bind(platform::KindBuilder<MapManager>& k) {
    k.name("MapManager");
    k.field<&MapManager::mapFactory>("mapFactory");
    k.field<&MapManager::GameLevelManager>("GameLevelManager");
    k.field<&MapManager::CurMaps>("CurMaps");
    k.field<&MapManager::LevelWarp>("LevelWarp");
    k.op<&MapManager::ResetMap>("ResetMap");
    k.op<static_cast<void (MapManager::*)()>(&MapManager::AddMap)>("AddMap");
    k.op<static_cast<void (MapManager::*)(int32_t)>(&MapManager::AddMap)>("AddMap");
    k.op<&MapManager::RemoveLastestMap>("RemoveLastestMap");
    k.op<&MapManager::RemoveLastestMapDelay>("RemoveLastestMapDelay");
    k.op<&MapManager::UpdateRecordMapIndex>("UpdateRecordMapIndex");
    k.op<&MapManager::UpdateRecordMapIndexDelay>("UpdateRecordMapIndexDelay");
}

float MapManager::chunkRootX(int32_t levelLength, int32_t n) {
    return static_cast<float>(levelLength * n - levelLength / 2);
}

void MapManager::ResetMap() {
    LevelWarp = 0;
    RemoveAllMap();
    Init();
}

void MapManager::RemoveAllMap() {
    // Every reset starts from an empty chain: adds still pending from an earlier reset and a
    // delayed removal after a level-up would otherwise land on the new chain and make it grow
    // and overlap, so they are cancelled and every chunk in use goes back to the pool.
    cancelInvoke();
    while (!CurMaps.empty()) RemoveMap(0);
}

void MapManager::Init() {
    GameLevelManager = getComponent<game::GameLevelManager>();
    CurMapIndex = {};
    invoke("AddMap", 0.1f);
    invoke("AddMap", 0.2f);
    invoke("AddMap", 0.3f);
    invoke("AddMap", 0.4f);
    invoke("UpdateRecordMapIndex", 0.42f);
}

void MapManager::AddMap() {
    AddMap(ObjectPoolManager::instance(scene())->GetRandomIndex());
}

void MapManager::AddMap(int32_t Index) {
    const int32_t length = GameLevelManager->LevelLength;
    mapFactory->transform().setPosition({chunkRootX(length, LevelWarp), 0.f, 0.f});
    platform::Ref<platform::Object> chunk = mapFactory->Spawn(Index);
    if (!chunk) return;
    CurMaps.push_back(chunk);
    LevelWarp += 1;
    CurMapIndex.push_back(Index);
    // The record (written later, in a frame that may make nothing) gains an entry with the chain:
    // its key is made room for now, in the frame that makes the chunk.
    if (CurMapIndex.size() >= 2) platform::settings(scene()).reserveKey(recordKey(CurMapIndex.size() - 2));
}

void MapManager::RemoveLastestMap() {
    RemoveMap(0);
}

void MapManager::RemoveLastestMapDelay() {
    invoke("RemoveLastestMap", scene().random().range(0.3f, 1.5f));
}

void MapManager::RemoveMap(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= CurMaps.size()) {
        scene().log(fmt::format("MapManager {}: no chunk in use at {} (the chain holds {})", object().path(),
                                i, CurMaps.size()));
        return;
    }
    platform::Ref<platform::Object> chunk = CurMaps[static_cast<size_t>(i)];
    CurMaps.erase(CurMaps.begin() + i);
    if (static_cast<size_t>(i) < CurMapIndex.size()) CurMapIndex.erase(CurMapIndex.begin() + i);
    ObjectPoolManager::instance(scene())->RestoreMap(chunk);
}

void MapManager::UpdateRecordMapIndex() {
    auto& store = platform::settings(scene());
    for (size_t i = 0; i + 1 < CurMapIndex.size(); ++i) store.setInt(recordKey(i), CurMapIndex[i + 1]);
}

void MapManager::UpdateRecordMapIndexDelay() {
    invoke("UpdateRecordMapIndex", 0.15f);
}

}  // namespace game
