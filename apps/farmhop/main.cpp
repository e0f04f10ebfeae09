// farmhop's one executable: `play` (the game; headless autopilot until a window exists), `sim`
// (the headless simulator, driven by a script or the autopilot) and `version`.
#include "frontend/Autopilot.h"
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

int runSimulator(std::vector<std::string> args, bool play) {
    frontend::SimOptions options;
    if (play) {
        // Until a window exists, playing is watching the autopilot play a few runs.
        options.bot = true;
        options.quiet = true;
        options.runs = 3;
    }
    if (std::string err = frontend::parseSimOptions(args, options); !err.empty()) {
        std::fprintf(stderr, "farmhop: %s\n%s", err.c_str(), frontend::simUsage());
        return 2;
    }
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

}  // namespace

int main(int argc, char** argv) {
    std::string_view cmd = argc > 1 ? argv[1] : "play";
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) rest.emplace_back(argv[i]);
    if (cmd == "version") {
        std::puts("farmhop 0.1");
        return 0;
    }
    if (cmd == "sim") return runSimulator(rest, false);
    if (cmd == "play") return runSimulator(rest, true);
    if (cmd == "help" || cmd == "--help" || cmd == "-h") {
        std::printf("usage: farmhop play|sim|version [OPTIONS]\n%s", frontend::simUsage());
        return 0;
    }
    std::fprintf(stderr, "farmhop: unknown command '%.*s' (play, sim, version)\n",
                 static_cast<int>(cmd.size()), cmd.data());
    return 2;
}
