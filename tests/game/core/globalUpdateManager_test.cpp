/*
 * Pins down how a scene's per-frame dispatcher treats its list of bindings: call order,
 * duplicates, edits in the middle of a dispatch, failing callbacks and a missing dispatcher. A
 * Ticker logs its object's name to one shared list whenever it gets a turn; frame() empties that
 * list, runs one scene frame and returns it, so an expected vector reads as the order of the
 * turns. Tickers register in their own first-active step, so a test that edits the dispatcher's
 * list by hand runs a frame first to get those registrations in.
 */
#include "game/core/globalUpdateManager.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using game::globalUpdateManager;
using game::updateDelegate;
using platform::Object;
using testing_support::GameScene;

namespace {

// One list for the whole process, so it outlives a test; SetUp empties it before the next one.
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

// Registers ToUpdate when first active and unregisters it when destroyed, like the game's
// per-frame components; `step` runs inside its turn of the dispatch.
class Ticker : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Ticker>& k) { k.name("DispatchTicker"); }
    void onFirstActive() override { globalUpdateManager::registerUpdate<&Ticker::ToUpdate>(this); }
    void onDestroy() override { globalUpdateManager::unregisterUpdate<&Ticker::ToUpdate>(this); }

    void ToUpdate() {
        // Name and frame time are recorded before step runs, so a turn whose step fails still
        // shows in the log.
        calls().push_back(object().name());
        seenDelta.push_back(globalUpdateManager::deltaTime.in(scene()));
        if (step) step();
    }
    // Same object and signature as ToUpdate but another method, which lets tests tell apart
    // bindings that differ only in the method.
    void Other() { calls().push_back(object().name() + ".Other"); }

    std::function<void()> step;
    std::vector<float> seenDelta;
};

// Runs fn on the first call only (a step cannot clear itself while it runs).
std::function<void()> once(std::function<void()> fn) {
    // The flag lives in the closure itself, hence mutable. It is set before fn runs, so fn is not
    // repeated even if it fails or leads back here.
    return [fn = std::move(fn), done = false]() mutable {
        if (done) return;
        done = true;
        fn();
    };
}

struct DispatcherTest : ::testing::Test {
    GameScene g;
    void SetUp() override { calls().clear(); }
    Ticker& ticker(const std::string& name) { return g.scene.createObject(name).addComponent<Ticker>(); }
    // Clearing first also drops what earlier g.frames() calls logged. The result is a copy, so
    // later frames cannot change it.
    std::vector<std::string> frame(float dt = 0.02f) {
        calls().clear();
        g.scene.frame(dt);
        return calls();
    }
    using Names = std::vector<std::string>;
};

TEST_F(DispatcherTest, WithNothingRegisteredAFrameOnlyPublishesTheFrameTime) {
    g.scene.frame(0.125f);
    EXPECT_EQ(globalUpdateManager::deltaTime.in(g.scene), 0.125f);
    EXPECT_TRUE(g.dispatcher.globalUpdateDg.empty());
}

TEST_F(DispatcherTest, CallsInRegistrationOrderWithThisFramesTime) {
    Ticker& a = ticker("A");
    ticker("B");
    ticker("C");
    EXPECT_EQ(frame(0.01f), (Names{"A", "B", "C"}));
    EXPECT_EQ(frame(0.05f), (Names{"A", "B", "C"}));
    EXPECT_EQ(a.seenDelta, (std::vector<float>{0.01f, 0.05f}));
    // onDestroy takes B's binding off the list; A and C keep their relative order.
    g.scene.destroy(*g.scene.findByName("B"));
    EXPECT_EQ(frame(), (Names{"A", "C"}));
}

