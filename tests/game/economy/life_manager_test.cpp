#include "EconomyScene.h"
#include "game/core/PlayerPrefKeys.h"

#include <gtest/gtest.h>

namespace {

using game::LifeManager;
using game::PlayerPrefKeys;
using platform::Duration;
using testing_support::EconomyScene;

TEST(LifeManager, CountdownShowsMinutesAndSecondsOfTheTimeLeft) {
    struct Case {
        double seconds;
        const char* shown;
    };
    for (const Case& c : {Case{3661, "01:01"}, Case{89.7, "01:29"}, Case{0, "00:00"}, Case{0.999, "00:00"},
                          Case{59.999, "00:59"}, Case{180, "03:00"}, Case{3599, "59:59"}, Case{-75, "00:00"}})
        EXPECT_EQ(LifeManager::countdownText(Duration::fromSeconds(c.seconds)), c.shown) << c.seconds;
}

TEST(LifeManager, NothingRunsBeforeTheHostHasSpoken) {
    EconomyScene t;
    t.frames(10);
    EXPECT_EQ(t.lives.numHp, 0);
    EXPECT_FALSE(t.panel.activeSelf());
    EXPECT_TRUE(platform::settings(t.scene).entries().empty());
    EXPECT_TRUE(t.calls.empty());
}

TEST(LifeManager, HostTimeStartsTheCountdownAndALifeArrivesUnderOneSecond) {
    EconomyScene t;
    t.sendAll({{"setMaxHp", "5"}, {"setRefillPeriod", "180"}, {"hpNumSync", "3"}, {"hpTimeSync", "90"}});
    EXPECT_TRUE(t.panel.activeSelf());
    EXPECT_EQ(t.countdown.text, "01:30");
    EXPECT_EQ(t.numLife.text, "3");
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_NUM_LIFE), 3);
    // Due at 2026-02-01 00:01:00 local time.
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_YEAR), 2026);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_MONTH), 2);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_DAY), 1);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_HOUR), 0);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_MINUTE), 1);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_SECOND), 0);

    t.advanceClock(30.5);
    t.frames(1);
    EXPECT_EQ(t.countdown.text, "00:59");
    t.advanceClock(58.6);  // 0.9 s left
    t.frames(1);
    EXPECT_EQ(t.lives.numHp, 4);
    EXPECT_EQ(t.numLife.text, "4");
    EXPECT_EQ(t.countdown.text, "00:00");  // the countdown of the frame that refilled
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_NUM_LIFE), 4);
    // The next one is counted from the due time, not from now: 00:04:00.
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_MINUTE), 4);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_SECOND), 0);
    t.frames(1);
    EXPECT_EQ(t.countdown.text, "03:00");
}

TEST(LifeManager, ClockMovedFarAheadCatchesUpOneLifePerFrameAndStopsWhenFull) {
    EconomyScene t;
    t.sendAll({{"setMaxHp", "5"}, {"setRefillPeriod", "180"}, {"hpNumSync", "1"}, {"hpTimeSync", "60"}});
    // due 00:00:30

    t.advanceClock(7 * 60);  // now 00:06:30: the lives due at 00:00:30 and 00:03:30 are owed, 00:06:30 too
    t.frames(1);
    EXPECT_EQ(t.lives.numHp, 2);
    t.frames(1);
    EXPECT_EQ(t.lives.numHp, 3);
    t.frames(1);
    EXPECT_EQ(t.lives.numHp, 4);  // the one due exactly now (under one second left)
    t.frames(5);
    EXPECT_EQ(t.lives.numHp, 4);           // the next lies three minutes ahead
    EXPECT_EQ(t.countdown.text, "03:00");  // the manual clock stands still between frames
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_HOUR), 0);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_MINUTE), 9);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_SECOND), 30);

    t.advanceClock(3600);
    t.frames(3);
    // The last missing life keeps the refill time it was due at and hides the panel at once.
    EXPECT_EQ(t.lives.numHp, 5);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_NUM_LIFE), 5);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_MINUTE), 9);
    EXPECT_EQ(t.stored(PlayerPrefKeys::INT_RECOVER_SECOND), 30);
    EXPECT_FALSE(t.panel.activeSelf());
    EXPECT_EQ(t.numLife.text, "5");
}

TEST(LifeManager, WithoutAnyHostTimeMissingLivesRefillOnConsecutiveFrames) {
    EconomyScene t;
    t.send("hpNumSync", "2");
    t.send("setMaxHp", "4");  // the refill time is still the earliest moment: long past
    EXPECT_EQ(t.lives.numHp, 3);
    t.frames(1);
    EXPECT_EQ(t.lives.numHp, 4);
    t.frames(3);
    EXPECT_EQ(t.lives.numHp, 4);
    EXPECT_FALSE(t.panel.activeSelf());
}

TEST(LifeManager, NegativeHostTimeHidesThePanelAndKeepsTheRefillTime) {
    EconomyScene t;
    t.sendAll({{"setMaxHp", "5"}, {"hpNumSync", "5"}, {"hpTimeSync", "120"}});
    // Lives full: the panel shows a frozen countdown until the host says there is none.
    t.frames(3);
    EXPECT_TRUE(t.panel.activeSelf());
    EXPECT_EQ(t.countdown.text, "02:00");
    const auto keysBefore = platform::settings(t.scene).entries();
    const platform::TimePoint dueBefore = t.lives.refillTime;
    t.send("hpTimeSync", "-1");
    EXPECT_FALSE(t.panel.activeSelf());
    EXPECT_EQ(t.lives.refillTime, dueBefore);
    EXPECT_EQ(platform::settings(t.scene).entries(), keysBefore);

    // With a life missing the next frame counts from the previous refill time again.
    t.lives.numHp = 4;
    t.frames(1);
    EXPECT_TRUE(t.panel.activeSelf());
    EXPECT_EQ(t.countdown.text, "02:00");
}

TEST(LifeManager, SpendingALifeAsksTheHostAndLeavesTheCountToItsAnswer) {
    EconomyScene t;
    t.lives.useOneLife();
    EXPECT_TRUE(t.calls.empty());
    t.sendAll({{"setMaxHp", "5"}, {"hpNumSync", "3"}, {"hpTimeSync", "170"}});
    t.lives.useOneLife();
    EXPECT_EQ(t.calls, std::vector<std::string>{"spendHP(1)"});
    t.frames(1);
    EXPECT_EQ(t.numLife.text, "3");
    EXPECT_EQ(t.lives.getNumLife(), 3);
    t.send("hpNumSync", "2");
    EXPECT_EQ(t.numLife.text, "2");
}

TEST(LifeManager, CountAboveTheMaximumIsShownAndStopsTheClock) {
    EconomyScene t;
    t.send("setMaxHp", "3");
    t.send("hpNumSync", "7");
    t.frames(5);
    EXPECT_EQ(t.lives.numHp, 7);
    EXPECT_EQ(t.numLife.text, "7");
    EXPECT_EQ(t.lives.getMaxLives(), 3);
}

}  // namespace
