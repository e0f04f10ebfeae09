// The seven states of the game-flow machine. They do nothing of their own on entry, per frame or
// on exit, except that entering PlayerStatus writes a log line; scene data hangs the game's
// reactions on their events. InitStatus has its own file: it carries the run clean-up operations.
#pragma once

#include "game/flow/EventableStatus.h"

namespace game {

// A state whose three hooks do nothing.
class QuietStatus : public EventableStatus {
  protected:
    void ExtraCreate() override {}
    void ExtraExecute() override {}
    void ExtraExit() override {}
};

class ReadyStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<ReadyStatus>& k);
};

class RoundStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<RoundStatus>& k);
};

class PlayerStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<PlayerStatus>& k);

  protected:
    void ExtraCreate() override;
};

class EnemyStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<EnemyStatus>& k);
};

class WinStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<WinStatus>& k);
};

class LoseStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<LoseStatus>& k);
};

// The four states of the screen machine; their machine never executes them per frame.
class GameCanvasStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<GameCanvasStatus>& k);
};

class WinCanvasStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<WinCanvasStatus>& k);
};

class LoseCanvasStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<LoseCanvasStatus>& k);
};

class PauseCanvasStatus : public QuietStatus {
  public:
    static void bind(platform::KindBuilder<PauseCanvasStatus>& k);
};

}  // namespace game
