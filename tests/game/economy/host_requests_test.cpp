/*
 * Pins what the game asks of its host through JavaActivity: which host method a request calls, how
 * its numbers are written, and what happens when the host class, an optional method or the
 * embedded mode is absent. Most tests drive the activity of an EconomyScene or ReceiverScene and
 * compare the calls recorded there, in order, with an expected list. The stand-alone cases add a
 * JavaActivityEmulator and run a frame before asking, and then expect the list of host calls to
 * stay empty.
 */
#include "EconomyScene.h"
#include "game/economy/PlayerSettings.h"

#include <gtest/gtest.h>

namespace {

using game::Parameters;
using testing_support::EconomyScene;
using testing_support::ReceiverScene;

// The two records are the construction of the class, which has an empty method name, and the
// getter that yields the running activity. The second frame adds no third record, which is what
// shows that the instance is kept.
TEST(JavaActivity, ObtainsTheRunningActivityOnceWhenFirstActive) {
    platform::Scene scene;
    auto& bridge = scene.service<platform::HostBridge>();
    bridge.inProcess().defineClass<testing_support::SilentHost>(Parameters::ACTIVITY_PATH,
                                                                Parameters::FUNC_GET_ACTIVITY);
    std::vector<std::string> seen;
    // Registered before the component exists, so that no early call can be missed.
    bridge.observeCalls([&](const platform::HostCallRecord& r) {
        seen.push_back(std::string(r.classPath) + "|" + std::string(r.method));
    });
    auto& activity = scene.createObject("Host").addComponent<game::JavaActivity>();
    EXPECT_FALSE(activity.mActivityInstance);
    scene.frame(1.f / 60.f);
    scene.frame(1.f / 60.f);
    EXPECT_TRUE(activity.mActivityInstance);
    EXPECT_EQ(seen, (std::vector<std::string>{"app.quenby.game.sdk.MainPageV4Activity|",
                                              "app.quenby.game.sdk.MainPageV4Activity|getmForOrvoActitviy"}));
}

// The sign travels with the digits: -3 goes out as "-3" and is not filtered here. useOneHp takes
// no argument, yet its host method gets a 1.
TEST(JavaActivity, EachRequestCallsItsHostMethodWithDecimalText) {
    EconomyScene t;
    t.activity.askForCoin(12);
    t.activity.askForCoin(-3);
    t.activity.useOneHp();
    t.activity.showRewardedVideo();
    t.activity.showRewardedVideoWithType(30);
    t.activity.showAdIfNecessary();
    EXPECT_EQ(t.calls, (std::vector<std::string>{"earnEntryFromReward(12)", "earnEntryFromReward(-3)",
                                                 "spendHP(1)", "showRewardedVideo()",
                                                 "showRewardedVideoWithType(30)", "showInterstitialAd()"}));
}

// The request raises the pause flag itself, without waiting for an answer. Thirty frames do not
// lower it; the gameResume message does.
TEST(JavaActivity, AdvertPausesUntilTheHostResumes) {
    ReceiverScene t;
    t.activity.showAdIfNecessary();
    EXPECT_TRUE(t.signals.isPause());
    t.frames(30);
    EXPECT_TRUE(t.signals.isPause());
    t.send("gameResume");
    EXPECT_FALSE(t.signals.isPause());
}

TEST(JavaActivity, WithoutAHostActivityRequestsAreReportedAndDropped) {
    platform::Scene scene;
    auto& signals = scene.createObject("Flags").addComponent<game::Signals>();
    auto& activity = scene.createObject("Host").addComponent<game::JavaActivity>();
    // The capture has to be in place before the first frame, because the failed construction and
    // the failed getter are logged there and not at the first request.
    platform::LogCapture logs;
    scene.frame(1.f / 60.f);
    activity.useOneHp();
    activity.showAdIfNecessary();
    EXPECT_TRUE(signals.pause);
    EXPECT_EQ(logs.lines(),
              (std::vector<std::string>{
                  "host: cannot construct \"app.quenby.game.sdk.MainPageV4Activity\": no such class",
                  "host: cannot call \"app.quenby.game.sdk.MainPageV4Activity\".\"getmForOrvoActitviy\": "
                  "no such class",
                  "host: cannot call \"spendHP\": no host object was obtained",
                  "host: cannot call \"showInterstitialAd\": no host object was obtained"}));
}

TEST(JavaActivity, StandAloneSendsEveryRequestToTheEmulatorAndNoneToTheHost) {
    ReceiverScene t(/*standAlone=*/true);
    EXPECT_TRUE(t.signals.isOrvoStandAlone());
    auto& emulator = t.economy.addComponent<game::JavaActivityEmulator>();
    t.frames(1);
    platform::LogCapture logs;
    t.activity.askForCoin(7);
    t.activity.useOneHp();
    t.activity.showRewardedVideoWithType(25);
    t.activity.showAdIfNecessary();
    t.activity.showRewardedVideo();
    // Gives delayed work time to finish before the results are read.
    t.seconds(0.6f);
    EXPECT_TRUE(t.calls.empty());
    EXPECT_EQ(emulator.numCoin, 7);
    EXPECT_EQ(emulator.numHp, Parameters::MAX_LIFE);
    EXPECT_TRUE(logs.contains("ShowRewardedVideo: 25"));
    EXPECT_TRUE(logs.contains("showAdIfNecessary"));
    EXPECT_TRUE(logs.contains("showRewardedVideo"));
    EXPECT_FALSE(t.signals.isPause());

    // Signals follows the mode as it changes: the same object that answered stand-alone above
    // answers embedded after the reset.
    game::Parameters::resetEmbeddedInJava(t.scene);
    EXPECT_FALSE(t.signals.isOrvoStandAlone());
    EXPECT_TRUE(Parameters::EMBEDDED_IN_JAVA);
}

}  // namespace

