// The economy scene with the screen in place: the game canvas with the coin panel, the English and
// Japanese coin fly-in templates, the game system controller with its check-life view, reward
// cover and start button, the two no-lives dialogs, the banner manager with its template, and the
// localization tables on three labels and five images. A catalogue with the coin and music clips
// is installed, so the silent audio backend records what plays.
#pragma once

#include "../economy/EconomyScene.h"
#include "game/core/GameAssets.h"
#include "game/core/Values.h"
#include "game/economy/GameSystemExample.h"
#include "game/presentation/DialogManager.h"
#include "game/presentation/Localization.h"
#include "game/presentation/Marquee.h"
#include "game/presentation/MarqueeManager.h"
#include "game/rewards/CoinGetBehavior.h"
#include "game/rewards/CoinManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <memory>

namespace testing_support {

// Builds the whole screen in its constructor and steps one frame, so a test starts with the
// components wired and already running. The members are references to objects the scene creates;
// the helpers below look at the outcome by sound, fly-in, banner, label and picture.
struct PresentationScene : EconomyScene {
    // Canvas at (540, 960); the coin panel 939 units from a fly-in's start at the canvas centre.
    static constexpr platform::Vec3 kPanelLocal{-400.f, 850.f, 0.f};

    // The references are initialized in this order, whatever order the constructor lists them in.
    // A parent has to come before its children: canvas before the panel, rewardCover before
    // rewardText, and strings before sprites and localization, which share its object.
    platform::Object& canvas;
    platform::Object& coinPanel;
    platform::Text& panelLabel;
    game::CoinManager& coins;
    platform::Object& flyEn;
    platform::Object& flyJp;
    platform::Object& checkLifeView;
    platform::Object& rewardCover;
    platform::Text& rewardText;
    platform::Object& startButton;
    platform::Text& startLabel;
    game::GameSystemExample& game;
    platform::Object& dialogRoot;
    game::DialogManager& dialogs;
    platform::Object& bannerTemplate;
    game::MarqueeManager& banner;
    game::Strings& strings;
    game::Sprites& sprites;
    game::Localization& localization;

    // The flag goes straight to EconomyScene; the screen built here is the same either way.
    explicit PresentationScene(bool standAlone = false)
        : EconomyScene(standAlone),
          canvas(scene.createObject("GameCanvas")),
          coinPanel(scene.createObject("CoinPanel", &canvas)),
          panelLabel(coinPanel.addComponent<platform::Text>()),
          coins(coinPanel.addComponent<game::CoinManager>()),
          flyEn(flyInTemplate("CoinGetEn", "en")),
          flyJp(flyInTemplate("CoinGetJp", "jp")),
          checkLifeView(scene.createObject("CheckLifeView", &canvas)),
          rewardCover(scene.createObject("RewardCover", &canvas)),
          rewardText(scene.createObject("RewardNum", &rewardCover).addComponent<platform::Text>()),
          startButton(scene.createObject("StartButton", &canvas)),
          startLabel(scene.createObject("Label", &startButton).addComponent<platform::Text>()),
          game(scene.createObject("GameSystem").addComponent<game::GameSystemExample>()),
          dialogRoot(scene.createObject("Dialogs", &canvas)),
          dialogs(dialogRoot.addComponent<game::DialogManager>()),
          bannerTemplate(scene.createTemplate("Banner")),
          banner(scene.createObject("BannerHolder", &canvas).addComponent<game::MarqueeManager>()),
          strings(scene.createObject("Tables").addComponent<game::Strings>()),
          sprites(strings.object().addComponent<game::Sprites>()),
          localization(strings.object().addComponent<game::Localization>()) {
        // Put in place before the frame at the end of the constructor, so the clips can be found
        // by whatever plays during it.
        installCatalogue(scene);
        canvas.addComponent<platform::Canvas>();
        canvas.transform().setPosition({540.f, 960.f, 0.f});
        coinPanel.addComponent<platform::RectTransform>();
        coinPanel.transform().setLocalPosition(kPanelLocal);
        // The marker texts here and below ("scene", "scene start", "template", "scene text 0")
        // match no entry of the string tables, so a test can tell a label that was rewritten from
        // one left alone.
        panelLabel.text = "scene";
        coins.txNumCoin = &panelLabel;

        // The cover starts hidden and the start button disabled, so a test can see the game system
        // open the one and enable the other.
        rewardCover.setActive(false);
        startButton.addComponent<platform::Button>().interactable = false;
        startLabel.text = "scene start";
        game.coinPanelTransform = &coinPanel;
        game.coinGetTemplateEn = &flyEn;
        game.coinGetTemplateJp = &flyJp;
        // The template in use starts as the English one, so a Japanese fly-in appears only after
        // something switches this field. The tag "en" or "jp" on the template shows which was
        // taken.
        game.coinGetTemplate = &flyEn;
        game.gameCanvas = &canvas;
        game.btStartGame = &startButton;
        game.RewardEntriedNumTxt = &rewardText;
        game.RewardCover = &rewardCover;
        game.CheckLifeView = &checkLifeView;

        // Both dialogs hang under the object that carries the DialogManager and begin closed.
        for (const char* name : {"NoLives", "NoLivesVideo"})
            scene.createObject(name, &dialogRoot).setActive(false);

        // The template gets its text before the Marquee is added, and the manager is pointed at it
        // last, when it is complete.
        bannerTemplate.addComponent<platform::RectTransform>();
        bannerTemplate.addComponent<platform::Text>().text = "template";
        bannerTemplate.addComponent<game::Marquee>();
        banner.marqueeTemplate = &bannerTemplate;

        // The same index means the same phrase in both languages. There are four strings for three
        // labels, so index 3 has no label of its own.
        strings.EN_STRINGS = {"Hop!", "Double coins!", "START", "Tap to hop"};
        strings.JP_STRINGS = {"ホップ!", "コイン2倍!", "スタート", "タップでホップ"};
        // Three sprites per language face five images, so images 3 and 4 have no sprite at their
        // own index. That makes the uneven case part of each test that switches language.
        sprites.EN_SPRITES = {{"title_en"}, {"button_en"}, {"coin_en"}};
        sprites.JP_SPRITES = {{"title_jp"}, {"button_jp"}, {"coin_jp"}};
        localization.stringResource = &strings;
        localization.spriteResource = &sprites;
        // The labels are appended in index order, so label(i) reads the object named "Text" plus
        // i, and picture(i) does the same for the images.
        for (int i = 0; i < 3; ++i) {
            auto& t = scene.createObject("Text" + std::to_string(i), &canvas).addComponent<platform::Text>();
            t.text = "scene text " + std::to_string(i);
            localization.texts.emplace_back(&t);
        }
        for (int i = 0; i < 5; ++i) {
            auto& im =
                scene.createObject("Image" + std::to_string(i), &canvas).addComponent<platform::Image>();
            im.sprite = {"scene image " + std::to_string(i)};
            localization.images.emplace_back(&im);
        }
        frames(1);  // first-active steps: the panel draws, the check-life view opens
    }
    // Runs before the base class is torn down, so the scene is still alive when its catalogue is
    // dropped.
    ~PresentationScene() { game::GameAssets::reset(scene); }