TEST_F(DispatcherTest, FreshBindingEqualsTheRegisteredOneAndOnlyThat) {
    Ticker& a = ticker("A");
    Ticker& b = ticker("B");
    using B = updateDelegate::Binding;
    // Unregistering depends on this equality: callers build a new binding from object and method
    // instead of keeping the one they registered.
    EXPECT_EQ(B::bind<&Ticker::ToUpdate>(&a), B::bind<&Ticker::ToUpdate>(&a));
    EXPECT_NE(B::bind<&Ticker::ToUpdate>(&a), B::bind<&Ticker::ToUpdate>(&b));
    EXPECT_NE(B::bind<&Ticker::ToUpdate>(&a), B::bind<&Ticker::Other>(&a));
    g.frames(1);
    // A binding that was never registered changes nothing.
    g.dispatcher.UnregisterUpdateDg(updateDelegate::of<&Ticker::Other>(&a));
    EXPECT_EQ(g.dispatcher.globalUpdateDg.size(), 2u);
    g.dispatcher.UnregisterUpdateDg(updateDelegate::of<&Ticker::ToUpdate>(&a));
    EXPECT_EQ(frame(), (Names{"B"}));
}

TEST_F(DispatcherTest, TwiceRegisteredRunsTwiceAndUnregisteringRemovesTheLatestEntry) {
    Ticker& a = ticker("A");
    ticker("B");
    g.frames(1);
    // The list is now A, B, A. Removing the first match instead of the last would leave B, A.
    g.dispatcher.registerUpdateDg(updateDelegate::of<&Ticker::ToUpdate>(&a));
    EXPECT_EQ(frame(), (Names{"A", "B", "A"}));
    g.dispatcher.UnregisterUpdateDg(updateDelegate::of<&Ticker::ToUpdate>(&a));
    EXPECT_EQ(frame(), (Names{"A", "B"}));  // the older entry keeps its place
}

TEST_F(DispatcherTest, ChangesMadeDuringADispatchTakeEffectNextFrame) {
    Ticker& a = ticker("A");
    Ticker& b = ticker("B");
    Ticker& c = ticker("C");
    g.frames(1);
    Ticker* late = nullptr;
    // A's turn comes first, so C is removed before its turn and D is added before the list ends.
    // Still, C runs in this frame and D does not; both edits show in the next one.
    a.step = once([&] {
        g.dispatcher.UnregisterUpdateDg(updateDelegate::of<&Ticker::ToUpdate>(&c));
        late = &g.scene.createObject("D").addComponent<Ticker>();
        g.dispatcher.registerUpdateDg(updateDelegate::of<&Ticker::ToUpdate>(late));
    });
    EXPECT_EQ(frame(), (Names{"A", "B", "C"}));
    EXPECT_EQ(frame(), (Names{"A", "B", "D", "D"}));  // D also registered itself when it started
    // Register and unregister within one dispatch: applied in order, so nothing is left over.
    b.step = once([&] {
        // Were the removal tried at once and the addition applied later, Other would stay on the
        // list and "B.Other" would appear in the following frame.
        g.dispatcher.registerUpdateDg(updateDelegate::of<&Ticker::Other>(&b));
        g.dispatcher.UnregisterUpdateDg(updateDelegate::of<&Ticker::Other>(&b));
    });
    EXPECT_EQ(frame(), (Names{"A", "B", "D", "D"}));
    EXPECT_EQ(frame(), (Names{"A", "B", "D", "D"}));
}

TEST_F(DispatcherTest, DestroyedDuringTheDispatchStillRunsItsTurnThatFrame) {
    Ticker& a = ticker("A");
    ticker("B");
    g.frames(1);
    // B's turn still reads its name and scene, so the object has to stay alive until the dispatch
    // is over.
    a.step = once([&] { g.scene.destroy(*g.scene.findByName("B")); });
    EXPECT_EQ(frame(), (Names{"A", "B"}));
    EXPECT_EQ(frame(), (Names{"A"}));
}

TEST_F(DispatcherTest, DestroyingAComponentRemovesEveryBindingOfIt) {
    Ticker& a = ticker("A");
    ticker("B");
    g.frames(1);
    // With these two, A has three bindings. onDestroy removes a single ToUpdate, so the other two
    // have to go because their target goes.
    g.dispatcher.registerUpdateDg(updateDelegate::of<&Ticker::ToUpdate>(&a));
    g.dispatcher.registerUpdateDg(updateDelegate::of<&Ticker::Other>(&a));
    EXPECT_EQ(frame(), (Names{"A", "B", "A", "A.Other"}));
    g.scene.destroy(a.object());  // its destruction step unregisters once
    EXPECT_EQ(frame(), (Names{"B"}));
    EXPECT_EQ(frame(), (Names{"B"}));  // and nothing calls into its freed memory
}