namespace {

// A host of the five required methods only: the optional ones are missing.
class OldHost : public platform::HostActivity {
  public:
    // A false return is how a host says that it has no such method. Anything else is accepted and
    // its arguments are ignored.
    bool call(std::string_view method, const std::vector<std::string>&) override {
        return method != Parameters::FUNC_RUN_ENDED && method != Parameters::FUNC_VIBRATE;
    }
};

}  // namespace

// The 52 is 12 + 40: the -3 is sent to the host but left out of the sum of the run. A report
// starts the sum again from zero, hence 0 in the second one, while its first number simply follows
// HowFar from 17 to 2.
TEST(JavaActivity, TheRunsEndGoesToTheHostWithItsRowsAndTheCoinsOfTheRun) {
    EconomyScene t;
    t.data.HowFar = 17;
    t.activity.askForCoin(12);
    t.activity.askForCoin(-3);  // not an award
    t.activity.askForCoin(40);
    t.activity.ReportRunEnd();
    t.data.HowFar = 2;
    t.activity.ReportRunEnd();  // the next run's coins start from none
    t.activity.Vibrate(120);
    t.activity.Vibrate(0);  // no buzz at all
    EXPECT_EQ(t.calls, (std::vector<std::string>{"earnEntryFromReward(12)", "earnEntryFromReward(-3)",
                                                 "earnEntryFromReward(40)", "runEnded(17,52)",
                                                 "runEnded(2,0)", "vibrate(120)"}));
}

TEST(JavaActivity, AHostWithoutAnOptionalMethodIsAskedOnceAndThenNeverAgain) {
    EconomyScene t;
    t.bridge.inProcess().defineClass<OldHost>(Parameters::ACTIVITY_PATH, Parameters::FUNC_GET_ACTIVITY);
    // Comes after defineClass so that the activity obtains its host object from the class just
    // defined.
    t.activity.setup();
    platform::LogCapture logs;
    for (int i = 0; i < 3; ++i) {
        t.activity.ReportRunEnd();
        t.activity.vibrate(40);
        t.activity.useOneHp();  // the required methods go on
    }
    // The first round makes three calls; the two later rounds add spendHP alone, which gives five
    // entries instead of nine.
    EXPECT_EQ(t.calls, (std::vector<std::string>{"runEnded(0,0)", "vibrate(40)", "spendHP(1)", "spendHP(1)",
                                                 "spendHP(1)"}));
    // What the bridge says of the first call of each; nothing after.
    EXPECT_EQ(logs.lines().size(), 2u);
}

// The two scenes show two separate reasons for silence: the player's setting, and the stand-alone
// mode.
TEST(JavaActivity, NoBuzzWhenThePlayerSwitchedHapticsOffAndNoOptionalCallStandAlone) {
    {
        // The first toggle switches haptics off and the second switches them on again. The 40
        // asked for in between is dropped, not kept for later, so 50 is the one call recorded.
        EconomyScene t;
        auto& settings = t.economy.addComponent<game::PlayerSettings>();
        t.frames(1);
        settings.ToggleHaptics();
        t.activity.vibrate(40);
        settings.ToggleHaptics();
        t.activity.vibrate(50);
        EXPECT_EQ(t.calls, (std::vector<std::string>{"vibrate(50)"}));
    }
    ReceiverScene t(/*standAlone=*/true);
    t.economy.addComponent<game::JavaActivityEmulator>();
    t.frames(1);
    t.activity.vibrate(40);
    t.activity.ReportRunEnd();
    EXPECT_EQ(t.calls, (std::vector<std::string>{}));
}
