// The engine's log: plain text lines, no levels. A game's lines go to that game's own sink when it
// has one (Context::log, Context::setLogSink: the simulator's JSON output), else to the process's
// sink, which front ends point at stderr and tests capture with LogCapture. Lines of no game (start-
// up, a front end before its game) go to the process's sink.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using LogSink = std::function<void(std::string_view line)>;

// Writes one line to the process's sink (stderr when none is set). Any thread may call it.
void log(std::string_view line);
// Writes one line to `gameSink` when it is set (a game's own sink), else to the process's sink.
void log(const LogSink& gameSink, std::string_view line);
// Hands the line to `say` when there is one (a front end whose log is not shown), else to log().
void logTo(const std::function<void(const std::string&)>& say, const std::string& line);

// Replaces the process's sink; returns the previous one. An empty sink restores stderr.
LogSink setLogSink(LogSink sink);

// Collects every line written while it lives, then puts the previous sink back.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;  // any line containing text
    size_t count(std::string_view line) const;   // lines equal to line
    void clear() { lines_.clear(); }

  private:
    std::vector<std::string> lines_;
    LogSink previous_;
};

}  // namespace platform
