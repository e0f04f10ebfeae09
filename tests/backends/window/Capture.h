// For the window tests: run a shell command and keep what it printed, as the tests drive the
// game binary and xdotool from outside.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace windowtest {

// Runs a command, returns its standard output and sets *status (-1 when it did not exit).
inline std::string capture(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Presses Esc in the game's window and waits, at most 20 s, for the game process to end; kills it
// if it does not. The game may close its window between the key going down and coming up, and
// xdotool then fails to send the release: what counts is that the game has gone. Returns "" or
// what went wrong.
inline std::string escapeAndWait(const std::string& window, pid_t pid) {
    const std::string cmd = "xdotool key --window " + window + " Escape";
    const int rc = std::system(cmd.c_str());
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return cmd + " (status " + std::to_string(rc) + ") did not close the game within 20 s";
}

}  // namespace windowtest
