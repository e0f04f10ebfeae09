// The fork server: the fuzzer writes an input into memory it shares with the server and asks on a
// pipe; the server forks a child of its ready state, which runs the input, copies its coverage
// counters into the shared memory and says so on a pipe of its own; the server answers the fuzzer
// as soon as the child has said it (or has died), and reaps the child later.
#include "fuzz/ForkServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

// The inline 8-bit coverage counters of every instrumented object, gathered by the linker into
// one section (clang's -fsanitize=fuzzer-no-link). Weak: a build without them sees null.
extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

namespace fuzz {

namespace {

size_t counterBytes() {
    if (!__start___sancov_cntrs || !__stop___sancov_cntrs) return 0;
    return static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
}

// What the server says about one input.
struct Answer {
    int32_t kind;    // ChildOutcome::Kind
    int32_t status;  // the child's wait status when it failed
};

// Memory shared by the fuzzer, the server and every child: the input, then the counters the
// child hands back.
struct Shared {
    uint64_t size = 0;
    uint8_t* input = nullptr;
    uint8_t* counters = nullptr;
};

struct Server {
    pid_t pid = -1;
    int ask = -1;     // fuzzer -> server: one byte per input
    int answer = -1;  // server -> fuzzer: an Answer per input
    Shared shared;
    uint64_t* sizeSlot = nullptr;
};

constexpr int kMaxServers = 4;
Server servers[kMaxServers];
int serverCount = 0;

bool readFully(int fd, void* into, size_t n) {
    auto* p = static_cast<char*>(into);
    while (n > 0) {
        ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool writeFully(int fd, const void* from, size_t n) {
    const auto* p = static_cast<const char*>(from);
    while (n > 0) {
        ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Children that have run their input and are only ending now. Tearing a process's memory down
// costs about as much as the fork that made it; the server answers first and reaps them while the
// next input runs, letting no more than a couple end at once.
void reapEnded(std::vector<pid_t>& ending, size_t keepAtMost) {
    std::erase_if(ending, [](pid_t p) {
        int status = 0;
        return waitpid(p, &status, WNOHANG) != 0;
    });
    while (ending.size() > keepAtMost) {
        reap(ending.front());
        ending.erase(ending.begin());
    }
}

[[noreturn]] void serve(int ask, int answer, const uint64_t* sizeSlot, const Shared& shared,
                        const std::function<void()>& ready,
                        const std::function<void(const uint8_t*, size_t)>& run) {
    // Ends with the fuzzer, however the fuzzer ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    ready();
    const size_t n = counterBytes();
    std::vector<pid_t> ending;
    char byte = 0;
    while (readFully(ask, &byte, 1)) {
        reapEnded(ending, 2);
        int done[2];
        if (pipe(done) != 0) _exit(3);
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        if (child < 0) {
            Answer a{ChildOutcome::Failed, -1};
            writeFully(answer, &a, sizeof a);
            close(done[0]);
            close(done[1]);
            continue;
        }
        if (child == 0) {
            close(done[0]);
            close(ask);
            close(answer);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The server's start-up is not this input's coverage.
            if (n) std::memset(__start___sancov_cntrs, 0, n);
            // An exception escaping the input ends the child as it would end the fuzzer.
            [&]() noexcept { run(shared.input, *sizeSlot); }();
            if (n) std::memcpy(shared.counters, __start___sancov_cntrs, n);
            const char said = 1;
            writeFully(done[1], &said, 1);
            _exit(0);
        }
        // Only the child holds the write end now: it closes when the child ends, however it ends.
        close(done[1]);
        char said = 0;
        const bool ranToEnd = readFully(done[0], &said, 1);
        close(done[0]);
        Answer a{ChildOutcome::Clean, 0};
        if (ranToEnd) {
            ending.push_back(child);
        } else {
            a = {ChildOutcome::Failed, reap(child)};
        }
        if (!writeFully(answer, &a, sizeof a)) break;
    }
    _exit(0);
}

std::string describe(int status) {
    char text[112];
    if (status == -1)
        std::snprintf(text, sizeof text, "could not be forked");
    else if (WIFSIGNALED(status))
        std::snprintf(text, sizeof text, "was killed by signal %d (%s)", WTERMSIG(status),
                      strsignal(WTERMSIG(status)));
    else if (WEXITSTATUS(status) == 0)
        std::snprintf(text, sizeof text, "ended before the input had run to its end");
    else
        std::snprintf(text, sizeof text, "exited with status %d", WEXITSTATUS(status));
    return text;
}

// Waits for the server's answer; false when `timeoutSeconds` pass first. A signal to this process
// (the fuzzer's own timeout alarm) does not cut the wait short.
bool awaitAnswer(int fd, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0 || (r < 0 && errno != EINTR)) return true;
    }
}

}  // namespace

int startForkServer(std::function<void()> ready, std::function<void(const uint8_t*, size_t)> run,
                    std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return -1;
    };
    // Without coverage counters (a build that is not the fuzzer's) the inputs still run.
    const size_t n = counterBytes();
    if (serverCount == kMaxServers) {
        if (error) *error = "too many fork servers";
        return -1;
    }
    constexpr size_t kHeader = 64;
    void* mem = mmap(nullptr, kHeader + kForkServerMaxInput + n, PROT_READ | PROT_WRITE,
                     MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return fail("no shared memory");
    auto* base = static_cast<uint8_t*>(mem);
    Shared shared{0, base + kHeader, base + kHeader + kForkServerMaxInput};
    auto* sizeSlot = reinterpret_cast<uint64_t*>(base);
    int ask[2], answer[2];
    if (pipe(ask) != 0) return fail("no pipe");
    if (pipe(answer) != 0) return fail("no pipe");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return fail("fork failed");
    if (pid == 0) {
        close(ask[1]);
        close(answer[0]);
        // The pipes of servers started before are the fuzzer's alone: with a copy here, a server
        // would never see its fuzzer's end close.
        for (int i = 0; i < serverCount; ++i) {
            close(servers[i].ask);
            close(servers[i].answer);
        }
        serve(ask[0], answer[1], sizeSlot, shared, ready, run);
    }
    close(ask[0]);
    close(answer[1]);
    servers[serverCount] = Server{pid, ask[1], answer[0], shared, sizeSlot};
    // A server gone (it cannot be, short of a kill) shows as a failed write, not as SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    return serverCount++;
}

ChildOutcome runInForkServer(int which, const uint8_t* data, size_t size, int timeoutSeconds) {
    if (which < 0 || which >= serverCount) return {ChildOutcome::Failed, "no such fork server"};
    Server& server = servers[which];
    if (size > kForkServerMaxInput) return {ChildOutcome::Failed, "input larger than the fork server takes"};
    std::memcpy(server.shared.input, data, size);
    *server.sizeSlot = size;
    const char byte = 1;
    if (!writeFully(server.ask, &byte, 1)) return {ChildOutcome::Failed, "the fork server has gone"};
    if (!awaitAnswer(server.answer, timeoutSeconds))
        return {ChildOutcome::Hung, "ran for more than " + std::to_string(timeoutSeconds) + " s"};
    Answer a{};
    if (!readFully(server.answer, &a, sizeof a)) return {ChildOutcome::Failed, "the fork server has gone"};
    if (a.kind != ChildOutcome::Clean) return {ChildOutcome::Failed, describe(a.status)};
    if (const size_t n = counterBytes()) std::memcpy(__start___sancov_cntrs, server.shared.counters, n);
    return {};
}

}  // namespace fuzz
