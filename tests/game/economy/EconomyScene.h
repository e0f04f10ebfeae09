// A scene with the economy in place: flags, host requests, lives with their labels and panel, the
// message receiver, and a host at the activity's class path whose calls are recorded. The local
// wall clock is a ManualClock and the settings store a fresh in-memory one.
#pragma once

#include "game/core/Parameters.h"
#include "game/core/Signals.h"
#include "game/economy/GameSystemExample.h"
#include "game/economy/JavaActivity.h"
#include "game/economy/JavaActivityEmulator.h"
#include "game/economy/LifeManager.h"
#include "game/economy/OrvoFunctionCaller.h"
#include "game/presentation/Localization.h"
#include "game/presentation/Sprites.h"
#include "game/presentation/Strings.h"
#include "game/rewards/CoinManager.h"
#include "platform/clock/Clock.h"
#include "platform/host/HostBridge.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Text.h"
#include "support/GameScene.h"

#include <string>
#include <vector>

namespace testing_support {

// Accepts every method; the bridge's observer records what the game asked.
class SilentHost : public platform::HostActivity {
  public:
    bool call(std::string_view, const std::vector<std::string>&) override { return true; }
};

struct EconomyScene : GameScene {
    platform::ManualClock clock{platform::LocalDateTime{2026, 1, 31, 23, 59, 30}};
    platform::HostBridge& bridge;
    platform::Object& economy;
    game::Signals& signals;
    game::JavaActivity& activity;
    game::LifeManager& lives;
    game::OrvoFunctionCaller& receiver;
    platform::Object& panel;
    platform::Text& numLife;
    platform::Text& countdown;
    std::vector<std::string> calls;     // "method(arg,...)" of every instance call on the host
    std::vector<std::string> messages;  // "method=arg" of every delivered message

    explicit EconomyScene(bool standAlone = false)
        : bridge(scene.service<platform::HostBridge>()),
          economy(prepare(scene, standAlone, clock)),
          signals(economy.addComponent<game::Signals>()),
          activity(economy.addComponent<game::JavaActivity>()),
          lives(economy.addComponent<game::LifeManager>()),
          receiver(economy.addComponent<game::OrvoFunctionCaller>()),
          panel(scene.createObject("CountdownPanel")),
          numLife(scene.createObject("NumLife").addComponent<platform::Text>()),
          countdown(panel.addComponent<platform::Text>()) {
        bridge.inProcess().defineClass<SilentHost>(game::Parameters::ACTIVITY_PATH,
                                                   game::Parameters::FUNC_GET_ACTIVITY);
        bridge.observeCalls([this](const platform::HostCallRecord& r) {
            if (r.kind != platform::HostCallRecord::Kind::Instance) return;
            std::string line = std::string(r.method) + "(";
            for (size_t i = 0; i < r.args.size(); ++i) line += (i ? "," : "") + r.args[i];
            calls.push_back(line + ")");
        });
        bridge.observeMessages([this](const platform::HostMessageRecord& m) {
            messages.push_back(std::string(m.method) + "=" + std::string(m.arg));
        });
        lives.countdownPanel = &panel;
        lives.txNumLife = &numLife;
        lives.txCountdown = &countdown;
        panel.setActive(false);
        frames(1);  // first-active steps: the activity obtains its host handle
    }
    ~EconomyScene() {
        platform::setClock(scene, nullptr);
        game::Parameters::resetEmbeddedInJava(scene);
        game::LifeManager::refillPeriod.in(scene) = platform::Duration{};
        platform::settings(scene) = platform::SettingsStore();
    }

    // A host message, delivered in the next frame (which is run).
    void send(const std::string& method, const std::string& arg = "") {
        bridge.postToReceiver(method, arg);
        frames(1);
    }
    // Several host messages delivered in one frame, in order (as a host sends its state at start).
    void sendAll(const std::vector<std::pair<std::string, std::string>>& batch) {
        for (const auto& [method, arg] : batch) bridge.postToReceiver(method, arg);
        frames(1);
    }
    void advanceClock(double seconds) { clock.advance(platform::Duration::fromSeconds(seconds)); }
    int32_t stored(const char* key) const { return platform::settings(scene).getInt(key, -999); }

  private:
    static platform::Object& prepare(platform::Scene& s, bool standAlone, platform::ManualClock& c) {
        platform::setClock(s, &c);
        game::Parameters::resetEmbeddedInJava(s);
        if (standAlone) game::Parameters::setEmbeddedInJava(s, false);
        game::LifeManager::refillPeriod.in(s) = platform::Duration{};
        platform::settings(s) = platform::SettingsStore();
        return s.createObject("HostReceiver");
    }
};

// The economy plus the owners of the state the receiver updates: the coin panel, the language
// setup and the game system controller (its check-life view only).
struct ReceiverScene : EconomyScene {
    game::CoinManager& coins;
    platform::Text& coinPanel;
    game::GameSystemExample& controller;
    platform::Object& checkLifeView;
    game::Localization& localization;
    game::Strings& strings;
    platform::Text& label;

    explicit ReceiverScene(bool standAlone = false)
        : EconomyScene(standAlone),
          coins(scene.createObject("Coins").addComponent<game::CoinManager>()),
          coinPanel(scene.createObject("CoinPanel").addComponent<platform::Text>()),
          controller(scene.createObject("GameSystem").addComponent<game::GameSystemExample>()),
          checkLifeView(scene.createObject("CheckLifeView")),
          localization(scene.createObject("Localization").addComponent<game::Localization>()),
          strings(localization.object().addComponent<game::Strings>()),
          label(scene.createObject("Label").addComponent<platform::Text>()) {
        coins.txNumCoin = &coinPanel;
        controller.CheckLifeView = &checkLifeView;
        strings.EN_STRINGS = {"Hello"};
        strings.JP_STRINGS = {"Konnichiwa"};
        localization.stringResource = &strings;
        localization.spriteResource = &localization.object().addComponent<game::Sprites>();
        localization.texts = {&label};
        frames(1);
    }
};

}  // namespace testing_support
