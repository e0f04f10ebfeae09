/*
 * Drives the game system controller in a presentation scene and checks the life gate, the coin
 * awards, the reward cover with its advert, and the start button. Input comes as direct calls and
 * as host messages through send(), which also runs a frame; results are read from the recorded
 * host calls, audio requests, coin fly-ins and the controller's own fields. A covered reward is
 * drawn by ShowRewardCover, held while ShowAdsBeforeClaim has the advert shown, and paid when the
 * host sends gameResume. Delays are checked by counting frames on both sides of the expected
 * moment.
 */
#include "../presentation/PresentationScene.h"
#include "platform/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace testing_support;
using platform::AudioRequest;
using platform::LogCapture;

namespace {

constexpr float kDt = 1.f / 60.f;

struct GameSystemTest : ::testing::Test {
    PresentationScene s;

    size_t hostCalls(const std::string& call) const {
        return std::count(s.calls.begin(), s.calls.end(), call);
    }
    // Counts award requests whatever their amount, which is drawn at random: rfind from position 0
    // can only match at the start, so this is a prefix test.
    size_t coinRequests() const {
        return std::count_if(s.calls.begin(), s.calls.end(),
                             [](const std::string& c) { return c.rfind("earnEntryFromReward(", 0) == 0; });
    }
};

TEST_F(GameSystemTest, BeforeARunTheCheckLifeViewIsUpAndTouchIsOff) {
    EXPECT_TRUE(s.checkLifeView.activeSelf());
    EXPECT_FALSE(s.game.AllowTouch);
    EXPECT_EQ(s.game.status, game::GameSystemExample::STATUS_IDLE);
}

TEST_F(GameSystemTest, CheckLifeWithALifeSpendsItAndAllowsTouchATenthOfASecondAfterTheViewCloses) {
    // The life count has to arrive before the check. send() runs the frame that delivers it.
    s.send("hpNumSync", "3");
    s.game.CheckLife();
    EXPECT_EQ(s.played(AudioRequest::Kind::Play, "bgm"), 1u);
    // Comparing the whole list also shows that the host was asked for nothing else.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"spendHP(1)"}));
    EXPECT_EQ(s.game.status, game::GameSystemExample::STATUS_PLAYING);
    EXPECT_FALSE(s.checkLifeView.activeSelf());
    s.frames(5);  // 0.083 s
    EXPECT_FALSE(s.game.AllowTouch);
    s.frames(1);
    EXPECT_TRUE(s.game.AllowTouch);

    s.game.ShowCheckLifeBtn(true);  // the restart brings the view back and blocks touch at once
    EXPECT_TRUE(s.checkLifeView.activeSelf());
    EXPECT_FALSE(s.game.AllowTouch);
}

TEST(GameSystemGateTest, CheckLifeWithoutALifeOpensTheDialogThatFitsTheVideoOfferAndSpendsNothing) {
    struct Case {
        const char* lives;
        bool video;
        int dialog;
    };
    // A negative count can only be a malformed host message; it is no life either.
    for (const Case c : {Case{"0", false, 0}, Case{"0", true, 1}, Case{"-2", false, 0}}) {
        // A new scene for each case, since the life count, the video offer and an open dialog
        // would carry over into the next one.
        PresentationScene t;
        t.send("hpNumSync", c.lives);
        if (c.video) t.send("setRewardedVideo");
        t.game.CheckLife();
        // The music starts even when the check then refuses the run.
        EXPECT_EQ(t.played(AudioRequest::Kind::Play, "bgm"), 1u) << c.lives;
        EXPECT_EQ(t.dialogs.currentDialog, c.dialog) << c.lives;
        // The dialog number doubles as the child index under the dialog root. Stopping here keeps
        // the next line from using a null child.
        ASSERT_NE(t.dialogRoot.child(static_cast<size_t>(c.dialog)), nullptr);
        EXPECT_TRUE(t.dialogRoot.child(static_cast<size_t>(c.dialog))->activeSelf());
        EXPECT_TRUE(t.calls.empty()) << c.lives;
        EXPECT_EQ(t.game.status, game::GameSystemExample::STATUS_IDLE);
        // Half a second, well beyond the 0.1 s after which a successful check allows touch, so a
        // late release would show.
        t.frames(30);
        EXPECT_TRUE(t.checkLifeView.activeSelf());
        EXPECT_FALSE(t.game.AllowTouch);
    }
}

TEST_F(GameSystemTest, StartGameIsTheLifeCheckWithoutMusicOrView) {
    LogCapture logs;
    // No life count has been sent yet, so this start is refused and opens the dialog without the
    // video offer.
    EXPECT_FALSE(s.game.startGame());
    EXPECT_EQ(s.dialogs.currentDialog, 0);
    s.dialogs.closeDialog();
    s.send("hpNumSync", "1");
    EXPECT_TRUE(s.game.startGame());
    // One line for the refused start and one for the accepted one: the line is logged whatever the
    // outcome.
    EXPECT_EQ(logs.count("startGame"), 2u);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"spendHP(1)"}));
    EXPECT_EQ(s.game.status, game::GameSystemExample::STATUS_PLAYING);
    EXPECT_TRUE(s.checkLifeView.activeSelf());
    EXPECT_EQ(s.played(AudioRequest::Kind::Play, "bgm"), 0u);
}

