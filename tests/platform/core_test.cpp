// The engine core's smallest pieces on their own: events and their listeners, delegates,
// liveness handles, the registry's choice of operation, values from text, the tolerance of due
// times, and the open overlap of boxes. Each test pins down a rule the rest of the engine relies on.
#include "platform/core/Delegate.h"
#include "platform/core/Event.h"
#include "platform/core/Live.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/Value.h"
#include "platform/physics/Collider.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A listener with two methods of identical bodies (two thunks that must stay apart) and two
// operations of one name, with and without an argument, declared argument-first.
class CoreListener : public Component {
  public:
    static void bind(KindBuilder<CoreListener>& k) {
        k.name("CoreListener");
        k.op<&CoreListener::BumpBy>("Bump");
        k.op<&CoreListener::Bump>("Bump");
        k.op<&CoreListener::Scale>("Scale");
    }
    void Bump() { ++bumps; }
    void Other() { ++bumps; }
    void BumpBy(int32_t n) { bumps += n * 100; }
    void Scale(float f) { scaled = f; }
    int bumps = 0;
    float scaled = 0.f;
};

class CoreDerived : public CoreListener {
  public:
    static void bind(KindBuilder<CoreDerived>& k) {
        k.name("CoreDerived");
        k.base<CoreListener>();
    }
};

class CoreSource : public Component {
  public:
    static void bind(KindBuilder<CoreSource>& k) {
        k.name("CoreSource");
        k.field<&CoreSource::onPing>("onPing");
    }
    Event onPing;
};

struct CoreTest : ::testing::Test {
    Scene scene;
    CoreSource& source = scene.createObject("Source").addComponent<CoreSource>();
    CoreListener& a = scene.createObject("A").addComponent<CoreListener>();
    CoreListener& b = scene.createObject("B").addComponent<CoreListener>();
};

TEST_F(CoreTest, AListenerWhoseComponentIsDestroyedIsNotCalled) {
    source.onPing.addListener<&CoreListener::Bump>(&a);
    source.onPing.addListener<&CoreListener::Bump>(&b);
    scene.destroy(a);  // its memory stays until the end of the frame; it must not be called
    source.onPing.raise();
    EXPECT_EQ(a.bumps, 0);
    EXPECT_EQ(b.bumps, 1);
}

TEST_F(CoreTest, RemovingAListenerRemovesThatInstanceAndMethodOnly) {
    source.onPing.addListener<&CoreListener::Bump>(&a);
    source.onPing.addListener<&CoreListener::Other>(&a);
    source.onPing.addListener<&CoreListener::Bump>(&b);
    uint64_t fnId = source.onPing.addListener([&] { a.bumps += 10; });
    EXPECT_TRUE(source.onPing.removeListener<&CoreListener::Bump>(&a));
    EXPECT_FALSE(source.onPing.removeListener<&CoreListener::Bump>(&a));
    source.onPing.raise();
    EXPECT_EQ(a.bumps, 11);  // Other and the function stay
    EXPECT_EQ(b.bumps, 1);
    EXPECT_TRUE(source.onPing.removeListener(fnId));
    EXPECT_FALSE(source.onPing.removeListener(fnId + 1));
    source.onPing.raise();
    EXPECT_EQ(a.bumps, 12);
    EXPECT_EQ(source.onPing.listenerCount(), 2u);
}

TEST_F(CoreTest, ListenersAddedOrRemovedDuringARaiseCountFromTheNextOne) {
    uint64_t self = 0;
    self = source.onPing.addListener([&] {
        source.onPing.removeListener(self);
        source.onPing.addListener<&CoreListener::Bump>(&b);
        ++a.bumps;
    });
    source.onPing.addListener<&CoreListener::Bump>(&a);  // after the one removing itself
    source.onPing.raise();
    EXPECT_EQ(a.bumps, 2);  // the snapshot still held both
    EXPECT_EQ(b.bumps, 0);
    source.onPing.raise();
    EXPECT_EQ(a.bumps, 3);
    EXPECT_EQ(b.bumps, 1);

    // A listener that removes itself while raised is gone with what it holds once the raise ends,
    // though the list's buffer is kept for the next change.
    auto held = std::make_shared<int>(0);
    uint64_t once = 0;
    once = source.onPing.addListener([&, held] { source.onPing.removeListener(once); });
    source.onPing.raise();
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(source.onPing.listenerCount(), 2u);
}

TEST_F(CoreTest, BindingsPassTheirFixedArgumentOrTheEventsOwn) {
    const KindInfo& kind = kindOf<CoreListener>();
    BasicEvent<float> onValue;
    ASSERT_EQ(onValue.addBinding(a, *kind.findOperation("Scale"), std::nullopt, true), "");
    ASSERT_EQ(onValue.addBinding(b, *kind.findOperation("Scale"), Value(0.25f)), "");
    onValue.raise(3.5f);
    EXPECT_EQ(a.scaled, 3.5f);
    EXPECT_EQ(b.scaled, 0.25f);
    // A fixed argument that does not fit the operation is refused when bound.
    EXPECT_NE(source.onPing.addBinding(a, *kind.findOperation("Scale"), Value("text")), "");
    EXPECT_EQ(source.onPing.listenerCount(), 0u);
}

