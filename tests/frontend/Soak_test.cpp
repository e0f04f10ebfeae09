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
    EXPECT_GE(r.samples.size(), static_cast<size_t>(o.frames / o.sampleEvery));
    EXPECT_GT(r.warm.objects, 0);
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