    // Relies on the scene running on the silent backend, since the pointer is dereferenced without
    // a check.
    platform::SilentAudioBackend& audio() { return *scene.service<platform::AudioSystem>().silentBackend(); }
    // The clip is matched by its name in the catalogue below, "coin" or "bgm", and only requests
    // of the given kind are counted.
    size_t played(platform::AudioRequest::Kind kind, std::string_view clip) {
        return audio().count(kind, clip);
    }

    // Walks the scene anew on each call. The pointers are plain ones, so a test should ask again
    // after stepping frames in which a fly-in may be destroyed.
    std::vector<game::CoinGetBehavior*> flyIns() {
        std::vector<game::CoinGetBehavior*> out;
        scene.forEachObject([&](platform::Object& o) {
            if (auto* c = o.getComponent<game::CoinGetBehavior>()) out.push_back(c);
        });
        return out;
    }
    // Null while the manager holds no banner.
    platform::Object* bannerOnScreen() { return banner.marquee.get(); }
    // The index must be from 0 to 2 here, and from 0 to 4 for picture().
    std::string label(int i) const { return localization.texts[static_cast<size_t>(i)]->text; }
    std::string picture(int i) const { return localization.images[static_cast<size_t>(i)]->sprite.name; }

  private:
    // A fly-in template whose amount label is on a child; `tag` tells the languages apart.
    platform::Object& flyInTemplate(const char* name, const char* tag) {
        // Called from the constructor's initializer list while most members do not exist yet, so
        // it may use the scene but none of the references declared after the fly-ins.
        platform::Object& t = scene.createTemplate(name);
        t.setTag(tag);
        t.addComponent<platform::RectTransform>();
        t.addComponent<platform::CanvasGroup>();
        // The amount label is made as a template too, so building a fly-in template puts no live
        // label on the screen.
        auto& label = scene.createTemplate("Amount", &t).addComponent<platform::Text>();
        t.addComponent<game::CoinGetBehavior>().txCoin = &label;
        return t;
    }
    // Static because it needs only the scene. The catalogue is filled first and then handed over,
    // since the pointer is empty after the move.
    static void installCatalogue(platform::Scene& scene) {
        auto assets = std::make_unique<game::GameAssets>();
        assets->soundAudioClipArray.push_back({game::SoundEnum::Coin, {"coin", 0.5f}});
        assets->soundAudioClipArray.push_back({game::SoundEnum::Bgm, {"bgm", 60.f}});
        game::GameAssets::adopt(scene, std::move(assets));
    }
};

}  // namespace testing_support