TEST(Delegate, EqualExactlyWhenInstanceAndMethodAreEqual) {
    CoreListener x, y;
    using D = Delegate<void()>;
    EXPECT_TRUE((D::bind<&CoreListener::Bump>(&x) == D::bind<&CoreListener::Bump>(&x)));
    EXPECT_FALSE((D::bind<&CoreListener::Bump>(&x) == D::bind<&CoreListener::Bump>(&y)));
    // Two methods with the same body are still two listeners.
    EXPECT_FALSE((D::bind<&CoreListener::Bump>(&x) == D::bind<&CoreListener::Other>(&x)));
    EXPECT_FALSE(D());
    D d = D::bind<&CoreListener::Bump>(&x);
    d();
    EXPECT_EQ(x.bumps, 1);
    EXPECT_EQ(y.bumps, 0);
}

TEST(LiveTable, AHandleStaysAbsentOnceKilledEvenWhenItsCellIsReused) {
    LiveTable table;
    EXPECT_FALSE(LiveTable::alive(LiveHandle{}));
    LiveHandle first = table.acquire();
    EXPECT_TRUE(LiveTable::alive(first));
    table.kill(first);
    EXPECT_FALSE(LiveTable::alive(first));
    EXPECT_EQ(table.liveCount(), 1u);  // killed, not yet released
    table.release(first);
    EXPECT_EQ(table.liveCount(), 0u);
    LiveHandle second = table.acquire();
    EXPECT_EQ(second.slot, first.slot);  // the cell is reused...
    EXPECT_TRUE(LiveTable::alive(second));
    EXPECT_FALSE(LiveTable::alive(first));  // ...without reviving the old handle
    EXPECT_FALSE(first == second);
}

TEST_F(CoreTest, TheOperationWithoutAnArgumentIsTheDefaultAndTheArgumentKindPicksTheOther) {
    const KindInfo& kind = kindOf<CoreDerived>();  // found through the base kind too
    const OperationInfo* plain = kind.findOperation("Bump");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->arg, ValueKind::None);
    const OperationInfo* withInt = kind.findOperation("Bump", ValueKind::Int);
    ASSERT_NE(withInt, nullptr);
    EXPECT_EQ(withInt->arg, ValueKind::Int);
    EXPECT_EQ(kind.findOperation("Bump", ValueKind::Float), nullptr);
    EXPECT_EQ(kind.findOperation("Scale", ValueKind::None), nullptr);
    EXPECT_EQ(kind.findOperation("Missing"), nullptr);
    EXPECT_EQ(kind.operations("Bump").size(), 2u);

    plain->invoke(a, Value());
    withInt->invoke(a, Value(int32_t{2}));
    EXPECT_EQ(a.bumps, 201);
    // A named call runs the operation without an argument.
    EXPECT_TRUE(a.invoke("Bump", 0.f));
    testing_support::runFrames(scene, 1);
    EXPECT_EQ(a.bumps, 202);
}

TEST(Value, FromTextTakesOnlyWhatFitsTheKind) {
    struct Case {
        const char* text;
        ValueKind kind;
        std::optional<std::string> expected;  // describe() of the value, or nullopt when refused
    };
    const Case cases[] = {
        {"true", ValueKind::Bool, Value(true).describe()},
        {"0", ValueKind::Bool, Value(false).describe()},
        {"yes", ValueKind::Bool, std::nullopt},
        {"-12", ValueKind::Int, Value(int32_t{-12}).describe()},
        {"12.5", ValueKind::Int, std::nullopt},
        {" 12", ValueKind::Int, std::nullopt},
        {"", ValueKind::Int, std::nullopt},
        {"99999999999", ValueKind::Int, std::nullopt},
        {"2.5", ValueKind::Float, Value(2.5f).describe()},
        {"2.5x", ValueKind::Float, std::nullopt},
        {"nan", ValueKind::Float, std::nullopt},
        {"inf", ValueKind::Float, std::nullopt},
        {"1e99", ValueKind::Float, std::nullopt},
        {"a b", ValueKind::String, Value("a b").describe()},
        {"", ValueKind::None, Value().describe()},
        {"x", ValueKind::None, std::nullopt},
        {"Root", ValueKind::Object, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + valueKindName(c.kind));
        auto v = valueFromText(c.text, c.kind);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_EQ(v->kind(), c.kind);
            EXPECT_EQ(v->describe(), *c.expected);
        }
    }
}

