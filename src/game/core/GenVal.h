// Observable values: a number that announces every change through events, for scene data to
// wire to labels and other components. GenVal has no bounds; FullGenVal keeps its value within
// [0, Max] and announces reaching the top. Coin, Score and PlayerHP are plain kinds of them.
// The order in which the events of one change fire is fixed: the bound event (zero or full)
// first, then recover or lost, then the new value.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class GenVal : public platform::Component {
  public:
    static void bind(platform::KindBuilder<GenVal>& k);

    float Cur = 0.f;
    platform::Event RecoverHandler;          // after every increase
    platform::Event LostHandler;             // after every decrease
    platform::Event ZeroHandler;             // by a decrease that leaves Cur <= 0
    platform::IntEvent ValueChangedHandler;  // the new Cur, after every change and by Init

    // Announces the current value.
    virtual void Init();
    virtual void Recover(float Point);
    // Not virtual: FullGenVal hides it with a clamped version of its own.
    void Lost(float Point);

  protected:
    GenVal() = default;  // a base only
};

class FullGenVal : public GenVal {
  public:
    static void bind(platform::KindBuilder<FullGenVal>& k);

    float Max = 0.f;
    platform::Event FullHandler;  // by an increase that leaves Cur >= Max

    // Cur := Max, then announces it.
    void Init() override;
    void Recover(float Point) override;
    void Lost(float Point);
    // Cur := Max without any event.
    void ResetVal();

  protected:
    FullGenVal() = default;

  private:
    // Below 0 becomes 0, otherwise above Max becomes Max.
    float clamp(float v) const;
};

// Announces its starting value when it first becomes active.
class Coin : public GenVal {
  public:
    static void bind(platform::KindBuilder<Coin>& k);
    void onFirstActive() override { Init(); }
};

class Score : public GenVal {
  public:
    static void bind(platform::KindBuilder<Score>& k);
};

class PlayerHP : public FullGenVal {
  public:
    static void bind(platform::KindBuilder<PlayerHP>& k);
};

}  // namespace game