// Every award over many seeded draws: its range, its parity when doubled, and that each value
// of the range comes out.
TEST(GameSystemAwardTest, AwardsDrawTheirWholeRangeAndDoubleInADoubleRewardPeriod) {
    using Award = void (game::GameSystemExample::*)();
    struct Case {
        // This pointer type takes no arguments, which selects the drawing form of GiveCoin over
        // the one that is given an amount.
        Award award;
        const char* line;
        int lo, hi;
    };
    const Case cases[] = {
        {&game::GameSystemExample::GiveCoin, "GiveCoin", 10, 14},
        {&game::GameSystemExample::GiveBigCoin, "GiveBigCoin", 40, 54},
        {&game::GameSystemExample::GiveLoseCoin, "GiveLoseCoin", 20, 29},
    };
    for (const Case& c : cases)
        for (bool doubled : {false, true}) {
            PresentationScene t;
            // A fixed seed makes the draws repeatable. 300 of them have to cover at most 15
            // values, those from 40 to 54.
            t.scene.random().reseed(7);
            if (doubled) t.send("setDoubleReward");
            LogCapture logs;
            for (int i = 0; i < 300; ++i) (t.game.*c.award)();
            EXPECT_EQ(logs.count(c.line), 300u);
            EXPECT_EQ(logs.count("GiveCoinzz"), 300u);
            ASSERT_GE(logs.lines().size(), 2u);
            EXPECT_EQ(logs.lines()[0], c.line);  // the operation's own line comes first
            EXPECT_EQ(logs.lines()[1], "GiveCoinzz");
            std::set<int> seen;
            // No frame runs between the awards, so all 300 fly-ins are still there to be read.
            for (auto* f : t.flyIns()) seen.insert(f->numCoin);
            int k = doubled ? 2 : 1;
            std::set<int> expected;
            // Doubling applies to the drawn value, not to the bounds: 10 to 14 gives 20, 22, 24,
            // 26 and 28. A draw between 20 and 28 would bring up odd amounts and fail.
            for (int v = c.lo; v <= c.hi; ++v) expected.insert(v * k);
            EXPECT_EQ(seen, expected) << c.line << (doubled ? " doubled" : "");
            // Each award asked the host for exactly its amount.
            ASSERT_EQ(t.calls.size(), 300u);
            EXPECT_EQ(t.calls[0], "earnEntryFromReward(" + std::to_string(t.flyIns()[0]->numCoin) + ")");
        }
}

TEST_F(GameSystemTest, AnAwardFliesInUnderTheCanvasAndItsCoinSoundFollowsATenthOfASecondLater) {
    s.game.GiveCoin(12);
    auto flies = s.flyIns();
    ASSERT_EQ(flies.size(), 1u);
    EXPECT_EQ(flies[0]->object().parent(), &s.canvas);
    EXPECT_EQ(flies[0]->status, game::CoinGetBehavior::STATUS_POP_UP);
    EXPECT_EQ(s.played(AudioRequest::Kind::PlayOneShot, "coin"), 0u);
    s.frames(5);
    EXPECT_EQ(s.played(AudioRequest::Kind::PlayOneShot, "coin"), 0u);
    s.frames(1);
    EXPECT_EQ(s.played(AudioRequest::Kind::PlayOneShot, "coin"), 1u);
}

