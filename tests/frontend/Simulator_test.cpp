/*
 * Feeds script lines one at a time to a Simulator and checks them in two places: the live scene's
 * components, and the JSON lines written to the output stream. The fixture fills in the options
 * before each test body builds its own Simulator, which must start before any line is run.
 */
#include "frontend/Simulator.h"

#include "platform/clock/Clock.h"
#include "platform/host/HostBridge.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace platform;
using frontend::SimOptions;
using frontend::Simulator;

namespace {

// Two operations of one name, with and without an argument, and a host message receiver.
class SimTestCounter : public Component {
  public:
    static void bind(KindBuilder<SimTestCounter>& k) {
        k.name("SimTestCounter");
        k.op<&SimTestCounter::bump>("bump");
        k.op<&SimTestCounter::bumpBy>("bump");
        k.message<&SimTestCounter::hello>("hello");
    }
    void onCreate() override {
        // Only the object named Receiver claims host messages, so other objects with this
        // component leave the target alone.
        if (object().name() == "Receiver") scene().service<HostBridge>().setMessageTarget("Receiver");
    }
    void bump() { ++count; }
    void bumpBy(int32_t n) { count += n; }
    void hello(std::string s) { heard = s; }
    int count = 0;
    std::string heard;
};

struct SimulatorTest : ::testing::Test {
    void SetUp() override {
        kindOf<SimTestCounter>();
        options.scene = std::string(FARMHOP_TEST_DIR) + "/frontend/data/calls.json";
        options.host = frontend::HostMode::Script;
        // Thirty seconds before the month ends, so a small advance rolls over the day and the
        // month together.
        options.clock = LocalDateTime{2026, 1, 31, 23, 59, 30, 0};
    }
    // Parses everything written so far on each call; a line that is not valid JSON throws and
    // fails the test.
    std::vector<nlohmann::json> lines() const {
        std::vector<nlohmann::json> out;
        std::istringstream in(text.str());
        for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l));
        return out;
    }
    SimOptions options;
    std::ostringstream text;
};

TEST_F(SimulatorTest, CallPicksTheOperationByTheArgumentsPresence) {
    Simulator sim(options, text);
    ASSERT_TRUE(sim.start());
    auto* counter = sim.scene().find("Receiver")->getComponent<SimTestCounter>();
    EXPECT_TRUE(sim.runLine("call Receiver SimTestCounter bump", 1));
    EXPECT_TRUE(sim.runLine("call Receiver SimTestCounter bump 5", 2));
    // 1 from the call without an argument, then 5 from the one with it.
    EXPECT_EQ(counter->count, 6);
    // "*" is the first object in the scene with that kind; paths reach children.
    EXPECT_TRUE(sim.runLine("call * SimTestCounter bump", 3));
    EXPECT_EQ(counter->count, 7);
    EXPECT_TRUE(sim.runLine("call Holder/Inner SimTestCounter bump 2", 4));
    EXPECT_EQ(sim.scene().find("Holder/Inner")->getComponent<SimTestCounter>()->count, 2);
    // A bad argument is a script error on its line and changes nothing.
    EXPECT_FALSE(sim.runLine("call Receiver SimTestCounter bump many", 5));
    EXPECT_EQ(counter->count, 7);
    auto out = lines();
    // The successful calls print nothing, so the error is the only line.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["error"]["line"], 5);
}

TEST_F(SimulatorTest, HostMessagesArriveBeforeTheNextFrameAndTheClockMovesWithGameTime) {
    Simulator sim(options, text);
    ASSERT_TRUE(sim.start());
    EXPECT_TRUE(sim.runLine("host hello  two words ", 1));
    // One space separates the method from its argument; the second belongs to the argument, while
    // the trailing one is dropped.
    EXPECT_EQ(sim.scene().find("Receiver")->getComponent<SimTestCounter>()->heard, " two words");
    auto out = lines();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().dump(), R"({"frame":0,"message":{"arg":" two words","method":"hello"},"t":0.0})");

    EXPECT_TRUE(sim.runLine("wait 1", 2));
    EXPECT_TRUE(sim.runLine("clock +30", 3));
    // 23:59:30 plus 1 s waited plus 30 s skipped.
    EXPECT_EQ(platform::clock(sim.scene()).now().toLocal().toIso(), "2026-02-01T00:00:01");
    // The one-second wait ran 60 frames; the clock jump added none.
    EXPECT_EQ(sim.scene().frameCount(), 60u);
}

}  // namespace
