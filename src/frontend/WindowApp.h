// WindowApp: `farmhop play` in a window. The very game the simulator runs (Simulator owns the
// scene, the host and the frame), drawn after every frame — the world first, then the screens —
// and fed by the window's mouse, touch and keys through the engine's event input. Three ways to
// drive it: a person (real frame times, capped; the real clock; paused while the window is
// minimised or loses focus), the autopilot (--bot, an attract mode) or a simulator script
// (--script, with --screenshot to keep the last frame as a PNG).
#pragma once

#include "frontend/SimOptions.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

class Simulator;

struct WindowOptions {
    SimOptions sim;
    int width = 0;  // window size in screen coordinates; 0: fit a portrait window to the display
    int height = 0;
    bool fullscreen = false;
    bool scripted = false;        // --script FILE: the script in sim.script drives the window
    std::string screenshot;       // --screenshot OUT.png
    bool dumpOnExit = false;      // --dump-on-exit: print the simulator's state line when the window closes
    bool dumpOnPause = false;     // --dump-on-pause: and when it pauses and resumes (a person playing)
    std::optional<float> volume;  // --volume V: master volume 0..1, kept in the settings store
    bool help = false;
    bool defaultSettings = false;  // settings path filled in by the parser (not given)
    bool runsGiven = false;        // --runs was given
    bool seedGiven = false;        // --seed was given (else a person plays a fresh farm each launch)
    int maxFps = 0;                // --max-fps N: frames a second at most; 0: the display's rate
    bool events = false;           // --events: every line of the simulator's stream on the terminal
    // Called once the game's simulator is made, before it starts (a host backend of the caller's,
    // such as the Java host); false stops play, the reason said by the hook.
    std::function<bool(Simulator&, const SimOptions&)> beforeStart;
};

const char* windowUsage();

// Reads the options of `play`: the window's own, and every simulator option after them. Returns
// an error text, empty on success. Without --script, --bot or --settings, play keeps the desktop
// host's lives and coins in the default settings file.
std::string parseWindowOptions(const std::vector<std::string>& args, WindowOptions& out);

// Opens the window and runs until it closes (or the script or autopilot ends). Returns the exit
// status; when the window cannot open at all, returns -1 with the reason in *whyNot, having
// drawn nothing, so the caller can fall back to a headless run.
int runWindow(const WindowOptions& options, std::string* whyNot);

}  // namespace frontend
