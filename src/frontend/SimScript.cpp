// The simulator's script language: one command per line, looked up in a table that gives each
// command its synopsis and its handler. A handler checks its words and acts; what it returns
// decides whether the script goes on.
//
// One rule for errors: a line the simulator cannot carry out is a script error, printed as an
// `error` line with its number, and nothing after it runs (exit status 2). The one exception is a
// `press` of a button that is there but inactive or not interactable: that is the game's state at
// that moment, not a fault of the script, so it is reported and the script goes on.
#include "frontend/Recorder.h"
#include "frontend/Simulator.h"
#include "platform/math/Decimal.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <istream>
#include <sstream>

namespace frontend {

using platform::Vec2;

namespace {

// Touches and strokes far off any screen are refused: the input works in float pixels.
constexpr double kMaxCoordinate = 1e7;
// These limits also keep the later casts from long long to int lossless.
constexpr long long kMaxStrokeFrames = 100000;
constexpr long long kMaxFingerId = 1000000;
constexpr long long kMaxScreenSide = 100000;

// The casts to unsigned char are needed because std::isspace is undefined for negative values,
// which bytes from 0x80 up have where char is signed.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// The text after the first `skip` words and the one blank that follows them.
std::string restAfterWords(std::string_view text, size_t skip) {
    // With "host show  a b " and skip 2, the scan ends after "show", one blank is dropped and the
    // trailing one is trimmed, which leaves " a b". Blanks inside the rest survive, which
    // splitting into words and joining again would lose.
    size_t i = 0;
    for (size_t w = 0; w < skip; ++w) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    }
    // When the line ends with the last skipped word there is no blank to pass, and the rest is
    // empty.
    if (i < text.size()) ++i;
    std::string rest(text.substr(std::min(i, text.size())));
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    return rest;
}

bool toDouble(const std::string& s, double& out) {
    return platform::parseDecimal(s, out) && std::isfinite(out);
}

// The whole word must be an integer: "3.0" stops at the dot and fails, as do a leading plus sign
// and a value too large for long long.
bool toInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// What a handler tells the runner.
struct Outcome {
    // Done prints nothing and goes on, Report prints an error line and goes on, Stop prints one
    // and ends the script. runLine puts this into effect.
    enum Kind { Done, Stop, Report } kind = Done;
    std::string text;
};
Outcome done() {
    return {};
}
Outcome stop(std::string text) {
    return {Outcome::Stop, std::move(text)};
}

// One line being run: its words and its text without the comment.
struct Line {
    // The members are references to runLine's locals, so a Line must not be kept beyond the
    // handler's call.
    Simulator& sim;
    const std::vector<std::string>& w;
    const std::string& text;