TEST_F(DispatcherTest, FailingCallbackEndsThatFramesDispatchOnly) {
    Ticker& a = ticker("A");
    ticker("B");
    ticker("C");
    g.frames(1);
    platform::LogCapture log;
    int failures = 1;
    Ticker* c = g.scene.findByName("C")->getComponent<Ticker>();
    a.step = [&] {
        // The first call sees 1 and goes on to fail, leaving 0; later calls return here, so the
        // next frame can complete.
        if (failures-- <= 0) return;
        g.dispatcher.UnregisterUpdateDg(updateDelegate::of<&Ticker::ToUpdate>(c));
        platform::Ref<Object> gone;
        // Using the empty reference fails, which costs B and C their turns in this frame.
        gone->setName("never");
    };
    EXPECT_EQ(frame(), (Names{"A"}));
    EXPECT_TRUE(log.contains("globalUpdateManager"));
    // The change made before the failure still took effect.
    EXPECT_EQ(frame(), (Names{"A", "B"}));
}

TEST_F(DispatcherTest, ClearDelegateEmptiesAListAndWaitsForTheDispatchToEnd) {
    updateDelegate empty;
    globalUpdateManager::ClearDelegate(g.scene, empty);
    EXPECT_TRUE(empty.empty());

    Ticker& a = ticker("A");
    ticker("B");
    g.frames(1);
    a.step = once([&] {
        // The clear waits, so B still runs. Other is registered after it and therefore survives:
        // the edits are applied in the order they were made.
        globalUpdateManager::ClearDelegate(g.scene, g.dispatcher.globalUpdateDg);
        g.dispatcher.registerUpdateDg(updateDelegate::of<&Ticker::Other>(&a));
    });
    EXPECT_EQ(frame(), (Names{"A", "B"}));
    EXPECT_EQ(frame(), (Names{"A.Other"}));
    globalUpdateManager::ClearDelegate(g.scene, g.dispatcher.globalUpdateDg);
    EXPECT_EQ(frame(), (Names{}));
}

TEST_F(DispatcherTest, ItsOwnListPassedBackIsCopiedFirst) {
    ticker("A");
    ticker("B");
    g.frames(1);
    // Source and target are the same list here, so appending while reading it would change the
    // source underway. A, B has to become exactly A, B, A, B.
    g.dispatcher.registerUpdateDg(g.dispatcher.globalUpdateDg);
    EXPECT_EQ(frame(), (Names{"A", "B", "A", "B"}));
    g.dispatcher.UnregisterUpdateDg(g.dispatcher.globalUpdateDg);
    EXPECT_EQ(frame(), (Names{}));
}

TEST_F(DispatcherTest, RegistrationWithoutADispatcherDoesNothing) {
    Ticker& a = ticker("A");
    g.frames(1);
    g.scene.destroy(g.dispatcher);
    EXPECT_FALSE(globalUpdateManager::instance(g.scene));
    g.scene.destroy(a);  // unregisters with no dispatcher left
    Ticker& b = ticker("B");
    EXPECT_EQ(frame(), (Names{}));
    // A dispatcher made afterwards starts empty and serves whoever registers next.
    auto& fresh = g.scene.createObject("Systems2").addComponent<globalUpdateManager>();
    EXPECT_EQ(globalUpdateManager::instance(g.scene).get(), &fresh);
    EXPECT_TRUE(fresh.globalUpdateDg.empty());
    // b's first-active step ran while there was no dispatcher and that registration was not kept
    // for later, so b has to be registered by hand.
    globalUpdateManager::registerUpdate<&Ticker::ToUpdate>(&b);
    EXPECT_EQ(frame(), (Names{"B"}));
}

}  // namespace
