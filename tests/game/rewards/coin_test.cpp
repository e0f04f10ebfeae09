/*
 * Follows a coin award from the call on the controller to the redrawn coin total. An award asks
 * the host for the coins at once and creates a fly-in that bobs, rests, then eases to the panel
 * and fades. The host's answer is only stored when it arrives; the panel shows it when a fly-in
 * lands or an explicit update is sent. The tests step frame by frame because the motion depends on
 * the frame time.
 */
#include "../presentation/PresentationScene.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr float kDt = 1.f / 60.f;

struct CoinFlyInTest : ::testing::Test {
    PresentationScene s;

    // Takes the last fly-in in scene order as the one just made, which relies on new objects being
    // visited last. The reference dies with the fly-in on landing, so tests that run that far hold
    // a Ref instead.
    game::CoinGetBehavior& award(int amount) {
        s.game.GiveCoin(amount);
        return *s.flyIns().back();
    }
    // Measured between world positions, as the fly-in and the panel need not share a parent.
    float distanceToPanel(const game::CoinGetBehavior& f) const {
        return platform::distance(f.transform().position(), s.coinPanel.transform().position());
    }
};

TEST_F(CoinFlyInTest, ThePanelShowsTheHostsTotalWhenFirstActive) {
    EXPECT_EQ(s.panelLabel.text, "0");
    s.send("setEntries", "250");
    EXPECT_EQ(s.panelLabel.text, "0");  // stored, not shown
    s.send("updateEntryUI");
    EXPECT_EQ(s.panelLabel.text, "250");
}

TEST_F(CoinFlyInTest, AFlyInShowsItsAmountAsksTheHostAtOnceAndRedrawsThePanelOnLanding) {
    auto& f = award(12);
    EXPECT_EQ(f.txCoin->text, "+12");
    EXPECT_EQ(s.calls, (std::vector<std::string>{"earnEntryFromReward(12)"}));
    s.send("setEntries", "112");
    // The bob and the rest take about 0.6 + 0.7 = 1.3 s, so the flight has barely begun here. The
    // stored 112 must not show yet.
    s.seconds(1.3f, kDt);
    EXPECT_EQ(s.panelLabel.text, "0");  // in the air
    s.seconds(2.f, kDt);
    EXPECT_TRUE(s.flyIns().empty());
    EXPECT_EQ(s.panelLabel.text, "112");
    EXPECT_EQ(s.calls.size(), 1u);  // asked once only
}

// Landing redraws from whatever total is stored at that moment. If the host answers later, the
// panel stays behind until the next landing, which then shows 510.
TEST_F(CoinFlyInTest, ATotalArrivingAfterTheLandingWaitsForTheNextRedraw) {
    award(10);
    s.seconds(3.f, kDt);
    ASSERT_TRUE(s.flyIns().empty());
    s.send("setEntries", "510");
    EXPECT_EQ(s.panelLabel.text, "0");
    award(10);
    s.seconds(3.f, kDt);
    EXPECT_EQ(s.panelLabel.text, "510");
}