    // The command's own word is not counted. w must not be empty or the unsigned subtraction would
    // wrap; runLine returns before building a Line for a blank line.
    size_t args() const { return w.size() - 1; }
    // Reads words i and i + 1 without a bounds check, so callers test args() first in the same
    // condition. `out` is written only on success, after both numbers have passed.
    bool point(size_t i, Vec2& out) const {
        double x = 0, y = 0;
        if (!toDouble(w[i], x) || !toDouble(w[i + 1], y) || std::abs(x) > kMaxCoordinate ||
            std::abs(y) > kMaxCoordinate)
            return false;
        out = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }
};

// One row of kCommands. The texts serve both the error of a bad line and the usage, so they should
// say exactly what the handler checks.
struct Command {
    std::string_view name;
    std::string_view synopsis;  // how the command is written
    std::string_view needs;     // what its arguments must be, for the error of a bad line
    Outcome (*run)(const Line&);
};

// The error of a line whose words do not fit its command.
Outcome badArgs(const Command& c) {
    return stop(std::string(c.name) + " needs " + std::string(c.needs) + " (" + std::string(c.synopsis) +
                ")");
}

// The frames a command asks for, checked against the per-command limit and the run's budget.
Outcome runCounted(Simulator& sim, std::string_view name, double frames, const std::function<void()>& run) {
    // Both limits are tested before anything runs, so a refused command plays no frames at all,
    // not a part of them.
    if (frames > static_cast<double>(Simulator::kMaxFramesPerCommand))
        return stop(std::string(name) + ": " + fmt::format("{:.3g}", frames) +
                    " frames at this frame time; one command runs at most " +
                    std::to_string(Simulator::kMaxFramesPerCommand));
    // A negative budget means that there is no limit.
    if (sim.frameBudget() >= 0) {
        if (frames > static_cast<double>(sim.frameBudget()))
            return stop(std::string(name) + ": the script's frame budget is spent (" +
                        std::to_string(sim.frameBudget()) + " frames left)");
        // Charged before the run, with a part of a frame counted as a whole one: 2.5 frames take 3
        // from the budget. As the budget is a whole number, passing the test above means the
        // rounded count fits too, so it cannot drop below zero and be mistaken for no limit.
        sim.setFrameBudget(sim.frameBudget() - static_cast<int64_t>(std::ceil(frames)));
    }
    run();
    return done();
}

// Declared ahead because the handlers look up their own row for error texts, while the table
// further down needs the handlers.
const Command* findCommand(std::string_view name);

Outcome cmdFrames(const Line& l) {
    long long n = 0;
    if (l.args() != 1 || !toInt(l.w[1], n) || n < 0) return badArgs(*findCommand("frames"));
    return runCounted(l.sim, "frames", static_cast<double>(n), [&] { l.sim.runFrames(n); });
}

Outcome cmdWait(const Line& l) {
    double s = 0;
    if (l.args() != 1 || !toDouble(l.w[1], s) || s < 0) return badArgs(*findCommand("wait"));
    // This may be a fraction: 1 s at frames of 0.4 s is about 2.5. A tiny frame time makes it
    // huge, so it stays a double and is compared with the limits before any cast to an integer.
    double frames = s / static_cast<double>(l.sim.frameTime());
    return runCounted(l.sim, "wait", frames, [&] { l.sim.wait(s); });
}

Outcome cmdDt(const Line& l) {
    double s = 0;
    if (l.args() != 1 || !toDouble(l.w[1], s) || !frameTimeInRange(s)) return badArgs(*findCommand("dt"));
    l.sim.setFrameTime(static_cast<float>(s));
    return done();
}

Outcome cmdClock(const Line& l) {
    double s = 0;
    // The plus sign is required and a negative number after it is refused, so the clock can only
    // be moved forward. A bare "+" fails on the length test.
    if (l.args() != 1 || l.w[1].size() < 2 || l.w[1][0] != '+' || !toDouble(l.w[1].substr(1), s) || s < 0 ||
        s > 1e10)
        return badArgs(*findCommand("clock"));
    l.sim.advanceClock(s);
    return done();
}

Outcome cmdStroke(const Line& l) {
    Vec2 a, b;
    long long n = 3;
    // The order matters: the word count is settled before point() reads up to word 4. Without a
    // fifth argument n stays 3.
    if ((l.args() != 4 && l.args() != 5) || !l.point(1, a) || !l.point(3, b) ||
        (l.args() == 5 && (!toInt(l.w[5], n) || n < 1 || n > kMaxStrokeFrames)))
        return badArgs(*findCommand("stroke"));
    // A stroke of n is charged as n + 1 frames, so the default costs 4.
    return runCounted(l.sim, "stroke", static_cast<double>(n + 1),
                      [&] { l.sim.stroke(a, b, static_cast<int>(n)); });
}

Outcome cmdSwipe(const Line& l) {
    if (l.args() != 1 || (l.w[1] != "up" && l.w[1] != "down" && l.w[1] != "left" && l.w[1] != "right"))
        return badArgs(*findCommand("swipe"));
    return runCounted(l.sim, "swipe", 4, [&] { l.sim.swipe(l.w[1]); });
}

// The centre is put in first and replaced only if a point is given. The name must be one of the
// table's, since findCommand's result is followed without a null check.
Outcome tapOrCancel(const Line& l, std::string_view name) {
    Vec2 at = l.sim.screenCentre();
    if (l.args() != 0 && (l.args() != 2 || !l.point(1, at))) return badArgs(*findCommand(name));
    if (name == "tap") return runCounted(l.sim, name, 4, [&] { l.sim.tap(at); });
    return runCounted(l.sim, name, 3, [&] { l.sim.cancel(at); });
}
Outcome cmdTap(const Line& l) {
    return tapOrCancel(l, "tap");
}
Outcome cmdCancel(const Line& l) {
    return tapOrCancel(l, "cancel");
}

Outcome cmdKey(const Line& l) {
    if (l.args() < 1) return badArgs(*findCommand("key"));
    // The keys all go to the simulator in one call, charged as one frame however many are named.
    return runCounted(l.sim, "key", 1, [&] { l.sim.keys({l.w.begin() + 1, l.w.end()}); });
}

Outcome cmdTouch(const Line& l) {
    static constexpr std::array phases = {platform::TouchPhase::Began, platform::TouchPhase::Moved,
                                          platform::TouchPhase::Stationary, platform::TouchPhase::Ended,
                                          platform::TouchPhase::Cancelled};
    // Stays null for an unknown phase name. The array is static, so the pointer into it remains
    // valid after the loop.
    const platform::TouchPhase* phase = nullptr;
    if (l.args() >= 1)
        for (const auto& p : phases)
            if (l.w[1] == platform::touchPhaseName(p)) phase = &p;
    Vec2 at;
    long long id = 0;
    if (!phase || (l.args() != 3 && l.args() != 4) || !l.point(2, at) ||
        (l.args() == 4 && (!toInt(l.w[4], id) || id < 0 || id > kMaxFingerId)))
        return badArgs(*findCommand("touch"));
    // A touch does not go through runCounted and so takes nothing from the frame budget.
    // Well-formed words can still be refused by the simulator, and that also stops the script.
    if (std::string err = l.sim.touch(*phase, at, static_cast<int>(id)); !err.empty())
        return stop("touch " + l.w[1] + ": " + err);
    return done();
}

Outcome cmdHost(const Line& l) {
    if (l.args() < 1) return badArgs(*findCommand("host"));
    // The argument comes from the line's text and not from its words, so that blanks inside it
    // reach the host unchanged.
    l.sim.hostMessage(l.w[1], restAfterWords(l.text, 2));
    return done();
}

Outcome cmdPress(const Line& l) {
    if (l.args() != 1) return badArgs(*findCommand("press"));
    auto r = l.sim.pressResult(l.w[1]);
    if (r == platform::PressResult::Pressed) return done();
    std::string text = "cannot press '" + l.w[1] + "': " + std::string(platform::pressResultText(r));
    // A name that matches nothing is the script's mistake and stops it; the other failures are
    // only reported.
    if (r == platform::PressResult::NotFound) return stop(text);
    return {Outcome::Report, text};
}

Outcome cmdCall(const Line& l) {
    if (l.args() < 3) return badArgs(*findCommand("call"));
    std::string arg = restAfterWords(l.text, 4);
    // The null pointer separates a call without an argument from one with it. Words from the
    // fourth on form one argument, so "call P K Op a b" passes "a b".
    std::string err = l.sim.call(l.w[1], l.w[2], l.w[3], l.args() > 3 ? &arg : nullptr);
    if (!err.empty()) return stop(err);
    return done();
}

Outcome cmdScreen(const Line& l) {
    long long w = 0, h = 0;
    // A wrong number of arguments is turned into npos, so that one test below covers it together
    // with a missing x.
    auto x = l.args() == 1 ? l.w[1].find('x') : std::string::npos;
    if (x == std::string::npos || !toInt(l.w[1].substr(0, x), w) || !toInt(l.w[1].substr(x + 1), h) ||
        w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide)
        return badArgs(*findCommand("screen"));
    l.sim.setScreenSize(static_cast<int>(w), static_cast<int>(h));
    return done();
}

Outcome cmdDump(const Line& l) {
    if (l.args() != 0) return badArgs(*findCommand("dump"));
    l.sim.printDump();
    return done();
}

Outcome cmdLayout(const Line& l) {
    if (l.args() != 0) return badArgs(*findCommand("layout"));
    l.sim.printLayout();
    return done();
}

// clang-format off
constexpr std::array kCommands = {
    Command{"frames", "frames N", "a whole number of frames", cmdFrames},
    Command{"wait", "wait S", "a number of seconds", cmdWait},
    Command{"dt", "dt S", "a frame time in seconds from 0.0001 to 3600", cmdDt},
    Command{"clock", "clock +S", "+SECONDS, at most +10000000000", cmdClock},
    Command{"stroke", "stroke X1 Y1 X2 Y2 [N]", "two points and at most 100000 frames (N at least 1)", cmdStroke},
    Command{"swipe", "swipe up|down|left|right", "up, down, left or right", cmdSwipe},
    Command{"tap", "tap [X Y]", "nothing or X Y", cmdTap},
    Command{"cancel", "cancel [X Y]", "nothing or X Y", cmdCancel},
    Command{"key", "key NAME...", "one key name or more", cmdKey},
    Command{"touch", "touch began|moved|stationary|ended|cancelled X Y [ID]", "a phase, X Y and a finger id from 0 to 1000000", cmdTouch},
    Command{"host", "host MESSAGE [ARG...]", "a message name", cmdHost},
    Command{"press", "press NAME", "one object name", cmdPress},
    Command{"call", "call PATH KIND OPERATION [ARG]", "PATH KIND OPERATION [ARG]", cmdCall},
    Command{"screen", "screen WxH", "WIDTHxHEIGHT in pixels, each from 1 to 100000", cmdScreen},
    Command{"dump", "dump", "no arguments", cmdDump},
    Command{"layout", "layout", "no arguments", cmdLayout},
};
// clang-format on

const Command* findCommand(std::string_view name) {
    // Names are compared exactly, including case.
    for (const Command& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace

const char* Simulator::scriptUsage() {
    // Built on the first call and static, so the returned pointer stays valid for later callers.
    // New rows of kCommands show up in the text without a change here.
    static const std::string text = [] {
        std::string t = "script commands (one per line; text after # is ignored):\n";
        for (const Command& c : kCommands) t += "  " + std::string(c.synopsis) + "\n";
        t += "A line that cannot be carried out prints an error line with its number and stops the script\n"
             "(exit status 2); only a press of a button that is inactive or not interactable reports and "
             "goes on.\n"
             "A first line '#!sim OPTIONS...' adds options (the command line's win).\n";
        return t;
    }();
    return text.c_str();
}

bool Simulator::runLine(const std::string& rawLine, int lineNo) {
    // Cuts at the first '#', wherever it is, so no argument can contain one. Without a '#', npos
    // keeps the whole line. A "#!sim" first line becomes blank here and is skipped like any
    // comment.
    std::string text = rawLine.substr(0, rawLine.find('#'));
    auto words = splitWords(text);
    if (words.empty()) return true;
    const Command* c = findCommand(words[0]);
    if (!c) {
        printError(lineNo, "unknown command '" + words[0] + "'");
        return false;
    }
    Outcome r = c->run(Line{*this, words, text});
    if (r.kind != Outcome::Done) printError(lineNo, r.text);
    return r.kind != Outcome::Stop;
}

// linesBefore is the number of lines the caller has already taken from the stream, so that error
// lines carry the numbers of the whole script. The result is the exit status: 2 once a line stops
// the script, 0 at its end, even if some lines were only reported.
int Simulator::runScript(std::istream& in, int linesBefore) {
    std::string line;
    int lineNo = linesBefore;
    while (std::getline(in, line)) {
        ++lineNo;
        // Drops the carriage return that getline leaves on lines ending in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!runLine(line, lineNo)) return 2;
    }
    return 0;
}

int Simulator::runScriptText(std::string_view text) {
    // The stream gets its own copy, as a string_view need not end in a null and cannot be read as
    // a stream directly.
    std::istringstream in{std::string(text)};
    return runScript(in);
}

}  // namespace frontend
