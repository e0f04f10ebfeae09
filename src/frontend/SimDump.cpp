// The simulator's `dump`: the state scripts check, read from the scene's components the way a
// test would look at them. Anything the scene does not have reads as null.
#include "frontend/Simulator.h"

#include "game/core/SharedData.h"
#include "game/core/Signals.h"
#include "game/economy/GameSystemExample.h"
#include "game/economy/LifeManager.h"
#include "game/flow/CanvasStatusManager.h"
#include "game/flow/GameStatusManager.h"
#include "game/player/MiniGestureRecognizer.h"
#include "game/player/PlayerMovement.h"
#include "game/presentation/BestRecord.h"
#include "game/presentation/DialogManager.h"
#include "game/presentation/Localization.h"
#include "game/presentation/MarqueeManager.h"
#include "game/rewards/CoinGetBehavior.h"
#include "game/rewards/CoinManager.h"
#include "game/rewards/TreasureMovement.h"
#include "game/world/CarMovement.h"
#include "game/world/GameLevelManager.h"
#include "game/world/MapManager.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace frontend {

using nlohmann::ordered_json;

namespace {

// Values rounded to millionths, so dumps stay short and identical from run to run.
double num(double v) {
    // A float widened to double carries noise: 0.1f becomes 0.100000001490..., which times 1e6
    // rounds to 100000 and comes back as 0.1. Halves round away from zero.
    return std::round(v * 1e6) / 1e6;
}

// ordered_json keeps keys in the order they were inserted, so x, y, z come out in this order in
// each dump.
ordered_json vec3(platform::Vec3 v) {
    return {{"x", num(v.x)}, {"y", num(v.y)}, {"z", num(v.z)}};
}

// Null stands for two cases that a script cannot tell apart: there is no such manager, or there is
// one that has no current state.
ordered_json stateName(game::StatusManager* m) {
    if (!m) return nullptr;
    game::EventableStatus* s = m->CurrentState();
    if (!s) return nullptr;
    return s->kind().name();
}

// Looks at the object's own Text first, then at its direct children only, and the first match
// wins. The pointer leads into the component, so it must be copied before the scene changes;
// dumpState does so at once.
const std::string* textOf(const platform::Object* o) {
    if (!o) return nullptr;
    if (auto* t = o->getComponent<platform::Text>()) return &t->text;
    for (platform::Object* c : o->children())
        if (auto* t = c->getComponent<platform::Text>()) return &t->text;
    return nullptr;
}

// Depth-first search at any depth, unlike textOf: the object itself, then each child's whole
// subtree before the next child. It lets a tagged root be dumped even when the component sits on a
// nested object.
template <class T>
T* inTree(const platform::Object& o) {
    if (auto* c = o.getComponent<T>()) return c;
    for (const platform::Object* child : o.children())
        if (auto* c = inTree<T>(*child)) return c;
    return nullptr;
}

// A player without PlayerMovement reads as false here, not null, so scripts can compare in_water
// and hopping as plain booleans.
ordered_json playerInWater(const platform::Object& p) {
    auto* m = inTree<game::PlayerMovement>(p);
    return m ? ordered_json(m->InToWater) : ordered_json(false);
}
// MoveLerp is tested before it is followed; a movement that has none counts as not hopping.
ordered_json playerHopping(const platform::Object& p) {
    auto* m = inTree<game::PlayerMovement>(p);
    return m && m->MoveLerp ? ordered_json(m->MoveLerp->isLerping()) : ordered_json(false);
}
// Tells only that the recognizer exists somewhere under the player, not whether it is enabled.
ordered_json playerHasControls(const platform::Object& p) {
    return inTree<game::MiniGestureRecognizer>(p) != nullptr;
}

ordered_json livesState(platform::Scene& scene) {
    auto* lives = firstInScene<game::LifeManager>(scene);
    if (!lives) return nullptr;
    ordered_json l;
    l["num"] = lives->numHp;
    l["max"] = lives->maxHp;
    // Both arms are wrapped in ordered_json because a conditional expression needs one common
    // type. A missing label gives null, while a label with no words gives an empty string.
    l["countdown"] = lives->txCountdown ? ordered_json(lives->txCountdown->text) : ordered_json(nullptr);
    // activeInHierarchy also takes the parents into account, so a panel under a hidden parent
    // counts as not shown. A missing panel is reported as false rather than null.
    l["countdown_shown"] = lives->countdownPanel ? lives->countdownPanel->activeInHierarchy() : false;
    return l;
}

ordered_json coinsState(platform::Scene& scene) {
    auto* coins = firstInScene<game::CoinManager>(scene);
    if (!coins) return nullptr;
    return {{"num", coins->numCoin},
            {"panel", coins->txNumCoin ? ordered_json(coins->txNumCoin->text) : nullptr}};
}

// Counts the objects that are active and carry the component themselves. Inactive ones are passed
// over, so the number falls when a coin object is switched off, even if it stays in the scene.
int flyInCount(platform::Scene& scene) {
    int n = 0;
    scene.forEachObject([&](platform::Object& o) {
        if (o.activeInHierarchy() && o.getComponent<game::CoinGetBehavior>()) ++n;
    });
    return n;
}

}  // namespace

