/*
 * Turns button presses, chest events and host answers into run state, coin fly-ins and advert
 * requests. CheckLife() and startGame() both go through beginRun(), which is where a life is spent
 * and the status becomes playing. Awards take one of two paths to spawnCoinGet(): GiveCoin() pays
 * at once, while ShowRewardCover() stores an amount that ClaimReward() pays later. setup() finds
 * the start label and its text, so it has to run before resetGame(), which writes that label
 * again.
 */
#include "game/economy/GameSystemExample.h"

#include "game/audio/SoundManager.h"
#include "game/core/Signals.h"
#include "game/core/Singletons.h"
#include "game/core/Values.h"
#include "game/economy/JavaActivity.h"
#include "game/economy/LifeManager.h"
#include "game/presentation/DialogManager.h"
#include "game/presentation/Localization.h"
#include "game/rewards/CoinGetBehavior.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/ui/Button.h"

#include <fmt/format.h>

namespace game {

using platform::Ref;

// The names given to invoke() in this file ("SetAllowTouchTrue", "PlaySound", "ResetGamePause")
// are all registered here, so a rename has to change both places. GiveCoin is overloaded, and the
// casts select which overload each registration takes.
void GameSystemExample::bind(platform::KindBuilder<GameSystemExample>& k) {
    k.name("GameSystemExample");
    k.field<&GameSystemExample::coinPanelTransform>("coinPanelTransform");
    k.field<&GameSystemExample::coinGetTemplate>("coinGetTemplate");
    k.field<&GameSystemExample::coinGetTemplateEn>("coinGetTemplateEn");
    k.field<&GameSystemExample::coinGetTemplateJp>("coinGetTemplateJp");
    k.field<&GameSystemExample::gameCanvas>("gameCanvas");
    k.field<&GameSystemExample::btStartGame>("btStartGame");
    k.field<&GameSystemExample::RewardEntriedNumTxt>("RewardEntriedNumTxt");
    k.field<&GameSystemExample::RewardCover>("RewardCover");
    k.field<&GameSystemExample::IsGamePause>("IsGamePause");
    k.field<&GameSystemExample::CheckLifeView>("CheckLifeView");
    k.field<&GameSystemExample::AllowTouch>("AllowTouch");
    k.op<&GameSystemExample::ShowCheckLifeBtn>("ShowCheckLifeBtn");
    k.op<&GameSystemExample::SetAllowTouchTrue>("SetAllowTouchTrue");
    k.op<&GameSystemExample::CheckLife>("CheckLife");
    k.op<&GameSystemExample::startGame>("startGame");
    k.op<&GameSystemExample::setup>("setup");
    k.op<&GameSystemExample::resetGame>("resetGame");
    k.op<static_cast<void (GameSystemExample::*)(int32_t)>(&GameSystemExample::GiveCoin)>("GiveCoin");
    k.op<static_cast<void (GameSystemExample::*)()>(&GameSystemExample::GiveCoin)>("GiveCoin");
    k.op<&GameSystemExample::GiveBigCoin>("GiveBigCoin");
    k.op<&GameSystemExample::GiveLoseCoin>("GiveLoseCoin");
    k.op<&GameSystemExample::PlaySound>("PlaySound");
    k.op<&GameSystemExample::ShowRewardCover>("ShowRewardCover");
    k.op<&GameSystemExample::ShowAdsBeforeClaim>("ShowAdsBeforeClaim");
    k.op<&GameSystemExample::ClaimReward>("ClaimReward");
    k.op<&GameSystemExample::ResetGamePause>("ResetGamePause");
    k.op<&GameSystemExample::ShowAdsWhenDie>("ShowAdsWhenDie");
    k.op<&GameSystemExample::LoadTheGame>("LoadTheGame");
    k.op<&GameSystemExample::getLocalizedTemplates>("getLocalizedTemplates");
}

// Publishes itself as the game's GameSystem only when adoptStaticInstance() accepts it, so both
// lookups lead to the same object.
void GameSystemExample::onCreate() {
    if (adoptStaticInstance(instance, *this)) system_.in(scene()) = platform::Ref<GameSystem>(this);
}

void GameSystemExample::onFirstActive() {
    ShowCheckLifeBtn(true);
}

// Showing the view blocks touch at once; hiding it gives touch back only 0.1 s later.
void GameSystemExample::ShowCheckLifeBtn(bool on) {
    CheckLifeView->setActive(on);
    if (on)
        AllowTouch = false;
    else
        invoke("SetAllowTouchTrue", 0.1f);
}

void GameSystemExample::SetAllowTouchTrue() {
    AllowTouch = true;
}

bool GameSystemExample::beginRun() {
    // A count below zero can only come from a malformed host message; it is no life either, and
    // must not let a run start without one being spent.
    if (LifeManager::Instance(scene())->numHp <= 0) {
        // Dialog 1 is opened when a rewarded video is available, dialog 0 when not. The status is
        // left as it was.
        DialogManager::Instance(scene())->openDialog(Signals::Instance(scene())->rewardedVideo ? 1 : 0);
        return false;
    }
    LifeManager::Instance(scene())->useOneLife();
    status = STATUS_PLAYING;
    return true;
}

// The music starts whether or not a life is left. The view closes only when the run starts, so
// with no lives it stays up and touch stays blocked.
void GameSystemExample::CheckLife() {
    SoundManager::PlayBgm(scene());
    if (beginRun()) ShowCheckLifeBtn(false);
}

bool GameSystemExample::startGame() {
    scene().log("startGame");
    return beginRun();
}

void GameSystemExample::setup() {
    platform::Object* label = btStartGame->child(0);
    txStartGame = Ref<platform::Text>(label ? label->getComponent<platform::Text>() : nullptr);
    const auto& strings = Localization::Instance(scene())->localizedString();
    // Index 2 needs a table of at least three strings.
    if (strings.size() > 2) {
        strStartGame = strings[2];
    } else {
        // Before the first language setup (the stand-alone configuration never gets one) the
        // label keeps the text it has, from the scene or an earlier setup, instead of going blank.
        if (strStartGame.empty() && txStartGame) strStartGame = txStartGame->text;
        scene().log(
            fmt::format("GameSystemExample on {}: the language setup gives no string 2 (the table has {}); "
                        "the start label stays \"{}\"",
                        object().path(), strings.size(), strStartGame));
    }
    resetStartButton();
}

void GameSystemExample::resetGame() {
    JavaActivity::Instance(scene())->showAdIfNecessary();
    resetStartButton();
}

// Shared by setup() and resetGame(). It writes through txStartGame, which setup() fills, and puts
// back the text held in strStartGame.
void GameSystemExample::resetStartButton() {
    timer = gameDuration;
    status = STATUS_IDLE;
    Ref<platform::Button>(btStartGame->getComponent<platform::Button>())->interactable = true;
    txStartGame->text = strStartGame;
}

// Creates the fly-in from the current language's template under the canvas and hands it the final
// amount. Doubling belongs to the callers; nothing is doubled here.
void GameSystemExample::spawnCoinGet(int32_t amount) {
    platform::Object& fly = scene().instantiate(coinGetTemplate.require(), &gameCanvas.require());
    Ref<CoinGetBehavior>(fly.getComponent<CoinGetBehavior>())->setup(amount);
}

void GameSystemExample::GiveCoin(int32_t Coin) {
    scene().log("GiveCoinzz");
    invoke("PlaySound", 0.1f);
    // The flag is read now: a period that starts or ends later does not change this award.
    bool doubled = Signals::Instance(scene())->doubleReward;
    spawnCoinGet(doubled ? Coin << 1 : Coin);
}

// Only draws the base amount; the overload it calls applies the double-reward rule, so a draw of
// 12 becomes 24 while the signal is on.
void GameSystemExample::GiveCoin() {
    scene().log("GiveCoin");
    GiveCoin(scene().random().range(10, 14));
}

void GameSystemExample::GiveBigCoin() {
    scene().log("GiveBigCoin");
    GiveCoin(scene().random().range(40, 54));
}

void GameSystemExample::GiveLoseCoin() {
    scene().log("GiveLoseCoin");
    GiveCoin(scene().random().range(20, 29));
}

void GameSystemExample::PlaySound() {
    SoundManager::PlaySound(scene(), SoundManager::SoundEnum::Coin);
}

// Fixes the amount when the cover opens, doubling included, so that the claim pays what the player
// was shown. A draw of 45 with double reward shows "x 90", and ClaimReward() passes 90 straight to
// spawnCoinGet(); going through GiveCoin() would double it again to 180.
void GameSystemExample::ShowRewardCover() {
    SoundManager::PlaySound(scene(), SoundManager::SoundEnum::Coin);
    IsGamePause = true;
    numCoinGet = scene().random().range(40, 54);
    if (Signals::Instance(scene())->doubleReward) numCoinGet <<= 1;
    rewardPending_ = true;
    RewardEntriedNumTxt->text = fmt::format("x {}", numCoinGet);
    RewardCover->setActive(true);
}

// Pays nothing itself; the amount stays pending until ClaimReward(). The cover goes first because
// the stand-alone emulator answers "gameResume" from inside the advert request.
void GameSystemExample::ShowAdsBeforeClaim() {
    RewardCover->setActive(false);
    JavaActivity::Instance(scene())->showAdIfNecessary();
}

void GameSystemExample::ClaimReward() {
    scene().log("ClaimReward");
    if (rewardPending_) {
        spawnCoinGet(numCoinGet);
        // Paid: a later "gameResume" (after any other advert) must not pay it again. The amount
        // itself stays in numCoinGet, as the cover showed it.
        rewardPending_ = false;
        if (BigTreasureBox) scene().destroy(*BigTreasureBox);
    }
    // Outside the check on purpose of the pause: it ends 0.5 s later even when there was nothing
    // to pay.
    invoke("ResetGamePause", 0.5f);
}

void GameSystemExample::ResetGamePause() {
    IsGamePause = false;
}

void GameSystemExample::ShowAdsWhenDie() {
    JavaActivity::Instance(scene())->showAdIfNecessary();
}

// Lifts the pause at once, without the 0.5 s wait that follows a claim.
void GameSystemExample::LoadTheGame() {
    IsGamePause = false;
    RewardCover->setActive(false);
}

// Any language other than LANGUAGE_JP gets the English template. Fly-ins already created keep the
// one they were made from.
void GameSystemExample::getLocalizedTemplates(int32_t language) {
    coinGetTemplate = language == Values::LANGUAGE_JP ? coinGetTemplateJp : coinGetTemplateEn;
}

}  // namespace game
