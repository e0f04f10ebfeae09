// The mirror of the player's lives, which the host owns. It shows the count and, while lives are
// missing, a countdown to the next refill; its own refill clock keeps the display moving between
// host updates; it writes the count and the next refill time to the settings store; and it asks
// the host to spend a life when a run starts. Every value the host sends overwrites local state.
#pragma once

#include "platform/clock/Clock.h"
#include "platform/core/Component.h"
#include "platform/core/Context.h"
#include "platform/ui/Text.h"

#include <string>

namespace game {

class LifeManager : public platform::Component {
  public:
    // The refill clock keeps the wall clock: it counts down through the game's pause too.
    LifeManager() { useFrameStepWhilePaused(); }
    static void bind(platform::KindBuilder<LifeManager>& k);

    static inline platform::PerGame<platform::Ref<LifeManager>> instance;  // per game
    static platform::Ref<LifeManager> Instance(const platform::Context& game) { return instance.in(game); }

    platform::Ref<platform::Object> countdownPanel;  // active exactly while a refill is pending
    platform::Ref<platform::Text> txNumLife;
    platform::Ref<platform::Text> txCountdown;  // mm:ss
    int32_t maxHp = 0;                          // set only by the host
    // Time between two refills; set only by the host. Class-wide, so it outlives the scene.
    static inline platform::PerGame<platform::Duration> refillPeriod;  // per game
    platform::Duration refillCountdown{};  // refillTime minus now, while lives are missing
    platform::TimePoint refillTime = platform::TimePoint::min();  // local wall clock
    int32_t numHp = 0;

    void useOneLife();
    int32_t getNumLife() const { return numHp; }
    int32_t getMaxLives() const { return maxHp; }
    void hpNumSync(int32_t n);
    void hpTimeSync(int32_t n);  // seconds to the host's next refill; negative for none
    void setMaxHp(int32_t n) { maxHp = n; }
    void setRefillPeriod(int32_t n);  // seconds
    void refillOneHp();
    void updatePanel();
    void updateCountdownPanel();
    void saveRefillTime();

    // "mm:ss" of the minutes and seconds components of a remaining time (hours not shown,
    // fractions dropped). A time already past shows 00:00.
    static std::string countdownText(platform::Duration left);

    void onCreate() override;
    void onFrame() override;

  private:
    void saveNumLife(int32_t n);

    // What the panels were last given, so that a frame whose values did not change formats and
    // writes no text (the countdown changes once a second, the count far less often).
    int32_t shownNumHp_ = 0;
    int64_t shownCountdownSecond_ = -1;
    std::string shownNumLifeText_, shownCountdownText_;
};

}  // namespace game
