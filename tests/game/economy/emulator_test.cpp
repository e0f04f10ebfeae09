/*
 * Drives the economy with no host present, so that requests made on the activity are answered by
 * the emulator as messages to the receiver. A test issues a request, runs frames where the answer
 * is delayed, and then compares the emulator's own counts, the ordered `messages` and the lives,
 * coins and labels that the receiver updated. `messages` keeps growing over a scene, so tests
 * clear it just before the step they check.
 */
#include "EconomyScene.h"

#include <gtest/gtest.h>

namespace {

using testing_support::ReceiverScene;

// Stand-alone play: the emulator answers through the receiver; `messages` lists its answers.
struct StandAlone : ReceiverScene {
    game::JavaActivityEmulator& emulator;
    // The emulator joins after the base scene is complete, and its first frame announces the full
    // stock. Clearing that announcement leaves a test with only the answers it caused.
    StandAlone() : ReceiverScene(true), emulator(economy.addComponent<game::JavaActivityEmulator>()) {
        frames(1);
        EXPECT_EQ(messages, std::vector<std::string>{"hpNumSync=20"});
        messages.clear();
    }
};

TEST(JavaActivityEmulator, GameStartsWithTheEmulatorsFullStockSoARunCanStart) {
    StandAlone t;
    EXPECT_EQ(t.lives.numHp, game::Parameters::MAX_LIFE);
    EXPECT_EQ(t.numLife.text, "20");
    EXPECT_EQ(t.emulator.numCoin, 0);
    EXPECT_TRUE(t.calls.empty());
}

TEST(JavaActivityEmulator, WithTheHostPresentItSendsNothing) {
    ReceiverScene t;  // embedded: the scene may still carry the emulator
    t.sendAll({{"setMaxHp", "5"}, {"hpNumSync", "5"}});
    // The emulator arrives after the host has set 5 lives, so an announcement of its own 20 would
    // show up in both `messages` and `lives`.
    auto& emulator = t.economy.addComponent<game::JavaActivityEmulator>();
    t.messages.clear();
    t.frames(3);
    EXPECT_EQ(emulator.numHp, game::Parameters::MAX_LIFE);
    EXPECT_TRUE(t.messages.empty());
    EXPECT_EQ(t.lives.numHp, 5);
}

TEST(JavaActivityEmulator, SpendsAnswerTheCountAndTheTimeOfItsOwnClock) {
    StandAlone t;
    EXPECT_EQ(t.emulator.numHp, 20);
    t.activity.useOneHp();
    // No frame runs between the request and this check, so a spend is answered within the call
    // itself. 180 seconds is what the label shows as 03:00.
    EXPECT_EQ(t.messages, (std::vector<std::string>{"hpNumSync=19", "hpTimeSync=180"}));
    EXPECT_EQ(t.lives.numHp, 19);
    EXPECT_EQ(t.countdown.text, "03:00");
    t.seconds(10.3f);
    t.messages.clear();
    t.activity.useOneHp();
    // The second spend does not restart the running period: 180 - 10.3 leaves 169.7, sent as whole
    // seconds with the fraction dropped.
    EXPECT_EQ(t.messages, (std::vector<std::string>{"hpNumSync=18", "hpTimeSync=169"}));
}

TEST(JavaActivityEmulator, ItsClockRefillsOneLifePerPeriodAndTellsNobody) {
    StandAlone t;
    t.activity.useOneHp();
    t.activity.useOneHp();
    t.messages.clear();
    t.seconds(179.9f, 0.1f);
    EXPECT_EQ(t.emulator.numHp, 18);
    // Two more steps of 0.1 s carry the clock from 179.9 to 180.1. The overshoot counts towards
    // the next period, which therefore starts near 179.9 and not at 180.
    t.frames(2, 0.1f);
    EXPECT_EQ(t.emulator.numHp, 19);
    EXPECT_NEAR(t.emulator.recoverTime, 180.f - 0.1f, 0.05f);
    t.seconds(180.f, 0.1f);
    EXPECT_EQ(t.emulator.numHp, 20);
    // More than a full period passes at 20 lives, which shows that the refill stops at the
    // maximum.
    t.seconds(200.f, 0.5f);
    EXPECT_EQ(t.emulator.numHp, 20);
    EXPECT_TRUE(t.messages.empty());
}

TEST(JavaActivityEmulator, CoinRequestsAreAnsweredAfterTheServerDelayInOrder) {
    StandAlone t;
    t.activity.askForCoin(12);
    t.activity.askForCoin(40);
    t.seconds(0.49f, 0.01f);
    EXPECT_TRUE(t.messages.empty());
    t.frames(2, 0.01f);
    // The answers carry running totals, not the requested amounts: 12, then 12 + 40 = 52.
    EXPECT_EQ(t.messages, (std::vector<std::string>{"setEntries=12", "setEntries=52"}));
    EXPECT_EQ(t.coins.numCoin, 52);
}

TEST(JavaActivityEmulator, VideosRefillForMultiplesOfTenAndCompleteHalfASecondLater) {
    StandAlone t;
    t.activity.useOneHp();
    t.messages.clear();
    t.activity.showRewardedVideoWithType(25);
    EXPECT_TRUE(t.messages.empty());
    EXPECT_EQ(t.emulator.numHp, 19);
    t.seconds(0.5f);
    EXPECT_EQ(t.messages, std::vector<std::string>{"onRewardedVideoCompleted=25"});

    // Negative and zero types count as multiples of ten as well, while the 25 above leaves a
    // remainder and refills nothing.
    for (int type : {30, -20, 0}) {
        t.activity.useOneHp();
        t.messages.clear();
        t.activity.showRewardedVideoWithType(type);
        // A full stock has no refill to wait for, so the time is sent as -1 and the countdown
        // panel goes away.
        EXPECT_EQ(t.messages, (std::vector<std::string>{"hpNumSync=20", "hpTimeSync=-1"})) << type;
        EXPECT_FALSE(t.panel.activeSelf());
        t.seconds(0.5f);
        EXPECT_EQ(t.messages.back(), "onRewardedVideoCompleted=" + std::to_string(type));
    }
    t.activity.useOneHp();
    t.messages.clear();
    t.activity.showRewardedVideo();
    EXPECT_EQ(t.messages, (std::vector<std::string>{"hpNumSync=20", "hpTimeSync=-1"}));
    EXPECT_EQ(t.lives.numHp, 20);
}

TEST(JavaActivityEmulator, AdvertResumesTheGameInTheSameFrame) {
    StandAlone t;
    t.activity.showAdIfNecessary();
    EXPECT_FALSE(t.signals.pause);
    EXPECT_EQ(t.messages, std::vector<std::string>{"gameResume="});
}

}  // namespace