// Each top-level key is written on both branches of its test, with null as the fallback, so the
// set of keys does not depend on the scene. Keep that when adding an entry: scripts can then look
// a key up without asking first whether it exists.
ordered_json Simulator::dumpState() const {
    platform::Scene& scene = *scene_;
    ordered_json d;
    d["game_state"] = stateName(firstInScene<game::GameStatusManager>(scene));
    d["canvas_state"] = stateName(firstInScene<game::CanvasStatusManager>(scene));

    auto* gse = firstInScene<game::GameSystemExample>(scene);
    d["allow_touch"] = gse ? ordered_json(gse->AllowTouch) : ordered_json(nullptr);
    d["game_pause"] = gse ? ordered_json(gse->IsGamePause) : ordered_json(nullptr);
    // Three answers are possible: true, false, or null when the system or its view is missing.
    if (gse && gse->CheckLifeView)
        d["check_life_view"] = gse->CheckLifeView->activeInHierarchy();
    else
        d["check_life_view"] = nullptr;
    // The entry is an object only while the cover is visible. A visible cover without its text
    // component yields an empty text, which keeps it apart from the null of a hidden cover.
    if (gse && gse->RewardCover && gse->RewardCover->activeInHierarchy()) {
        const platform::Text* t = gse->RewardEntriedNumTxt.get();
        d["reward_cover"] = {{"text", t ? t->text : std::string()}};
    } else {
        d["reward_cover"] = nullptr;
    }
    // The lose screen's words: what ended the run and how far it went (null while not shown).
    auto* record = firstInScene<game::BestRecord>(scene);
    // Whether the lose screen is up is judged by the cause label alone. A missing result label
    // only empties that one field.
    if (record && record->causeLabel && record->causeLabel->object().activeInHierarchy()) {
        d["lose_screen"] = {{"cause", record->causeLabel->text},
                            {"result", record->resultLabel ? record->resultLabel->text : std::string()}};
    } else {
        d["lose_screen"] = nullptr;
    }
    auto* dialogs = firstInScene<game::DialogManager>(scene);
    d["dialog"] = dialogs ? ordered_json(dialogs->currentDialog) : ordered_json(nullptr);

    auto* vars = firstInScene<game::VarDataBase>(scene);
    // The reference held by VarDataBase comes first. The tag search below is the fallback for a
    // scene without that component or with the reference unset, and it takes the first object
    // found.
    platform::Object* player = vars && vars->Player ? vars->Player.get() : nullptr;
    if (!player) {
        auto tagged = scene.findWithTag("Player");
        if (!tagged.empty()) player = tagged.front();
    }
    if (player) {
        // The position is the base object and the flags are added to it, so x, y and z sit beside
        // in_water, hopping and controls and not in a nested object.
        ordered_json p = vec3(player->transform().position());
        p["in_water"] = playerInWater(*player);
        p["hopping"] = playerHopping(*player);
        p["controls"] = playerHasControls(*player);
        d["player"] = p;
    } else {
        d["player"] = nullptr;
    }
    d["how_far"] = vars ? ordered_json(vars->HowFar) : ordered_json(nullptr);

    auto* level = firstInScene<game::GameLevelManager>(scene);
    auto* maps = firstInScene<game::MapManager>(scene);
    d["level"] = level ? ordered_json(level->CurLevel) : ordered_json(nullptr);
    d["level_warp"] = maps ? ordered_json(maps->LevelWarp) : ordered_json(nullptr);
    if (maps) {
        ordered_json xs = ordered_json::array();
        // An empty slot stays in the list as null, so the position in the array is still the
        // slot's position in CurMaps.
        for (const auto& m : maps->CurMaps)
            xs.push_back(m ? ordered_json(num(m->transform().position().x)) : nullptr);
        d["chunks"] = xs;
        d["chunk_indices"] = maps->CurMapIndex;
    } else {
        d["chunks"] = nullptr;
        d["chunk_indices"] = nullptr;
    }
    platform::Object* camera = scene.mainCamera();
    d["camera"] = camera ? vec3(camera->transform().position()) : ordered_json(nullptr);

    d["lives"] = livesState(scene);
    d["coins"] = coinsState(scene);
    d["fly_ins"] = flyInCount(scene);

    auto* marquees = firstInScene<game::MarqueeManager>(scene);
    platform::Object* m = marquees ? marquees->marquee.get() : nullptr;
    // The marquee object is looked at only while it is active, so a hidden one reads as null even
    // if its text is still set.
    if (m && m->activeInHierarchy()) {
        const std::string* t = textOf(m);
        float x = 0.f;
        // An object laid out by a RectTransform is measured by its anchored position, a plain one
        // by its local position. The x of one kind is therefore not comparable with the x of the
        // other.
        if (auto* rt = m->getComponent<platform::RectTransform>())
            x = rt->anchoredPosition().x;
        else
            x = m->transform().localPosition().x;
        d["marquee"] = {{"text", t ? *t : std::string()}, {"x", num(x)}};
    } else {
        d["marquee"] = nullptr;
    }

    auto* signals = firstInScene<game::Signals>(scene);
    if (signals)
        d["signals"] = {{"pause", signals->pause},
                        {"rewarded_video", signals->rewardedVideo},
                        {"double_reward", signals->doubleReward}};
    else
        d["signals"] = nullptr;

    auto* loc = firstInScene<game::Localization>(scene);
    d["language"] = loc ? ordered_json(loc->language) : ordered_json(nullptr);
    if (loc) {
        ordered_json texts = ordered_json::array();
        // Unset entries are kept as null so that the indices match those of loc->texts.
        for (const auto& t : loc->texts) texts.push_back(t ? ordered_json(t->text) : ordered_json(nullptr));
        d["texts"] = texts;
    } else {
        d["texts"] = nullptr;
    }
    // The direct text reference wins. Without it the label is looked for on the start button or
    // its direct children, and with neither it is null. The pointer is copied into the JSON right
    // below, while the component is sure to exist.
    const std::string* start = gse && gse->txStartGame   ? &gse->txStartGame->text
                               : gse && gse->btStartGame ? textOf(gse->btStartGame.get())
                                                         : nullptr;
    d["start_label"] = start ? ordered_json(*start) : ordered_json(nullptr);
    auto* global = firstInScene<game::GlobalVar>(scene);
    d["is_restart"] = global ? ordered_json(global->IsRestart) : ordered_json(nullptr);

    d["tags"] = {{"Car", scene.countWithTag("Car")},
                 {"Treasure", scene.countWithTag("Treasure")},
                 {"Player", scene.countWithTag("Player")},
                 {"Water", scene.countWithTag("Water")}};
    // Every runner and chest the tags count, in scene order: where they are, and how runners move.
    ordered_json runners = ordered_json::array();
    // A tagged object without CarMovement still gets an entry, with null for speed and direction,
    // so the list does not silently lose runners. The movement may sit on a nested object, hence
    // inTree.
    for (platform::Object* car : scene.findWithTag("Car")) {
        platform::Vec3 p = car->transform().position();
        auto* move = inTree<game::CarMovement>(*car);
        runners.push_back({{"x", num(p.x)},
                           {"z", num(p.z)},
                           {"speed", move ? ordered_json(num(move->Speed)) : ordered_json(nullptr)},
                           {"to_left", move ? ordered_json(move->IsToLeft) : ordered_json(nullptr)}});
    }
    d["runners"] = runners;
    ordered_json chests = ordered_json::array();
    for (platform::Object* chest : scene.findWithTag("Treasure")) {
        platform::Vec3 p = chest->transform().position();
        // As with runners, a chest lacking the component keeps its place and only its size is
        // null.
        auto* treasure = inTree<game::TreasureMovement>(*chest);
        chests.push_back({{"x", num(p.x)},
                          {"z", num(p.z)},
                          {"big", treasure ? ordered_json(treasure->IsBig) : ordered_json(nullptr)}});
    }
    d["chests"] = chests;
    // Starting from an explicit object makes an empty store print as {} instead of null.
    ordered_json settings = ordered_json::object();
    for (const auto& [k, v] : platform::settings(*scene_).entries()) settings[k] = v;
    d["settings"] = settings;
    return d;
}

}  // namespace frontend
