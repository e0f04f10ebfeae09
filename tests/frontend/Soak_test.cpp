// The soak through the shipped scene: a long autopilot session stays flat, and a leak injected
// into it is caught and named.
#include "frontend/Soak.h"
#include "frontend/Simulator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Soak, AHundredThousandFramesOfRunsAndRestartsStayFlat) {
    frontend::SoakOptions o;
    // Under AddressSanitizer every frame costs several times more: a shorter soak there.
    o.frames = frontend::kUnderSanitizer ? 40'000 : 100'000;
    std::ostringstream out;
    frontend::SoakReport r = frontend::runSoak(o, out);
    EXPECT_EQ(r.error, "");
    EXPECT_GE(r.runs, o.frames / 10'000) << "too few runs and restarts to mean anything";
    EXPECT_EQ(r.samples.size(), 100u);
    EXPECT_EQ(r.samples.back().frame, o.frames);
    EXPECT_GT(r.warm.objects, 0);
}

// Short soaks warm up for a fixed minimum, are judged by the ceiling alone, stop at exactly the
// frames asked (not at the end of the run they are in), and catch a leak all the same.
TEST(Soak, ShortSoaksRunExactlyTheirFramesAndJudgeFairly) {
    for (int64_t frames : {frontend::kMinSoakFrames, int64_t{7'777}, int64_t{20'000}}) {
        SCOPED_TRACE(frames);
        for (bool leak : {false, true}) {
            frontend::SoakOptions o;
            o.frames = frames;
            if (leak) o.afterFrame = [](frontend::Simulator& sim) { sim.scene().createObject("leak"); };
            std::ostringstream out;
            frontend::SoakReport r = frontend::runSoak(o, out);
            ASSERT_FALSE(r.samples.empty());
            if (leak) {
                EXPECT_EQ(r.error.rfind("objects grew to ", 0), 0u) << r.error;
                continue;
            }
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.samples.back().frame, frames);
            EXPECT_FALSE(r.trendChecked);
            EXPECT_NE(out.str().find("\"frames\":" + std::to_string(frames) + ","), std::string::npos);
        }
    }
    frontend::SoakOptions tooShort;
    tooShort.frames = 2'000;
    std::ostringstream out;
    EXPECT_EQ(frontend::runSoak(tooShort, out).error,
              "too few frames to judge growth: 2000 frames, of which the first 3000 warm up");
}

TEST(Soak, ALeakIsCaughtAndNamed) {
    struct Case {
        const char* figure;
        std::function<void(frontend::Simulator&)> leak;
    };
    const Case cases[] = {
        {"objects",
         [](frontend::Simulator& sim) {
             if (sim.scene().frameCount() % 5 == 0) sim.scene().createObject("leak");
         }},
        {"named_calls",
         [](frontend::Simulator& sim) {
             if (sim.scene().frameCount() % 50 == 0)
                 sim.scene().schedule(
                     nullptr, nullptr, [] {}, 1e6f, 0.f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        frontend::SoakOptions o;
        o.frames = 30'000;
        o.afterFrame = c.leak;
        std::ostringstream out;
        frontend::SoakReport r = frontend::runSoak(o, out);
        EXPECT_EQ(r.error.rfind(std::string(c.figure) + " grew to ", 0), 0u) << r.error;
    }
}

}  // namespace
