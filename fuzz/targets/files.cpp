// Fuzz targets over the data files the game reads: scene and template files, the catalogue,
// animator data and the settings file.
#include "fuzz/FuzzTargets.h"
#include "game/core/GameAssets.h"
#include "platform/animation/Animator.h"
#include "platform/core/Scene.h"
#include "platform/math/Math.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"
#include "platform/settings/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// One empty folder per process for the files a target writes; emptied before each input.
const fs::path& scratchFolder() {
    static const fs::path folder = [] {
        // Memory-backed when the machine has it: the settings store syncs every write to disk.
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "farmhop-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void emptyScratch() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(scratchFolder(), ec)) fs::remove_all(e.path(), ec);
}

std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

void runFrames(platform::Scene& scene, int n) {
    for (int i = 0; i < n; ++i) scene.frame(1.f / 60.f);
}

}  // namespace

int sceneFile(const uint8_t* data, size_t size) {
    prepareProcess();
    platform::Scene scene;
    // Relative includes resolve inside an empty folder: only what the input itself names exists.
    auto result = platform::loadSceneText(scene, text(data, size), (scratchFolder() / "fuzz.json").string());
    if (result.ok()) runFrames(scene, 3);
    return 0;
}

int catalogue(const uint8_t* data, size_t size) {
    prepareProcess();
    // The game's templates, loaded once, so the catalogue's template names can resolve.
    static platform::Scene* templates = [] {
        auto* scene = new platform::Scene;
        const auto dir = platform::Resources::of(*scene).assetDir() / "templates";
        for (const char* f : {"runners.json", "chests.json", "player.json", "decorations.json"})
            platform::loadSceneFile(*scene, (dir / f).string());
        return scene;
    }();
    auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    std::string error;
    auto assets = game::GameAssets::fromJson(*templates, doc, "GameAssets.json", &error);
    // A catalogue is either read whole or refused with a reason, never both or neither.
    if (assets ? !error.empty() : error.empty()) std::abort();
    return 0;
}

int animation(const uint8_t* data, size_t size) {
    prepareProcess();
    auto fields = nlohmann::json::parse(data, data + size, nullptr, false);
    if (fields.is_discarded()) return 0;
    // The animator data goes on an object with the children that clips usually move.
    nlohmann::json doc = {
        {"objects",
         {{{"name", "Animated"},
           {"children", {{{"name", "Lid"}}, {{"name", "Body"}, {"children", {{{"name", "Head"}}}}}}},
           {"components", {{{"kind", "Animator"}, {"fields", fields}}}}}}}};
    platform::Scene scene;
    auto result = platform::loadSceneJson(scene, doc, "fuzz.json");
    if (!result.ok()) return 0;
    platform::Object* o = scene.findByName("Animated");
    auto* animator = o ? o->getComponent<platform::Animator>() : nullptr;
    if (!animator) std::abort();  // loaded without errors, so the component must be there
    // Every state the data names is played, and every trigger its transitions wait for is set.
    std::vector<std::string> states, triggers;
    if (fields.is_object()) {
        if (auto s = fields.find("states"); s != fields.end() && s->is_array())
            for (const auto& st : *s)
                if (st.is_object() && st.contains("name") && st["name"].is_string())
                    states.push_back(st["name"].get<std::string>());
        if (auto t = fields.find("transitions"); t != fields.end() && t->is_array())
            for (const auto& tr : *t)
                if (tr.is_object() && tr.contains("trigger") && tr["trigger"].is_string())
                    triggers.push_back(tr["trigger"].get<std::string>());
    }
    runFrames(scene, 2);
    for (const auto& t : triggers) {
        animator->SetTrigger(t);
        runFrames(scene, 3);
    }
    for (const auto& s : states) {
        animator->Play(s, -1, 0.5f);
        runFrames(scene, 3);
    }
    return 0;
}

int settingsFile(const uint8_t* data, size_t size) {
    prepareProcess();
    emptyScratch();
    const fs::path file = scratchFolder() / "settings.json";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    auto store = platform::SettingsStore::open(file);
    const auto loaded = store.entries();
    store.setInt("fuzz", 7);
    store.deleteKey("fuzz");
    if (!store.flush()) return 0;
    // What was read survives being written and read back, value for value.
    auto again = platform::SettingsStore::open(file);
    if (again.entries() != loaded) std::abort();
    return 0;
}

}  // namespace fuzz
