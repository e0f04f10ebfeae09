/*
 * Checks event components inside a running Scene, one fresh scene per test. The tests count
 * deliveries in raised through listeners they add, then step the scene and compare. An EventRelay
 * raises later, from stepped frames, while an EventChannel has delivered by the time its send call
 * returns.
 */
#include "platform/core/Relay.h"

#include "platform/core/Scene.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct RelayTest : ::testing::Test {
    Scene scene;
    int raised = 0;
    float lastValue = -1.f;
};

TEST_F(RelayTest, DelayedOnceOnlyRelayRaisesOnceAfterItsDelay) {
    auto& relay = scene.createObject("Relay").addComponent<EventRelay>();
    relay.delay = 0.1f;
    relay.once = true;
    relay.fired.addListener([this] { ++raised; });
    scene.frame(1.f / 60.f);

    relay.Fire();
    // At 1/60 s a frame, the first five frames cover about 0.083 s, short of the 0.1 s delay, and
    // seven cover about 0.117 s.
    relay.Fire();  // a second Fire of a once-only relay is dropped
    testing_support::runFrames(scene, 5);
    EXPECT_EQ(raised, 0);
    testing_support::runFrames(scene, 2);
    EXPECT_EQ(raised, 1);
    relay.Fire();
    testing_support::runFor(scene, 0.5f);
    EXPECT_EQ(raised, 1);
}

TEST_F(RelayTest, DestroyingARelayDropsItsPendingRaise) {
    auto& relay = scene.createObject("Relay").addComponent<EventRelay>();
    relay.delay = 0.1f;
    relay.fired.addListener([this] { ++raised; });
    scene.frame(1.f / 60.f);
    relay.Fire();
    relay.Fire();
    relay.Cancel();
    // Fired again after Cancel so that a raise is still waiting when the object goes; otherwise
    // Cancel alone could explain the zero.
    relay.Fire();
    scene.destroy(relay.object());
    testing_support::runFor(scene, 0.5f);
    EXPECT_EQ(raised, 0);
}

TEST_F(RelayTest, ChannelReachesEveryLiveReceiverOfItsNameOnly) {
    auto& sender = scene.createObject("Sender").addComponent<EventChannel>();
    sender.channel = "FarRecord";
    auto& receiver = scene.createObject("Receiver").addComponent<EventChannel>();
    receiver.channel = "FarRecord";
    auto& other = scene.createObject("Other").addComponent<EventChannel>();
    other.channel = "Death";
    scene.frame(1.f / 60.f);
    receiver.received.addListener([this](float v) {
        ++raised;
        lastValue = v;
    });
    // Adding 100 makes a misdelivery unmistakable: raised would be at least 100 instead of 1.
    other.received.addListener([this](float) { raised += 100; });

    sender.SendFloat(12.f);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(lastValue, 12.f);

    scene.destroy(receiver.object());
    sender.Send();
    EXPECT_EQ(raised, 1);
}

TEST_F(RelayTest, ActiveSwitchTurnsItsObjectOnAndOff) {
    Object& o = scene.createObject("Button");
    auto& sw = o.addComponent<ActiveSwitch>();
    sw.Deactivate();
    EXPECT_FALSE(o.activeSelf());
    sw.SetActive(true);
    EXPECT_TRUE(o.activeSelf());
}

}  // namespace
