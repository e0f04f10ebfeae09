// The host reaches the shipped game only through the receiver's fifteen messages: every other
// operation of every component on the receiver's object, looked up in the registry so that an
// operation added later is covered too, is refused and changes nothing.
#include "platform/core/Registry.h"
#include "platform/host/HostBridge.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

const std::set<std::string> kMessages = {
    "setEntries",       "updateEntryUI",      "setCountry", "setDoubleReward", "clearDoubleReward",
    "setRewardedVideo", "clearRewardedVideo", "setMaxHp",   "setRefillPeriod", "hpNumSync",
    "hpTimeSync",       "gamePause",          "gameResume", "lifeRecover",     "onRewardedVideoCompleted"};

TEST(HostContract, OnlyTheReceiversMessagesReachTheGame) {
    frontend::SimOptions options = testing_support::shippedOptions(1, frontend::HostMode::Script);
    options.quiet = false;  // the refusal is a log line
    // A twin of the same seed that hears nothing: the refused messages must leave the game
    // exactly where the twin is.
    testing_support::ShippedGame game(options), twinGame(options);
    ASSERT_TRUE(game.started) << game.error;
    ASSERT_TRUE(twinGame.started) << twinGame.error;
    frontend::Simulator &sim = game.sim, &twin = twinGame.sim;
    std::ostringstream& out = game.out;
    for (const char* line : {"host setMaxHp 5", "host hpNumSync 1", "host hpTimeSync 600", "frames 2"}) {
        ASSERT_TRUE(sim.runLine(line, 1));
        ASSERT_TRUE(twin.runLine(line, 1));
    }

    auto& bridge = sim.scene().service<platform::HostBridge>();
    platform::Object* receiver = sim.scene().findByName(bridge.messageTarget());
    ASSERT_NE(receiver, nullptr);

    struct Op {
        std::string kind, name;
    };
    std::vector<Op> refused;
    std::set<std::string> offered;
    for (const auto& c : receiver->components())
        for (const platform::OperationInfo* op : c->kind().allOperations()) {
            const bool message = c->kind().name() == "OrvoFunctionCaller" && kMessages.count(op->name) > 0;
            EXPECT_EQ(op->hostMessage, message) << c->kind().name() << "." << op->name;
            if (op->hostMessage) offered.insert(op->name);
            if (!message && !kMessages.count(op->name)) refused.push_back({c->kind().name(), op->name});
        }
    EXPECT_EQ(offered, kMessages);
    // The dangerous ones must be among what the object offers, or the table tests too little.
    for (const char* name : {"GiveBigCoin", "refillOneHp", "useOneLife", "ClaimReward", "ShowRewardCover"})
        EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [&](const Op& o) { return o.name == name; }))
            << name;

    for (const Op& op : refused) {
        SCOPED_TRACE(op.kind + "." + op.name);
        for (const char* arg : {"", "45"}) {
            out.str("");
            ASSERT_TRUE(sim.runLine("host " + op.name + " " + arg, 1));
            sim.runFrames(1);
            twin.runFrames(1);
            std::vector<nlohmann::json> lines;
            std::istringstream in(out.str());
            for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front().value("log", ""),
                      "host message \"" + op.name + "\" to \"" + receiver->name() +
                          "\": no component there has that operation; dropped");
            for (const auto& l : lines) {
                EXPECT_FALSE(l.contains("message")) << l.dump();
                EXPECT_FALSE(l.contains("host_call")) << l.dump();
            }
        }
    }
    EXPECT_EQ(sim.dumpState().dump(), twin.dumpState().dump());
}

}  // namespace
