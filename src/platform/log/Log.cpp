#include "platform/log/Log.h"

#include "platform/core/Context.h"

#include <cstdio>

namespace platform {
namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void log(std::string_view line) {
    if (const Context* game = Context::current(); game && game->logSink()) {
        game->logSink()(line);
        return;
    }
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
    if (auto& s = sink()) {
        s(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void logTo(const std::function<void(const std::string&)>& say, const std::string& line) {
    if (say)
        say(line);
    else
        log(line);
}

LogSink setLogSink(LogSink s) {
    LogSink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}

LogCapture::LogCapture() {
    previous_ = setLogSink([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() {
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
