// The options of `farmhop play`, read without opening anything: the window itself is in
// WindowApp.cpp, which goes into the window module.
#include "frontend/WindowApp.h"

#include "frontend/SoundSettings.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <string_view>

namespace frontend {

namespace {

// Splits at the first 'x' and needs both halves to be whole numbers, so "540x960" gives 540 and
// 960, while "540x960x2" fails because "960x2" has characters left over. The separator is a
// lowercase x. On failure w may already hold a new value, so use the pair only after true.
bool parseSize(const std::string& v, int& w, int& h) {
    auto x = v.find('x');
    if (x == std::string::npos) return false;
    auto num = [](std::string_view s, int& out) {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // from_chars stops quietly at the first character it can't use, so the end pointer must be
        // checked as well as the error code: "540px" parses 540 but leaves "px". Blanks and a
        // leading plus sign are refused too.
        return ec == std::errc() && p == s.data() + s.size() && out >= 64 && out <= 16384;
    };
    return num(std::string_view(v).substr(0, x), w) && num(std::string_view(v).substr(x + 1), h);
}

// Same strict reading as parseSize: the whole text must be one integer in 1..1000, so "60" passes,
// while "60.5", "0" and an empty string fail.
bool parseFps(const std::string& v, int& out) {
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && p == v.data() + v.size() && out >= 1 && out <= 1000;
}

}  // namespace

// One string literal with static lifetime, so the caller must not free it. The adjacent pieces are
// joined by the compiler, which means each printed line needs its own \n.
const char* windowUsage() {
    return "usage: farmhop play [OPTIONS]   (the game in a window, with the desktop host)\n"
           "  --standalone                      play without a host (the built-in emulator answers)\n"
           "  --country CODE                    the country the host announces (jp or JP: Japanese)\n"
           "  --seed N                          seed of the run's random source (a fresh one each launch,\n"
           "                                    printed at start)\n"
           "  --size WxH                        window size (as left last time, or a portrait window that\n"
           "                                    fits the display; a larger one is fitted to it)\n"
           "  --fullscreen                      fill the primary display\n"
           "  --bot                             the autopilot plays in the window (attract mode)\n"
           "  --script FILE                     a simulator script drives the window (- : standard input)\n"
           "  --screenshot OUT.png              with --script: write the last drawn frame, then exit\n"
           "  --settings PATH                   settings file (lives and coins are kept in the default one)\n"
           "  --dump-on-exit                    print the game's state as a dump line when the window "
           "closes\n"
           "  --dump-on-pause                   the same when the window pauses (focus lost, minimised)\n"
           "                                    and when it resumes (each with a line of the window's\n"
           "                                    frames: how many ran, how many were drawn)\n"
           "  --record FILE                     write the session as a script that farmhop sim FILE\n"
           "                                    replays to the same state: the settings it started from,\n"
           "                                    the window size, frame times, clicks, drags, keys, clock\n"
           "  --volume V                        sound volume from 0 to 1 (kept in the settings)\n"
           "  --max-fps N                       draw at most N frames a second (the display's rate)\n"
           "  --events                          print the game's whole event stream (JSON lines), not\n"
           "                                    only a line per run and any problem\n"
           "  --help                            this text\n"
           "Keys: arrows or WASD hop, Space or Enter taps, P pauses the run, N mutes the sound, F shows\n"
           "the frame rate, F11 toggles full screen, M clears the stored chain (with F on), Esc quits.\n"
           "Mouse: click the buttons, drag to hop, click to tap. A gamepad: the d-pad or the left stick\n"
           "hops, A taps, Start pauses.\n"
           "Any option of `farmhop sim` is taken too. Without a display, play runs the autopilot headless.\n";
}

// Works in two passes: the loop takes the window's own options and collects everything else in
// rest, then parseSimOptions reads rest into out.sim. The rules that combine options come last,
// when both halves are known. Returns an empty string on success and otherwise the message to
// show; out may be partly filled by then.
std::string parseWindowOptions(const std::vector<std::string>& args, WindowOptions& out) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the argument after the current option and moves i onto it, so the loop does not
        // read it again as an option. It returns false at the end of the list. The next argument
        // is taken whatever it looks like, even if it begins with dashes.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--standalone") {
            // Rewritten as the simulator's own option pair, so parseSimOptions handles it in the
            // same place as an explicit --host.
            rest.insert(rest.end(), {"--host", "standalone"});
        } else if (a == "--size") {
            if (!value(v) || !parseSize(v, out.width, out.height))
                return "--size needs WIDTHxHEIGHT, each from 64 to 16384, like 540x960";
        } else if (a == "--fullscreen") {
            out.fullscreen = true;
        } else if (a == "--script") {
            if (!value(out.sim.script) || out.sim.script.empty())
                return "--script needs a file (or - for standard input)";
            out.scripted = true;
        } else if (a == "--screenshot") {
            if (!value(out.screenshot) || out.screenshot.empty()) return "--screenshot needs a PNG file path";
        } else if (a == "--dump-on-exit") {
            out.dumpOnExit = true;
        } else if (a == "--dump-on-pause") {
            out.dumpOnPause = true;
        } else if (a == "--max-fps") {
            if (!value(v) || !parseFps(v, out.maxFps)) return "--max-fps needs a whole number from 1 to 1000";
        } else if (a == "--events") {
            out.events = true;
        } else if (a == "--volume") {
            float volume = 0.f;
            if (!value(v)) return "--volume needs a number from 0 (silent) to 1 (full)";
            // Parsed into a local first, so out.volume changes only when the text was valid.
            if (std::string err = parseVolume(v, volume); !err.empty()) return err;
            out.volume = volume;
        } else {
            // Not a window option: kept in its original order, together with any value that
            // follows it, for parseSimOptions to accept or refuse.
            rest.push_back(a);
        }
    }
    // Looked up in the raw arguments because the parsed numbers alone cannot tell a default from
    // the same value typed by the user. The run count and seed chosen further down depend on that
    // difference.
    out.runsGiven = std::find(rest.begin(), rest.end(), "--runs") != rest.end();
    out.seedGiven = std::find(rest.begin(), rest.end(), "--seed") != rest.end();
    // Saved before parseSimOptions runs, since that call fills the same out.sim and may set script
    // itself; the --script value is put back afterwards.
    std::string script = out.sim.script;
    if (std::string err = parseSimOptions(rest, out.sim); !err.empty()) return err;
    if (!out.sim.wav.empty())
        return "--wav renders a simulator run's sound offline: farmhop sim --wav FILE SCRIPT (the window "
               "plays its "
               "sound)";
    if (out.scripted)
        out.sim.script = script;
    else if (out.sim.script != "-")
        return "play takes a script only as --script FILE, not '" + out.sim.script + "'";
    if (!out.screenshot.empty() && !out.scripted)
        return "--screenshot needs --script (the frame the script ends on)";
    if (out.scripted && out.sim.bot)
        return "--script and --bot do not go together: one of them drives the game";
    // The autopilot in a window is an attract mode: it plays on until the window closes.
    if (out.sim.bot && !out.runsGiven) out.sim.runs = 1000000;
    // Each launch a new farm (the seed is printed, so a run can be played again); a script keeps
    // its repeatable default.
    if (!out.scripted && !out.seedGiven) out.sim.seed = std::random_device{}() % 2000000000u + 1u;
    // Only a person playing gets the default settings file. Scripted and autopilot sessions leave
    // the path empty unless --settings names one, so they do not pick up the player's saved lives
    // and coins. defaultSettings records that the path was chosen here and not by the user.
    if (!out.scripted && !out.sim.bot && out.sim.settingsPath.empty()) {
        out.sim.settingsPath = platform::SettingsStore::defaultPath().string();
        out.defaultSettings = true;
    }
    return {};
}

}  // namespace frontend
