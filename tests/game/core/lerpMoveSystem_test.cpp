/*
 * Checks the blends of floats, vectors and quaternions over time. startLerp begins a run, each
 * update() advances it by the published frame time and returns the blended value, and the last
 * step returns the end value and fires the end callbacks. The fixture writes a frame time of a
 * quarter second straight into a Context, so no scene or dispatcher is needed and a one-second run
 * takes four updates.
 */
#include "game/core/lerpMoveSystem.h"
#include "platform/core/Context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::FloatLerp;
using game::globalUpdateManager;
using game::QuaternionLerp;
using game::vector3Lerp;
using platform::Curve;
using platform::Quat;
using platform::Vec3;

namespace {

// Records the order of callbacks and hooks.
class TracedLerp : public FloatLerp {
  public:
    std::vector<std::string>* trace = nullptr;

  protected:
    void startExtraCode() override {
        // Logging isLerping() with the hook shows on which side of the hook the running state
        // changes. trace has to be set before startLerp, since it is used unchecked.
        trace->push_back(isLerping() ? "startExtra(running)" : "startExtra(idle)");
    }
    void endExtraCode() override { trace->push_back(isLerping() ? "endExtra(running)" : "endExtra(idle)"); }
};

struct LerpTest : ::testing::Test {
    void SetUp() override { globalUpdateManager::deltaTime.in(game) = 0.25f; }
    platform::Context game;  // whose dispatcher frame time the runs read
};

TEST_F(LerpTest, IdleUpdateReturnsTheAllZeroValueAndStaysIdle) {
    FloatLerp f;
    vector3Lerp v;
    QuaternionLerp q;
    EXPECT_EQ(f.update(game), 0.f);
    EXPECT_EQ(v.update(game), Vec3(0.f));
    Quat zq = q.update(game);
    EXPECT_EQ(zq.w, 0.f);  // not the identity
    EXPECT_EQ(zq.x, 0.f);
    EXPECT_FALSE(f.isLerping());
    EXPECT_FALSE(v.isLerping());
    EXPECT_EQ(f.lerpTime, 0.f);
}

TEST_F(LerpTest, LinearRunStepsByFrameTimeAndEndsExactlyOnTheEndValue) {
    FloatLerp f;
    int ends = 0;
    // Lies outside the run's 0 to 10, so a callback that never ran cannot pass for a blended
    // value.
    float seenAtEnd = -1.f;
    f.startLerp(0.f, 10.f, 1.f, {}, [&] {
        ++ends;
        seenAtEnd = f.var;
    });
    EXPECT_TRUE(f.isLerping());
    EXPECT_FLOAT_EQ(f.update(game), 2.5f);
    EXPECT_FLOAT_EQ(f.update(game), 5.f);
    EXPECT_FLOAT_EQ(f.update(game), 7.5f);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(f.update(game), 10.f);
    EXPECT_EQ(ends, 1);  // during the fourth update, before it returned
    EXPECT_FLOAT_EQ(seenAtEnd, 10.f);
    EXPECT_FALSE(f.isLerping());
    // Once the run is over, update() gives 0 and not the 10 it reached. A caller has to use the
    // last step's result or ask isLerping() first.
    EXPECT_EQ(f.update(game), 0.f);
    EXPECT_EQ(ends, 1);
}

TEST_F(LerpTest, SixtiethFramesOverATenthOfASecondTakeSixSteps) {
    // Five steps make 0.083 s and leave the run going. The sixth has to count as reaching 0.1 s
    // although the sum of floats is inexact, or a seventh update would be needed.
    globalUpdateManager::deltaTime.in(game) = 1.f / 60.f;
    vector3Lerp v;
    Vec3 from(0.f), to(1.f, 0.f, -1.f);
    v.startLerp(from, to, 0.1f);
    for (int i = 1; i <= 5; ++i) {
        Vec3 p = v.update(game);
        EXPECT_NEAR(p.x, i / 6.f, 1e-5f) << "step " << i;
        EXPECT_NEAR(p.z, -i / 6.f, 1e-5f);
        EXPECT_TRUE(v.isLerping());
    }
    EXPECT_EQ(v.update(game), to);
    EXPECT_FALSE(v.isLerping());
}

TEST_F(LerpTest, OversizedFrameOrZeroDurationEndsAtOnceWithoutExtrapolating) {
    struct Case {
        // Unclamped, the first case would blend at 2 / 0.5 = 4 and overshoot to 1 + 2 * 4 = 9. The
        // zero durations would divide by zero.
        float dt, duration;
    };
    // The last two have no positive duration: they end at once too, even with no frame time,
    // instead of running forever.
    for (Case c : {Case{2.f, 0.5f}, Case{0.1f, 0.f}, Case{0.f, 0.f}, Case{0.1f, -1.f}}) {
        globalUpdateManager::deltaTime.in(game) = c.dt;
        vector3Lerp v;
        v.startLerp(Vec3(1.f), Vec3(3.f), c.duration);
        EXPECT_EQ(v.update(game), Vec3(3.f)) << c.dt << " " << c.duration;
        EXPECT_EQ(v.var, Vec3(3.f));  // the blend was clamped too
        EXPECT_FALSE(v.isLerping());
    }
}

TEST_F(LerpTest, StartWhileRunningChangesNothing) {
    FloatLerp f;
    int calls = 0;
    f.startLerp(0.f, 4.f, 1.f, [&] { ++calls; }, {});
    f.update(game);
    // A refused start must not run its callbacks either: adding 10 here would make calls 11
    // instead of 1.
    f.startLerp(100.f, 200.f, 0.5f, [&] { calls += 10; }, {});
    f.startLerp(100.f, 200.f, 0.5f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.endVar, 4.f);
    EXPECT_FLOAT_EQ(f.lerpTime, 0.25f);
    // Half of the first run, 4 * 0.5. Values from 100 upwards would mean that the second start had
    // taken over.
    EXPECT_FLOAT_EQ(f.update(game), 2.f);
    f.update(game);
    EXPECT_EQ(f.update(game), 4.f);
}

TEST_F(LerpTest, StartCallbacksRunBeforeTheHookAndEndCallbacksSeeTheRunOver) {
    std::vector<std::string> trace;
    TracedLerp f;
    f.trace = &trace;
    // The running state ends before the end callbacks, which is what allows one of them to start
    // another run.
    f.startLerp(
        0.f, 1.f, 0.5f, [&] { trace.push_back("onStart"); },
        [&] { trace.push_back(f.isLerping() ? "onEnd(running)" : "onEnd(idle)"); });
    f.update(game);
    f.update(game);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"onStart", "startExtra(running)", "onEnd(idle)", "endExtra(idle)"}));
}

