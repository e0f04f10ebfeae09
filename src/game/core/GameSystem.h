// GameSystem: the face of the game system controller (GameSystemExample, in economy/) that the
// folders below the economy use. Player input asks whether touch may drive the game, the death
// asks for the advert and the reload, chests award coins and the big-chest cover, coin fly-ins
// head for the coin panel and the language setup swaps the fly-in templates. The controller
// derives from it and is its one implementation, so these stay direct calls of the controller's
// own operations, by their own names, without those folders reaching up into the economy.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"

#include <cstdint>

namespace game {

class GameSystem : public platform::Component {
  public:
    // The adopted controller of the running game, or absent.
    static platform::Ref<GameSystem> Instance(const platform::Context& game) { return system_.in(game); }

    platform::Ref<platform::Object> coinPanelTransform;  // the fly-ins' target on screen
    bool IsGamePause = false;  // input blocked: a reward cover or claim is in progress
    bool AllowTouch = false;   // touch input may drive the game
    platform::Ref<platform::Object> BigTreasureBox;

    virtual void GiveCoin() = 0;
    virtual void ShowRewardCover() = 0;
    virtual void LoadTheGame() = 0;
    virtual void getLocalizedTemplates(int32_t language) = 0;

  protected:
    // Set by the controller's creation step when it adopts itself.
    static inline platform::PerGame<platform::Ref<GameSystem>> system_;  // per game
};

}  // namespace game
