// GameSystemExample: the controller between a run and the host economy. It gates the start of a
// run on a life (spending one through the host, or opening a no-lives dialog), blocks and allows
// touch around the check-life view, awards chest coins with the double-reward rule through coin
// fly-ins, runs the big-chest reward cover (cover, advert, then the claim on the host's
// "gameResume"), and resets the start button.
#pragma once

#include "game/core/GameSystem.h"
#include "platform/core/Context.h"
#include "platform/ui/Text.h"

#include <string>

namespace game {

class GameSystemExample : public GameSystem {
  public:
    static void bind(platform::KindBuilder<GameSystemExample>& k);

    static inline platform::PerGame<platform::Ref<GameSystemExample>> instance;  // per game
    static platform::Ref<GameSystemExample> Instance(const platform::Context& game) {
        return instance.in(game);
    }

    platform::Ref<platform::Object> coinGetTemplate;  // the fly-in template of the current language
    platform::Ref<platform::Object> coinGetTemplateEn;
    platform::Ref<platform::Object> coinGetTemplateJp;
    platform::Ref<platform::Object> gameCanvas;   // parent of the fly-ins
    platform::Ref<platform::Object> btStartGame;  // a Button; its first child has the label
    platform::Ref<platform::Text> RewardEntriedNumTxt;
    platform::Ref<platform::Object> RewardCover;
    platform::Ref<platform::Text> txStartGame;
    std::string strStartGame;
    float timer = 0.f;
    int32_t status = 0;
    static constexpr int32_t STATUS_IDLE = 0;
    static constexpr int32_t STATUS_PLAYING = 1;
    static constexpr float gameDuration = 3.0f;  // seconds
    platform::Ref<platform::Object> CheckLifeView;
    int32_t numCoinGet = 0;  // the pending big-chest reward

    void ShowCheckLifeBtn(bool on);
    void SetAllowTouchTrue();
    void CheckLife();
    bool startGame();
    void setup();
    void resetGame();
    void GiveCoin(int32_t Coin);
    void GiveCoin() override;
    void GiveBigCoin();
    void GiveLoseCoin();
    void PlaySound();
    void ShowRewardCover() override;
    void ShowAdsBeforeClaim();
    void ClaimReward();
    void ResetGamePause();
    void ShowAdsWhenDie();
    void LoadTheGame() override;
    void getLocalizedTemplates(int32_t language) override;

    // Whether a reward cover has drawn an amount that no claim has paid yet.
    bool hasPendingReward() const { return rewardPending_; }

    void onCreate() override;
    void onFirstActive() override;

  private:
    // Starts a run when there is a life to spend (spends it, status playing); otherwise asks for
    // the no-lives dialog. True when the run started.
    bool beginRun();
    void resetStartButton();
    void spawnCoinGet(int32_t amount);

    // "gameResume" arrives after every interstitial advert, not only the one before a claim, so the
    // claim pays only an amount that ShowRewardCover drew and no claim has paid yet.
    bool rewardPending_ = false;
};

}  // namespace game