TEST_F(LerpTest, FormsWithoutCurveOrCallbacksKeepThoseOfTheEarlierRun) {
    Curve half = Curve::linear(0.f, 0.f, 1.f, 0.5f);  // half speed, ends at 0.5
    FloatLerp f;
    int starts = 0, ends = 0;
    f.startLerp(
        0.f, 8.f, &half, 1.f, [&] { ++starts; }, [&] { ++ends; });
    EXPECT_EQ(starts, 1);
    for (int i = 0; i < 4; ++i) f.update(game);
    EXPECT_EQ(ends, 1);

    // Without a curve: the earlier curve still shapes the blend.
    f.startLerp(0.f, 8.f, 1.f, {}, {});
    EXPECT_FLOAT_EQ(f.update(game), 1.f);  // 8 * curve(0.25) = 8 * 0.125
    while (f.isLerping()) f.update(game);

    // Without callbacks: the old end callback runs again, the old start callback does not.
    FloatLerp g;
    g.startLerp(
        0.f, 1.f, 0.25f, [&] { ++starts; }, [&] { ++ends; });
    g.update(game);
    EXPECT_EQ(starts, 2);
    // 2 and not 3: f's second run was given empty callback lists, so its finish added nothing.
    EXPECT_EQ(ends, 2);
    g.startLerp(0.f, 1.f, 0.25f);
    EXPECT_EQ(starts, 2);
    g.update(game);
    EXPECT_EQ(ends, 3);

    // Form A with no curve makes the run linear again; form A with empty lists drops callbacks.
    f.startLerp(0.f, 8.f, nullptr, 1.f, {}, {});
    // Passing nullptr is not the same as leaving the curve out: it removes the kept curve, and the
    // quarter step gives 8 * 0.25 = 2 instead of 1.
    EXPECT_EQ(f.easingCurve(), nullptr);
    EXPECT_FLOAT_EQ(f.update(game), 2.f);
}

TEST_F(LerpTest, CurveNotReachingOneStillEndsOnTheExactEndValue) {
    Curve toHalf = Curve::linear(0.f, 0.f, 1.f, 0.5f);
    FloatLerp f;
    f.startLerp(0.f, 10.f, &toHalf, 1.f);
    for (int i = 0; i < 3; ++i) f.update(game);
    // The third step stood at 10 * 0.375 = 3.75, so the returned value jumps to 10 at the end,
    // while var stays on the curve at 10 * 0.5.
    EXPECT_EQ(f.update(game), 10.f);
    EXPECT_FLOAT_EQ(f.var, 5.f);  // the curve-blended value of the last step
    EXPECT_FLOAT_EQ(f.curvedValue(), 0.5f);
}

TEST_F(LerpTest, EndCallbackMayStartTheNextRunAtOnce) {
    FloatLerp f;
    bool chained = false;
    f.startLerp(0.f, 1.f, 0.25f, {}, [&] {
        // The second run gets empty lists, so this guard only matters if the callback were kept
        // and called again.
        if (chained) return;
        chained = true;
        f.startLerp(5.f, 9.f, 1.f, {}, {});
    });
    // The caller sees 9 for one frame before the new run's first step gives 5 + 4 * 0.25 = 6.
    EXPECT_EQ(f.update(game), 9.f);  // the new run's end value, read after the callbacks
    EXPECT_TRUE(f.isLerping());
    EXPECT_FLOAT_EQ(f.update(game), 6.f);
}

TEST_F(LerpTest, QuaternionRunsAlongTheShortArc) {
    QuaternionLerp q;
    Quat from(1.f, 0.f, 0.f, 0.f);
    Quat to = platform::quatFromEuler(Vec3(0.f, 90.f, 0.f));
    q.startLerp(from, to, 0.5f);
    // One quarter-second step of a half-second run is half the way, so 45 of the 90 degrees.
    Quat mid = q.update(game);
    Vec3 e = platform::eulerFromQuat(mid);
    EXPECT_NEAR(e.y, 45.f, 1e-3f);
    Quat last = q.update(game);
    // Compared exactly: the last step hands back the given end rotation, not a blend close to it.
    EXPECT_EQ(last.w, to.w);
    EXPECT_EQ(last.y, to.y);
}

}  // namespace
