#include "platform/log/Log.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
// The process's sink is shared by every game and thread: it is replaced and called under one
// lock, so lines from two threads never interleave inside a sink (a LogCapture's list).
std::mutex& sinkMutex() {
    static auto* m = new std::mutex;  // never destroyed: lines may still come at exit
    return *m;
}
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void log(std::string_view line) {
    std::lock_guard lock(sinkMutex());
    if (auto& s = sink()) {
        s(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void log(const LogSink& gameSink, std::string_view line) {
    if (gameSink) {
        gameSink(line);
        return;
    }
    log(line);
}

void logTo(const std::function<void(const std::string&)>& say, const std::string& line) {
    if (say)
        say(line);
    else
        log(line);
}

LogSink setLogSink(LogSink s) {
    std::lock_guard lock(sinkMutex());
    LogSink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}

LogCapture::LogCapture() {
    previous_ = setLogSink([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() {
    // Nested captures must end in reverse order, since each puts back the sink it found, perhaps
    // an outer capture's.
    setLogSink(std::move(previous_));
}

bool LogCapture::contains(std::string_view text) const {
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

size_t LogCapture::count(std::string_view line) const {
    size_t n = 0;
    for (const auto& l : lines_)
        if (l == line) ++n;
    return n;
}

}  // namespace platform
