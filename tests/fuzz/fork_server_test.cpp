// The fork server the whole-game fuzz targets run in: every input starts from the server's ready
// state, whatever earlier inputs did to theirs, and a child that crashes, exits on its own or
// hangs is told apart from one that ran its input to the end.
#include "fuzz/ForkServer.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// Set by the server's set-up, changed by every input: each child must see the set-up's value.
int readyState = 0;

void runCommand(const uint8_t* data, size_t size) {
    std::string command(reinterpret_cast<const char*>(data), size);
    if (readyState != 1) _exit(7);  // another input's change leaked into this one
    readyState = 2;
    if (command == "abort") std::abort();
    if (command == "exit") _exit(3);
    if (command == "quiet-exit") _exit(0);
    if (command == "hang") pause();
}

int startServer() {
    std::string error;
    int server = fuzz::startForkServer([] { readyState = 1; }, runCommand, &error);
    EXPECT_GE(server, 0) << error;
    return server;
}

fuzz::ChildOutcome run(int server, const std::string& command, int timeoutSeconds = 20) {
    return fuzz::runInForkServer(server, reinterpret_cast<const uint8_t*>(command.data()), command.size(),
                                 timeoutSeconds);
}

TEST(ForkServer, EveryInputStartsFromTheReadyStateAndFailuresAreToldApart) {
    const int server = startServer();
    ASSERT_GE(server, 0);
    EXPECT_EQ(readyState, 0) << "the set-up ran in the server, not here";
    struct Case {
        const char* command;
        fuzz::ChildOutcome::Kind kind;
        const char* what;
    };
    const Case cases[] = {
        {"fine", fuzz::ChildOutcome::Clean, ""},
        {"fine again", fuzz::ChildOutcome::Clean, ""},
        {"abort", fuzz::ChildOutcome::Failed, "signal 6"},
        {"exit", fuzz::ChildOutcome::Failed, "status 3"},
        {"quiet-exit", fuzz::ChildOutcome::Failed, "before the input had run to its end"},
        {"fine after the failures", fuzz::ChildOutcome::Clean, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fuzz::ChildOutcome end = run(server, c.command);
        EXPECT_EQ(end.kind, c.kind) << end.what;
        EXPECT_NE(end.what.find(c.what), std::string::npos) << end.what;
    }
    std::string big(fuzz::kForkServerMaxInput + 1, 'x');
    EXPECT_EQ(run(server, big).kind, fuzz::ChildOutcome::Failed);
}

TEST(ForkServer, AnInputThatRunsTooLongIsAHang) {
    const int server = startServer();
    ASSERT_GE(server, 0);
    fuzz::ChildOutcome end = run(server, "hang", 1);
    EXPECT_EQ(end.kind, fuzz::ChildOutcome::Hung) << end.what;
    EXPECT_NE(end.what.find("1 s"), std::string::npos) << end.what;
}

}  // namespace
