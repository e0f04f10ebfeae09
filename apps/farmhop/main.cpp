// farmhop's one executable: `play` (the game in a window; headless autopilot runs where there is
// no display), `sim` (the headless simulator, driven by a script or the autopilot) and `version`.
#include "frontend/Autopilot.h"
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "frontend/WindowApp.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

int runSimulator(frontend::SimOptions options) {
    std::ifstream file;
    std::istream* script = &std::cin;
    if (!options.bot && options.script != "-") {
        file.open(options.script);
        if (!file) {
            std::fprintf(stderr, "farmhop: cannot open the script '%s'\n", options.script.c_str());
            return 2;
        }
        script = &file;
    }
    std::ios::sync_with_stdio(false);
    frontend::Simulator sim(options, std::cout);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "farmhop: the game could not start:\n%s\n", error.c_str());
        return 1;
    }
    if (options.bot) {
        frontend::Autopilot bot(sim);
        bot.play(options.runs);
        return 0;
    }
    return sim.runScript(*script);
}

int play(const std::vector<std::string>& args) {
    frontend::WindowOptions options;
    if (std::string err = frontend::parseWindowOptions(args, options); !err.empty()) {
        std::fprintf(stderr, "farmhop: %s\n%s", err.c_str(), frontend::windowUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(frontend::windowUsage(), stdout);
        return 0;
    }
    std::string whyNot;
    int status = frontend::runWindow(options, &whyNot);
    if (status != -1) return status;
    // No window: on a server, playing is watching the autopilot play a few runs.
    std::fprintf(stderr, "farmhop: no window (%s): playing headless autopilot runs instead\n",
                 whyNot.c_str());
    frontend::SimOptions headless = options.sim;
    if (options.defaultSettings) headless.settingsPath.clear();  // watching spends no one's lives
    if (!options.scripted) {
        if (!options.runsGiven) headless.runs = 3;
        headless.bot = true;
        headless.quiet = true;
    }
    return runSimulator(headless);
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view cmd = argc > 1 ? argv[1] : "play";
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) rest.emplace_back(argv[i]);
    if (cmd == "version") {
        std::puts("farmhop 0.1");
        return 0;
    }
    if (cmd == "sim") {
        frontend::SimOptions options;
        if (std::string err = frontend::parseSimOptions(rest, options); !err.empty()) {
            std::fprintf(stderr, "farmhop: %s\n%s", err.c_str(), frontend::simUsage());
            return 2;
        }
        return runSimulator(options);
    }
    if (cmd == "play") return play(rest);
    if (cmd == "help" || cmd == "--help" || cmd == "-h") {
        std::printf("usage: farmhop play|sim|version [OPTIONS]\n%s", frontend::simUsage());
        return 0;
    }
    std::fprintf(stderr, "farmhop: unknown command '%.*s' (play, sim, version)\n",
                 static_cast<int>(cmd.size()), cmd.data());
    return 2;
}