TEST_F(GameSystemTest, TheRewardCoverPaysOnTheHostsResumeAfterTheAdvert) {
    LogCapture logs;
    // A Ref turns empty when its object is destroyed, so it can be tested after the claim has
    // removed the chest.
    platform::Ref<platform::Object> chest(s.scene.createObject("BigChest"));
    s.game.ShowRewardCover();
    s.game.BigTreasureBox = chest;
    EXPECT_EQ(s.played(AudioRequest::Kind::PlayOneShot, "coin"), 1u);
    EXPECT_TRUE(s.game.IsGamePause);
    EXPECT_TRUE(s.rewardCover.activeSelf());
    int amount = s.game.numCoinGet;
    EXPECT_GE(amount, 40);
    EXPECT_LE(amount, 54);
    EXPECT_EQ(s.rewardText.text, "x " + std::to_string(amount));
    // If doubling were read at the claim instead, the payment would be twice the amount shown on
    // the cover.
    s.send("setDoubleReward");  // read when the cover drew its amount, not later
    EXPECT_EQ(s.game.numCoinGet, amount);

    s.game.ShowAdsBeforeClaim();
    EXPECT_FALSE(s.rewardCover.activeSelf());
    EXPECT_EQ(s.calls, (std::vector<std::string>{"showInterstitialAd()"}));
    // signals.pause and IsGamePause are separate: the host's resume clears the first at once,
    // while the second stays set until some time after the claim.
    EXPECT_TRUE(s.signals.pause);

    s.send("gameResume");
    EXPECT_FALSE(s.signals.pause);
    EXPECT_EQ(logs.count("ClaimReward"), 1u);
    ASSERT_EQ(s.flyIns().size(), 1u);
    EXPECT_EQ(s.flyIns()[0]->numCoin, amount);  // the amount on the cover, not doubled again
    EXPECT_EQ(s.calls.back(), "earnEntryFromReward(" + std::to_string(amount) + ")");
    EXPECT_FALSE(chest);
    EXPECT_TRUE(s.game.IsGamePause);
    // 29 frames make 0.483 s and 31 make 0.517 s, which places the unpause about half a second
    // after the claim without fixing the exact frame.
    s.frames(29);
    EXPECT_TRUE(s.game.IsGamePause);
    s.frames(2);
    EXPECT_FALSE(s.game.IsGamePause);
}

TEST_F(GameSystemTest, ADoubleRewardCoverShowsAnEvenAmountAndTheClaimPaysIt) {
    s.send("setDoubleReward");
    s.scene.random().reseed(3);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        s.game.ShowRewardCover();
        int amount = s.game.numCoinGet;
        seen.insert(amount);
        EXPECT_EQ(s.rewardText.text, "x " + std::to_string(amount));
        // Claims directly, without advert and resume, so that each cover is paid before the next
        // one draws.
        s.game.ClaimReward();
        EXPECT_EQ(s.flyIns().back()->numCoin, amount);
    }
    // The set is sorted, so its ends are the smallest and largest draws: 40 * 2 = 80 and 54 * 2 =
    // 108.
    EXPECT_EQ(*seen.begin(), 80);
    EXPECT_EQ(*seen.rbegin(), 108);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int v) { return v % 2 == 0; }));
}

