/*
 * Drives observable values, timers and UI labels through a GameScene and checks which events fire,
 * in what order and with what text. A ValueJournal listens to a value's handlers and turns each
 * firing into a line. Its take() hands over the lines and empties the list, so each expectation
 * covers just the events since the previous take(). Values change through direct calls, while
 * timers move only when g.frames() runs frames with a given step.
 */
#include "game/core/GenVal.h"
#include "game/core/TimeCountDown.h"
#include "game/core/TimeCounter.h"
#include "game/core/UIText.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace game;
using testing_support::GameScene;

namespace {

// Records the events of a value in the order they fire: "zero", "full", "recover", "lost",
// and "value=N" for the value event.
struct ValueJournal {
    std::vector<std::string> lines;
    // The listeners keep a pointer to this journal, so it must stay at the same address for as
    // long as the value can fire.
    void watch(GenVal& v) {
        v.ZeroHandler.addListener([this] { lines.push_back("zero"); });
        v.RecoverHandler.addListener([this] { lines.push_back("recover"); });
        v.LostHandler.addListener([this] { lines.push_back("lost"); });
        v.ValueChangedHandler.addListener(
            [this](float x) { lines.push_back("value=" + UIText::formatFloat(x)); });
    }
    void watch(FullGenVal& v) {
        v.FullHandler.addListener([this] { lines.push_back("full"); });
        // The cast picks the GenVal overload. Without it this overload would call itself forever.
        watch(static_cast<GenVal&>(v));
    }
    // Moves the lines out and leaves an empty list behind, so a second call straight after returns
    // nothing.
    std::vector<std::string> take() { return std::exchange(lines, {}); }
};
using Lines = std::vector<std::string>;

struct ObservableTest : ::testing::Test {
    GameScene g;
    ValueJournal journal;
    template <class T>
    T& make() {
        // Each call creates a separate object, so two components made in one test never share one.
        return g.scene.createObject("Value").addComponent<T>();
    }
};

TEST_F(ObservableTest, UnboundedValueAnnouncesEachChangeInOrder) {
    auto& score = make<Score>();
    journal.watch(score);
    score.Cur = 1.f;
    // 1 - 3 = -2 passes zero without landing on it, and "zero" still fires: the test is for
    // reaching zero or going below it.
    score.Lost(3.f);
    EXPECT_EQ(score.Cur, -2.f);
    EXPECT_EQ(journal.take(), (Lines{"zero", "lost", "value=-2"}));
    // A direct write to Cur is silent; the next take() holds no line for it.
    score.Cur = 0.f;
    score.Recover(0.f);
    EXPECT_EQ(journal.take(), (Lines{"recover", "value=0"}));
    score.Recover(-5.f);  // no bounds either way, and no zero test on an increase
    EXPECT_EQ(score.Cur, -5.f);
    EXPECT_EQ(journal.take(), (Lines{"recover", "value=-5"}));
    // With no Max to refill from, Init leaves Cur at -5 and just announces it.
    score.Init();
    EXPECT_EQ(journal.take(), (Lines{"value=-5"}));
}

TEST_F(ObservableTest, CoinAnnouncesItsStartingValueWhenFirstActive) {
    auto& coin = make<Coin>();
    coin.Cur = 7.f;
    journal.watch(coin);
    // Two frames run but one line is expected, so the announcement belongs to the first activation
    // and not to each frame.
    g.frames(2);
    EXPECT_EQ(journal.take(), (Lines{"value=7"}));
}

TEST_F(ObservableTest, BoundedValueClampsAndFiresAtTheBoundEveryTime) {
    auto& hp = make<PlayerHP>();
    hp.Max = 10.f;
    journal.watch(hp);
    struct Step {
        bool recover;
        float point;
        float start;
        float after;
        Lines events;
    };
    // Both calls clamp at both ends. For example, 8 + 5 = 13 is cut to 10, and 4 - (-30) = 34 is
    // cut to 10 as well. The bound events depend on the call: "full" comes from Recover and "zero"
    // from Lost.
    const std::vector<Step> steps = {
        {true, 5.f, 8.f, 10.f, {"full", "recover", "value=10"}},
        {true, 1.f, 10.f, 10.f, {"full", "recover", "value=10"}},  // already full: fires again
        {false, 5.f, 2.f, 0.f, {"zero", "lost", "value=0"}},
        {false, 1.f, 0.f, 0.f, {"zero", "lost", "value=0"}},
        {true, -3.f, 1.f, 0.f, {"recover", "value=0"}},   // clamped up to 0, no zero test here
        {false, -30.f, 4.f, 10.f, {"lost", "value=10"}},  // clamped down to Max, no full test
    };
    for (const Step& s : steps) {
        // Written directly so that setting up a row adds no event and rows don't depend on each
        // other.
        hp.Cur = s.start;
        if (s.recover)
            hp.Recover(s.point);
        else
            hp.Lost(s.point);
        EXPECT_EQ(hp.Cur, s.after) << s.start << (s.recover ? " + " : " - ") << s.point;
        EXPECT_EQ(journal.take(), s.events) << s.start << (s.recover ? " + " : " - ") << s.point;
    }
}

TEST_F(ObservableTest, ResetValIsSilentAndInitAnnouncesOnlyTheValue) {
    auto& hp = make<PlayerHP>();
    hp.Max = 10.f;
    hp.Cur = 3.f;
    journal.watch(hp);
    hp.ResetVal();
    EXPECT_EQ(hp.Cur, 10.f);
    EXPECT_TRUE(journal.take().empty());
    // Lowered again so that the 10 expected below must come from Init and not from the earlier
    // ResetVal.
    hp.Cur = 3.f;
    hp.Init();
    EXPECT_EQ(hp.Cur, 10.f);
    EXPECT_EQ(journal.take(), (Lines{"value=10"}));
}

TEST_F(ObservableTest, ByNameTheBoundedKindClampsItsLost) {
    auto& hp = make<PlayerHP>();
    hp.Max = 10.f;
    hp.Cur = 2.f;
    const auto* op = hp.kind().findOperation("Lost", platform::ValueKind::Float);
    // Must stop the test here, because op is dereferenced next.
    ASSERT_NE(op, nullptr);
    // 2 - 5 = -3 is clamped to 0. An unbounded Lost reached through the name would leave -3.
    op->invoke(hp, platform::Value(5.f));
    EXPECT_EQ(hp.Cur, 0.f);
}

TEST_F(ObservableTest, CountdownStartedByInitCountsDownAndHoldsAtZeroUntilStopped) {
    auto& down = make<TimeCountDown>();
    down.Max = 1.f;
    g.frames(1, 0.25f);  // registered, but not counting yet
    EXPECT_EQ(down.Cur, 0.f);
    EXPECT_FALSE(down.counting());
    journal.watch(down);
    // Fills Cur from Max and starts the counting; the refill is announced as a value change
    // without "full".
    down.Init();
    EXPECT_EQ(journal.take(), (Lines{"value=1"}));
    // Six steps of 0.25 from 1: the fourth reaches 0, and the last two stay there, each firing
    // "zero" again because reaching zero doesn't stop the countdown. 0.25 is exact in binary, so
    // the texts have no rounding noise.
    g.frames(6, 0.25f);
    EXPECT_EQ(journal.take(),
              (Lines{"lost", "value=0.75", "lost", "value=0.5", "lost", "value=0.25", "zero", "lost",
                     "value=0", "zero", "lost", "value=0", "zero", "lost", "value=0"}));
    down.StopCountdown();
    g.frames(2, 0.25f);
    EXPECT_TRUE(journal.take().empty());
    EXPECT_FALSE(down.counting());
}

TEST_F(ObservableTest, StopwatchResumesFromItsValueAndCountsOncePerFrame) {
    auto& watch = make<TimeCounter>();
    std::vector<float> reported;
    watch.ValueChangedHandler.addListener([&](float t) { reported.push_back(t); });
    g.frames(1, 0.5f);
    EXPECT_TRUE(reported.empty());  // does not start by itself
    watch.StartCount();
    watch.StartCount();  // twice before a frame: still one step per frame
    // Gives 0.5, 1 and 1.5. The frame after StopCount adds nothing, and the restart goes on from
    // 1.5 to 2 instead of from 0.
    g.frames(3, 0.5f);
    watch.StopCount();
    g.frames(1, 0.5f);
    watch.StartCount();
    g.frames(1, 0.5f);
    EXPECT_EQ(reported, (std::vector<float>{0.5f, 1.f, 1.5f, 2.f}));
}

TEST_F(ObservableTest, TimersLeaveTheDispatcherWhenDestroyed) {
    auto& down = make<TimeCountDown>();
    auto& watch = make<TimeCounter>();
    // The timers join the dispatcher when they first become active, so one frame has to run before
    // the count is 2.
    g.frames(1);
    EXPECT_EQ(g.dispatcher.globalUpdateDg.size(), 2u);
    g.scene.destroy(down);
    g.scene.destroy(watch);
    EXPECT_EQ(g.dispatcher.globalUpdateDg.size(), 0u);
}

TEST_F(ObservableTest, LabelTextIsSetAndExtended) {
    platform::Object& o = g.scene.createObject("Label");
    auto& label = o.addComponent<platform::Text>();
    auto& ui = o.addComponent<UIText>();
    EXPECT_EQ(ui.text(), &label);
    label.text = "x";
    ui.AddUpdateText(std::string("a"));
    EXPECT_EQ(label.text, "xa");
    ui.AddUpdateText(2.5f);
    EXPECT_EQ(label.text, "xa2.5");
    ui.SetText("");
    EXPECT_EQ(label.text, "");
}

TEST_F(ObservableTest, FloatsAppendInShortGeneralForm) {
    struct Case {
        float v;
        const char* text;
    };
    // 1/3 shows seven significant digits, and 1234567 needs all seven, so it stays free of an
    // exponent. 0.1f is not exact in binary but still prints as "0.1".
    for (Case c : {Case{12.5f, "12.5"}, Case{3.f, "3"}, Case{-0.25f, "-0.25"}, Case{1.f / 3.f, "0.3333333"},
                   Case{1234567.f, "1234567"}, Case{0.1f, "0.1"}})
        EXPECT_EQ(UIText::formatFloat(c.v), c.text);
}

TEST_F(ObservableTest, LabelFoundLaterIsUsedAndNoLabelMeansNoWrite) {
    platform::Object& o = g.scene.createObject("Label");
    auto& ui = o.addComponent<UIText>();
    ui.SetText("lost");  // nothing to write to
    EXPECT_EQ(ui.text(), nullptr);
    auto& first = o.addComponent<platform::Text>();
    ui.SetText("one");
    EXPECT_EQ(first.text, "one");
    // With the first label gone, the next write has to look for a label again. It finds the second
    // one, which starts empty and does not inherit "one".
    g.scene.destroy(first);
    auto& second = o.addComponent<platform::Text>();
    ui.AddUpdateText(std::string("two"));
    EXPECT_EQ(second.text, "two");
    // By name, the argument picks the overload.
    const auto* byFloat = ui.kind().findOperation("AddUpdateText", platform::ValueKind::Float);
    ASSERT_NE(byFloat, nullptr);
    byFloat->invoke(ui, platform::Value(3.f));
    EXPECT_EQ(second.text, "two3");
}

}  // namespace