TEST_F(CoinFlyInTest, TheFlyInBobsRestsThenEasesOutToThePanelFading) {
    auto& f = award(12);
    const platform::Vec3 start = f.transform().localPosition();
    ASSERT_FLOAT_EQ(f.rt->localPosition().y, start.y);

    // The bob runs on a half-speed clock: up 40 units at 0.3 s of real time, back by 0.6 s.
    float peak = 0.f;
    int popFrames = 0;
    // The cap on frames ends the loop if the status never changes, so the test fails on the count
    // instead of hanging.
    while (f.status == game::CoinGetBehavior::STATUS_POP_UP && popFrames < 100) {
        s.frames(1);
        ++popFrames;
        peak = std::max(peak, f.transform().localPosition().y - start.y);
    }
    EXPECT_NEAR(popFrames * kDt, 0.6f, 2 * kDt);
    EXPECT_NEAR(peak, 40.f, 0.1f);
    EXPECT_NEAR(f.transform().localPosition().y, start.y, 0.5f);

    int idleFrames = 0;
    while (f.status == game::CoinGetBehavior::STATUS_IDLE && idleFrames < 100) {
        s.frames(1);
        ++idleFrames;
    }
    EXPECT_NEAR(idleFrames * kDt, 0.7f, 2 * kDt);
    EXPECT_EQ(f.status, game::CoinGetBehavior::STATUS_FLYING);

    // Each flying frame covers 3 x dt of the remaining distance; the group alpha stays as the
    // template set it until 275 units, then falls linearly to 0 at 75.
    float before = distanceToPanel(f);
    // At 60 frames a second a frame covers 3/60 of the way, so about 939 units shrink to 892.
    s.frames(1);
    float after = distanceToPanel(f);
    EXPECT_NEAR(after, before * (1.f - 3.f * kDt), 0.5f);
    EXPECT_FLOAT_EQ(f.cg->alpha, 1.f);
    // The fly-in destroys itself on landing, so from here on each access goes through a handle
    // that can be tested.
    platform::Ref<game::CoinGetBehavior> ref(&f);
    float lastDistance = after;
    while (ref && distanceToPanel(*ref) >= 275.f) {
        lastDistance = distanceToPanel(*ref);
        s.frames(1);
    }
    ASSERT_TRUE(ref);
    // The alpha is worked out from the distance at the start of a frame, before that frame's move.
    // At d = 265, for example, it would be (265 - 75) / 200 = 0.95.
    float d = lastDistance * (1.f - 3.f * kDt);  // where the frame that crossed 275 left it
    s.frames(1);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(ref->cg->alpha, (d - 75.f) / 200.f, 0.01f);
    while (ref) s.frames(1);
    EXPECT_EQ(s.panelLabel.text, "0");
}

// Thirty units is already inside the 75 where the fade ends. The distance must not be looked at
// during the bob and the rest, or the fly-in would land at once.
TEST_F(CoinFlyInTest, AFlyInStartingNearThePanelStillBobsAndRestsThenLandsOnItsFirstFlyingFrame) {
    s.flyEn.transform().setLocalPosition(PresentationScene::kPanelLocal + platform::Vec3(30.f, 0.f, 0.f));
    s.send("setEntries", "7");
    auto& f = award(3);
    platform::Ref<game::CoinGetBehavior> ref(&f);
    s.seconds(1.28f, kDt);
    ASSERT_TRUE(ref);
    EXPECT_NE(ref->status, game::CoinGetBehavior::STATUS_FLYING);
    EXPECT_EQ(s.panelLabel.text, "0");
    while (ref->status != game::CoinGetBehavior::STATUS_FLYING) s.frames(1);
    s.frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(s.panelLabel.text, "7");
}

// The host is asked when the award is made, so losing the fly-in costs the redraw of the panel but
// not the coins.
TEST_F(CoinFlyInTest, AFlyInRemovedBeforeLandingHasAlreadyBeenCredited) {
    auto& f = award(14);
    s.scene.destroy(f.object());
    s.seconds(3.f, kDt);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"earnEntryFromReward(14)"}));
    EXPECT_EQ(s.panelLabel.text, "0");
}

TEST_F(CoinFlyInTest, SeveralFlyInsFlyIndependently) {
    award(10);
    s.seconds(0.5f, kDt);
    award(11);
    // The first is now 2.4 s old and the second 1.9 s. Each keeps its own clock and amount, so the
    // one left must be the 11.
    s.seconds(1.9f, kDt);  // the first has landed, the second is still on its way
    ASSERT_EQ(s.flyIns().size(), 1u);
    EXPECT_EQ(s.flyIns()[0]->numCoin, 11);
    s.seconds(1.f, kDt);
    EXPECT_TRUE(s.flyIns().empty());
}

}  // namespace
