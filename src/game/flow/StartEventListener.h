// The start gate of a run and the forced opening moves. A tap on the title (bound in scene data)
// asks TryStartGame, which raises OnStartGame only while touch is allowed; the forced moves and
// the start-marker removal act on the current player and are bound to OnStartGame or to the
// title's animation events.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/math/Math.h"

namespace game {

class StartEventListener : public platform::Component {
  public:
    static void bind(platform::KindBuilder<StartEventListener>& k);

    platform::Event OnStartGame;  // raised by an accepted start; listeners from scene data

    // Raises OnStartGame when the game system controller allows touch (the pause flag is not
    // consulted); otherwise nothing, and nothing is remembered for later.
    void TryStartGame();
    // One hop of the player, past the touch gate but through every check of the hop itself.
    void ForceCommandMoveUP();
    void ForceCommandMoveLeft();
    void ForceCommandMoveRight();
    // Removes the start marker from the player.
    void ForceCommandCloseCross();

  private:
    void forceMove(platform::Vec2i dir);
};

}  // namespace game