// The host sends "gameResume" after every interstitial advert: after the one before a claim, but
// also after those at death and at resetGame. Only a reward the cover made pending is paid, once.
TEST_F(GameSystemTest, AResumeWithNothingPendingPaysNothingAndOnlyClearsThePause) {
    // Gives setup() a language to take the start label from.
    s.send("setCountry", "US");
    s.game.setup();
    LogCapture logs;
    s.send("gameResume");  // nothing was ever drawn
    s.game.ShowRewardCover();
    s.game.ShowAdsBeforeClaim();
    s.send("gameResume");
    ASSERT_EQ(s.flyIns().size(), 1u);
    size_t callsAfterClaim = s.calls.size();
    EXPECT_FALSE(s.game.hasPendingReward());
    // A kept amount means that numCoinGet cannot tell whether a reward is still owed;
    // hasPendingReward() does.
    EXPECT_EQ(s.game.numCoinGet, s.flyIns()[0]->numCoin);  // the paid amount is kept, not cleared

    s.seconds(1.f);
    s.game.ShowAdsWhenDie();
    // Set by hand so that the last check shows the pause ending although these resumes pay
    // nothing.
    s.game.IsGamePause = true;
    s.send("gameResume");
    s.game.resetGame();
    s.send("gameResume");
    EXPECT_EQ(s.flyIns().size(), 1u);  // still the claim's own, resting (1.05 s of its 1.3 s)
    EXPECT_EQ(coinRequests(), 1u);
    EXPECT_EQ(s.calls.size(), callsAfterClaim + 2);  // only the two adverts
    EXPECT_FALSE(s.signals.pause);
    // One line for each of the four resumes: the claim is entered and logged every time, but only
    // the second has something to pay.
    EXPECT_EQ(logs.count("ClaimReward"), 4u);
    s.seconds(0.6f);
    EXPECT_FALSE(s.game.IsGamePause);
}

TEST_F(GameSystemTest, AClaimAfterTheChestIsGoneStillPaysAndUnpauses) {
    platform::Object& chest = s.scene.createObject("BigChest");
    s.game.ShowRewardCover();
    s.game.BigTreasureBox = &chest;
    // BigTreasureBox was set to this chest, so the claim meets a reference whose object is already
    // gone. It has to skip the chest and still do the rest.
    s.scene.destroy(chest);
    s.game.ClaimReward();
    EXPECT_EQ(s.flyIns().size(), 1u);
    // Just past the half second that a claim takes to unpause.
    s.seconds(0.55f);
    EXPECT_FALSE(s.game.IsGamePause);
}

TEST_F(GameSystemTest, LoadTheGameUnpausesAndHidesTheCover) {
    s.game.ShowRewardCover();
    s.game.LoadTheGame();
    // Unlike after a claim, the pause ends at once, with no frame in between.
    EXPECT_FALSE(s.game.IsGamePause);
    EXPECT_FALSE(s.rewardCover.activeSelf());
}

TEST_F(GameSystemTest, SetupAndResetPutTheLocalizedStartLabelOnAnInteractableButton) {
    s.send("setCountry", "JP");
    s.game.setup();
    EXPECT_EQ(s.startLabel.text, "スタート");
    EXPECT_TRUE(s.startButton.getComponent<platform::Button>()->interactable);
    EXPECT_EQ(s.game.timer, game::GameSystemExample::gameDuration);

    // Button, label and status are all put wrong by hand, so the checks below cannot pass on what
    // setup() left behind.
    s.startButton.getComponent<platform::Button>()->interactable = false;
    s.startLabel.text = "3";
    s.game.status = game::GameSystemExample::STATUS_PLAYING;
    s.game.resetGame();
    // A single entry: the reset asks for an advert, and setup() asked the host for nothing.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"showInterstitialAd()"}));
    EXPECT_EQ(s.startLabel.text, "スタート");
    EXPECT_TRUE(s.startButton.getComponent<platform::Button>()->interactable);
    EXPECT_EQ(s.game.status, game::GameSystemExample::STATUS_IDLE);
}

TEST_F(GameSystemTest, SetupBeforeAnyLanguageSetupSaysSoAndKeepsTheLabel) {
    LogCapture logs;
    s.game.setup();
    EXPECT_EQ(s.startLabel.text, "scene start");  // the scene's text, not a blank
    EXPECT_TRUE(logs.contains("no string 2"));
    EXPECT_TRUE(s.startButton.getComponent<platform::Button>()->interactable);
    // Overwriting the label first shows that the reset really restores the scene's text, which the
    // controller must have kept, and does not merely leave the label alone.
    s.startLabel.text = "3";
    s.game.resetGame();  // a reset puts the same text back
    EXPECT_EQ(s.startLabel.text, "scene start");
}

}  // namespace
