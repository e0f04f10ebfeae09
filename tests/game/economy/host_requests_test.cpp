/*
 * Checks how the activity turns game requests into host calls, and where those requests go when
 * there is no host. The activity obtains its host handle in its first active frame and uses it for
 * later requests. In stand-alone mode the same requests reach the emulator instead. Tests compare
 * the recorded calls and the log text in order, so both the exact wording and the sequence matter.
 */
#include "EconomyScene.h"

#include <gtest/gtest.h>

namespace {

using game::Parameters;
using testing_support::EconomyScene;
using testing_support::ReceiverScene;

TEST(JavaActivity, ObtainsTheRunningActivityOnceWhenFirstActive) {
    // The scene is built by hand so that the observer is in place before the activity's first
    // frame. `EconomyScene` skips calls that are not instance calls, which are the ones wanted
    // here.
    platform::Scene scene;
    auto& bridge = scene.service<platform::HostBridge>();
    bridge.inProcess().defineClass<testing_support::SilentHost>(Parameters::ACTIVITY_PATH,
                                                                Parameters::FUNC_GET_ACTIVITY);
    std::vector<std::string> seen;
    bridge.observeCalls([&](const platform::HostCallRecord& r) {
        seen.push_back(std::string(r.classPath) + "|" + std::string(r.method));
    });
    auto& activity = scene.createObject("Host").addComponent<game::JavaActivity>();
    EXPECT_FALSE(activity.mActivityInstance);
    scene.frame(1.f / 60.f);
    // A second frame would repeat the two calls if the handle were obtained per frame.
    scene.frame(1.f / 60.f);
    EXPECT_TRUE(activity.mActivityInstance);
    // Constructing the class is recorded with an empty method name, hence the entry that ends in a
    // bar. The getter call follows it.
    EXPECT_EQ(seen, (std::vector<std::string>{"app.quenby.game.sdk.MainPageV4Activity|",
                                              "app.quenby.game.sdk.MainPageV4Activity|getmForOrvoActitviy"}));
}

TEST(JavaActivity, EachRequestCallsItsHostMethodWithDecimalText) {
    EconomyScene t;
    t.activity.askForCoin(12);
    // A negative amount is passed on unchanged, with its sign, and is neither clamped nor dropped.
    t.activity.askForCoin(-3);
    t.activity.useOneHp();
    t.activity.showRewardedVideo();
    t.activity.showRewardedVideoWithType(30);
    t.activity.showAdIfNecessary();
    EXPECT_EQ(t.calls, (std::vector<std::string>{"earnEntryFromReward(12)", "earnEntryFromReward(-3)",
                                                 "spendHP(1)", "showRewardedVideo()",
                                                 "showRewardedVideoWithType(30)", "showInterstitialAd()"}));
}

TEST(JavaActivity, AdvertPausesUntilTheHostResumes) {
    ReceiverScene t;
    t.activity.showAdIfNecessary();
    EXPECT_TRUE(t.signals.isPause());
    // Half a second of frames shows that the pause has no timeout of its own and waits for the
    // host's message.
    t.frames(30);
    EXPECT_TRUE(t.signals.isPause());
    t.send("gameResume");
    EXPECT_FALSE(t.signals.isPause());
}

TEST(JavaActivity, WithoutAHostActivityRequestsAreReportedAndDropped) {
    platform::Scene scene;
    auto& signals = scene.createObject("Flags").addComponent<game::Signals>();
    auto& activity = scene.createObject("Host").addComponent<game::JavaActivity>();
    // Capture starts before the first frame, so it also holds the two failures from obtaining the
    // handle.
    platform::LogCapture logs;
    scene.frame(1.f / 60.f);
    activity.useOneHp();
    activity.showAdIfNecessary();
    // The pause is raised even though the advert call could not be delivered.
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
    // Coins and video completions arrive half a second late, so 0.6 s is enough for both.
    t.seconds(0.6f);
    EXPECT_TRUE(t.calls.empty());
    EXPECT_EQ(emulator.numCoin, 7);
    // The spend leaves 19 lives, type 25 refills nothing, and the untyped video brings the stock
    // back to the maximum.
    EXPECT_EQ(emulator.numHp, Parameters::MAX_LIFE);
    EXPECT_TRUE(logs.contains("ShowRewardedVideo: 25"));
    EXPECT_TRUE(logs.contains("showAdIfNecessary"));
    EXPECT_TRUE(logs.contains("showRewardedVideo"));
    EXPECT_FALSE(t.signals.isPause());

    // The stand-alone answer follows the global flag at the time of asking: resetting it changes
    // the result for a `Signals` object that already exists.
    game::Parameters::resetEmbeddedInJava();
    EXPECT_FALSE(t.signals.isOrvoStandAlone());
    EXPECT_TRUE(Parameters::EMBEDDED_IN_JAVA);
}

}  // namespace