TEST(Value, ConversionsLoseNothingMeaningful) {
    EXPECT_EQ(convertValue(Value(int32_t{3}), ValueKind::Float)->asFloat(), 3.f);
    EXPECT_EQ(convertValue(Value(3.f), ValueKind::Int)->asInt(), 3);
    EXPECT_FALSE(convertValue(Value(3.5f), ValueKind::Int));
    EXPECT_FALSE(convertValue(Value(3e9f), ValueKind::Int));
    EXPECT_FALSE(convertValue(Value("3"), ValueKind::Int));
    EXPECT_FALSE(convertValue(Value(true), ValueKind::Int));
}

TEST_F(CoreTest, ANamedCallIsDueWhenTheFramesAddUpToItsDelayDespiteRounding) {
    // Three frames of 0.1f add up to a hair less than 0.3f: the call is due on the third frame,
    // not a frame late, and not on the second.
    ASSERT_TRUE(a.invoke("Bump", 0.3f));
    scene.frame(0.1f);
    scene.frame(0.1f);
    EXPECT_EQ(a.bumps, 0);
    scene.frame(0.1f);
    EXPECT_EQ(a.bumps, 1);
    // And a repeating call keeps its period without drifting a frame.
    ASSERT_TRUE(b.invokeRepeating("Bump", 0.1f, 0.1f));
    for (int i = 0; i < 30; ++i) scene.frame(0.1f);
    EXPECT_EQ(b.bumps, 30);
}

// Components that count their per-frame steps: of the world, and one that steps while paused.
class CoreStepper : public Component {
  public:
    static void bind(KindBuilder<CoreStepper>& k) { k.name("CoreStepper"); }
    CoreStepper() { useFrameStep(); }
    void onFrame() override { ++steps; }
    int steps = 0;
};

class CorePausedStepper : public CoreStepper {
  public:
    static void bind(KindBuilder<CorePausedStepper>& k) { k.name("CorePausedStepper"); }
    CorePausedStepper() { useFrameStepWhilePaused(); }
};

TEST_F(CoreTest, AWorldPauseHoldsStepsAndDueTimesAndTheWorldGoesOnWithTheTimeItHadLeft) {
    auto& world = scene.createObject("World").addComponent<CoreStepper>();
    auto& clock = scene.createObject("Clock").addComponent<CorePausedStepper>();
    ASSERT_TRUE(a.invoke("Bump", 0.5f));
    ASSERT_TRUE(b.invokeRepeating("Bump", 0.2f, 0.2f));
    Object& gone = scene.createObject("Gone");
    scene.destroy(gone, 0.5f);
    Ref<Object> goneRef(&gone);
    for (int i = 0; i < 3; ++i) scene.frame(0.1f);  // 0.3 s: b once
    scene.setWorldPaused(true);
    for (int i = 0; i < 50; ++i) scene.frame(0.1f);  // five seconds of pause
    EXPECT_EQ(world.steps, 3);
    EXPECT_EQ(clock.steps, 53);
    EXPECT_EQ(a.bumps, 0);
    EXPECT_EQ(b.bumps, 1);
    EXPECT_TRUE(goneRef);
    EXPECT_NEAR(scene.time(), 5.3, 1e-6);  // what the wall clock follows
    EXPECT_NEAR(scene.worldTime(), 0.3, 1e-6);
    // A call made during the pause counts its delay from when the world goes on.
    Object& late = scene.createObject("Late");
    auto& lateListener = late.addComponent<CoreListener>();
    ASSERT_TRUE(lateListener.invoke("Bump", 0.1f));
    scene.frame(0.1f);
    EXPECT_EQ(lateListener.bumps, 0);
    scene.setWorldPaused(false);
    scene.frame(0.1f);
    EXPECT_EQ(lateListener.bumps, 1);
    scene.frame(0.1f);  // 0.5 s of world time: a is due, b a second time, Gone goes
    EXPECT_EQ(a.bumps, 1);
    EXPECT_EQ(b.bumps, 2);
    EXPECT_FALSE(goneRef);
    EXPECT_EQ(world.steps, 5);
}

TEST(Bounds, BoxesSharingOnlyAFaceDoNotOverlapOnAnyAxis) {
    const Bounds cell{{0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        Bounds next = cell;
        next.min[axis] += 1.f;
        next.max[axis] += 1.f;
        EXPECT_FALSE(cell.overlaps(next));
        EXPECT_FALSE(next.overlaps(cell));
        next.min[axis] -= 0.001f;
        EXPECT_TRUE(cell.overlaps(next));
        EXPECT_TRUE(next.overlaps(cell));
    }
    // A point on a face is inside (closed), while a box on that face is not overlapping (open).
    EXPECT_TRUE(cell.contains({1.f, 0.5f, 0.5f}));
    EXPECT_FALSE(cell.contains({1.001f, 0.5f, 0.5f}));
}

}  // namespace
