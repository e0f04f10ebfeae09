/*
 * Pins how text messages from the host become game state. The first test covers parseHostInt, the
 * rule for numbers in messages; the others send messages by name through a ReceiverScene and read
 * the coins, language, flags, lives and pause that they change. A malformed number counts as zero
 * and overwrites the old value, so several tests send one on purpose.
 */
#include "EconomyScene.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using game::parseHostInt;
using testing_support::ReceiverScene;

// Blanks around the number, a single sign and leading zeros are accepted. A value outside the
// 32-bit range is not clamped to the nearest end: 2147483647 passes, while 2147483648 gives 0.
TEST(HostInt, ParsesLenientlyAndAnythingElseIsZero) {
    struct Case {
        const char* text;
        int32_t value;
    };
    for (const Case& c : {Case{"250", 250},
                          Case{" 250 ", 250},
                          Case{"\t-17\n", -17},
                          Case{"+5", 5},
                          Case{"-0", 0},
                          Case{"007", 7},
                          Case{"2147483647", 2147483647},
                          Case{"-2147483648", std::numeric_limits<int32_t>::min()},
                          Case{"2147483648", 0},
                          Case{"-2147483649", 0},
                          Case{"99999999999999999999", 0},
                          Case{"250.0", 0},
                          Case{"", 0},
                          Case{"   ", 0},
                          Case{"+", 0},
                          Case{"-", 0},
                          Case{"1 2", 0},
                          Case{"--1", 0},
                          Case{"12ab", 0},
                          Case{"0x10", 0},
                          Case{"1e3", 0},
                          Case{"\xef\xbc\x91", 0}})
        EXPECT_EQ(parseHostInt(c.text), c.value) << '"' << c.text << '"';
}

// Storing and showing are separate steps. After " 250 " the store holds 250 while the panel still
// reads 0; after "250.0" the store is 0 while the panel keeps 250 until the next updateEntryUI.
TEST(OrvoFunctionCaller, EntriesAreStoredAndShownOnlyWhenTheHostAsks) {
    ReceiverScene t;
    EXPECT_EQ(t.coinPanel.text, "0");
    t.send("setEntries", " 250 ");
    EXPECT_EQ(t.coins.numCoin, 250);
    EXPECT_EQ(t.coinPanel.text, "0");
    t.send("updateEntryUI", "ignored");
    EXPECT_EQ(t.coinPanel.text, "250");
    t.send("setEntries", "250.0");
    EXPECT_EQ(t.coins.numCoin, 0);
    EXPECT_EQ(t.coinPanel.text, "250");
}

TEST(OrvoFunctionCaller, OnlyJpInCapitalsSelectsJapanese) {
    ReceiverScene t;
    platform::LogCapture quiet;  // the small test scene has none of the banner and pictures
    struct Case {
        const char* code;
        int32_t language;
        const char* label;
    };
    // JP comes twice so that both "jp" and "US" are seen to switch back from Japanese. Unlike the
    // number messages, a leading blank is not trimmed here, so " JP" does not match.
    for (const Case& c : {Case{"JP", 1, "Konnichiwa"}, Case{"jp", 0, "Hello"}, Case{"JP", 1, "Konnichiwa"},
                          Case{"US", 0, "Hello"}, Case{" JP", 0, "Hello"}, Case{"", 0, "Hello"}}) {
        t.send("setCountry", c.code);
        EXPECT_EQ(t.localization.language, c.language) << c.code;
        EXPECT_EQ(t.label.text, c.label) << c.code;
    }
}

TEST(OrvoFunctionCaller, FlagMessagesSetAndClearTheirFlagOnly) {
    ReceiverScene t;
    // Shows the three flags side by side, so that a message that touched a neighbour's flag would
    // fail the comparison too.
    auto flags = [&] {
        return std::string(t.signals.pause ? "P" : "-") + (t.signals.rewardedVideo ? "V" : "-") +
               (t.signals.doubleReward ? "D" : "-");
    };
    struct Case {
        const char* message;
        const char* after;
    };
    // The cases build on one another, since the flags carry over from row to row. The repeated
    // clearDoubleReward shows that clearing a cleared flag changes nothing.
    for (const Case& c :
         {Case{"setDoubleReward", "--D"}, Case{"setRewardedVideo", "-VD"}, Case{"gamePause", "PVD"},
          Case{"clearDoubleReward", "PV-"}, Case{"clearDoubleReward", "PV-"}, Case{"gameResume", "-V-"},
          Case{"clearRewardedVideo", "---"}, Case{"lifeRecover", "---"},
          Case{"onRewardedVideoCompleted", "---"}}) {
        t.send(c.message, "x");
        EXPECT_EQ(flags(), c.after) << c.message;
    }
    EXPECT_TRUE(t.calls.empty());
}

TEST(OrvoFunctionCaller, LifeMessagesReachTheLivesMirrorWithMalformedNumbersAsZero) {
    ReceiverScene t;
    // Lives are full at 6 of 6, so no refill interferes and the time messages alone decide what
    // the panel shows.
    t.sendAll({{"setMaxHp", "6"}, {"setRefillPeriod", " 75"}, {"hpNumSync", "6"}});
    EXPECT_EQ(t.lives.maxHp, 6);
    EXPECT_EQ(game::LifeManager::refillPeriod.in(t.scene), platform::Duration::fromSeconds(75));
    EXPECT_EQ(t.lives.numHp, 6);
    t.send("hpTimeSync", "-1");
    EXPECT_FALSE(t.panel.activeSelf());
    // Zero and negative times differ: -1 hides the panel and means no countdown, whereas 0 shows
    // it and sets the refill time to the present moment.
    t.send("hpTimeSync", "soon");  // not a number: a refill due now
    EXPECT_TRUE(t.panel.activeSelf());
    EXPECT_EQ(t.countdown.text, "00:00");
    EXPECT_EQ(t.lives.refillTime, t.clock.now());
    t.send("setMaxHp", "");  // a maximum of 0 stops the refill clock
    EXPECT_EQ(t.lives.maxHp, 0);
    // The order matters: with the maximum still at 6, the refill due now would add a life and the
    // count would not stay at 0.
    t.send("hpNumSync", "many");
    EXPECT_EQ(t.lives.numHp, 0);
    EXPECT_EQ(t.numLife.text, "0");
}

TEST(OrvoFunctionCaller, ResumeWithNothingPendingOnlyClearsThePause) {
    ReceiverScene t;
    t.send("gamePause");
    // Set by hand, so that the check below does not depend on what gamePause does to the
    // controller.
    t.controller.IsGamePause = true;
    const size_t objectsBefore = t.scene.objectCount();
    platform::LogCapture logs;
    t.send("gameResume");
    // Leaves time for delayed steps of the resume. The single log line shows that the claim ran,
    // and the unchanged object count that it paid nothing out.
    t.seconds(0.6f);
    EXPECT_FALSE(t.signals.pause);
    EXPECT_FALSE(t.controller.IsGamePause);
    EXPECT_EQ(t.scene.objectCount(), objectsBefore);  // no coin fly-in
    EXPECT_TRUE(t.calls.empty());                     // nothing asked of the host
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"ClaimReward"});
}

}  // namespace
