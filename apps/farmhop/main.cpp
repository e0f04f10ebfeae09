// farmhop's one executable: `play` (the game in a window; headless autopilot runs where there is
// no display), `sim` (the headless simulator, driven by a script or the autopilot), `soak` (the
// autopilot for a million frames, checking that nothing grows), `version` and `help`. Each command is one
// entry of the table in main(): its usage text and its function.
#include "WindowModule.h"
#include "frontend/Autopilot.h"
#include "frontend/DesktopHost.h"
#include "frontend/Recorder.h"
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "frontend/Soak.h"
#include "frontend/WindowApp.h"
#include "platform/host/HostBridge.h"

#if FARMHOP_HAVE_JNI
#include "backends/jni/JniHost.h"
#include "backends/jni/Jvm.h"
#endif

#include <chrono>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Args = std::vector<std::string>;

constexpr const char* kVersion = "farmhop 0.1";

void printSimUsage(std::FILE* to) {
    std::fprintf(to, "%s\n%s", frontend::simUsage(), frontend::Simulator::scriptUsage());
}

const char* soakUsage() {
    return "usage: farmhop soak [FRAMES] [--seed N]\n"
           "The autopilot plays exactly FRAMES frames (1000000) of runs and restarts; a hundred times the\n"
           "live objects, components, named calls, listeners, pools and resident memory must stay flat.\n"
           "Exit status 0 when they did, 1 (with the figure that grew) when not.\n";
}

// Reads the script's first line; when it is `#!sim OPTIONS...`, the options are those and then
// the command line's (which win). Returns an error text; `consumed` tells whether the first line
// was such a line (the script then starts on line 2).
std::string applyScriptOptions(std::istream& script, const Args& args, const frontend::SimOptions& defaults,
                               frontend::SimOptions& options, std::optional<std::string>& firstLine) {
    std::string line;
    if (!std::getline(script, line)) return {};
    auto words = frontend::scriptOptionLine(line);
    if (!words) {
        firstLine = line;
        return {};
    }
    frontend::SimOptions merged = defaults;
    if (std::string err = frontend::parseSimOptions(*words, merged); !err.empty())
        return "the script's #!sim line: " + err;
    if (merged.scriptGiven)
        return "the script's #!sim line names a script ('" + merged.script + "'): options only";
    if (merged.bot) return "the script's #!sim line asks for --bot: a script plays, not the autopilot";
    if (std::string err = frontend::parseSimOptions(args, merged); !err.empty()) return err;
    options = merged;
    return {};
}

// `--host jvm`: the Java reference host in a virtual machine inside this process, told the same
// options as the desktop host. False, with the reason on stderr, when it cannot be had.
bool installJavaHost(frontend::Simulator& sim, const frontend::SimOptions& o) {
#if FARMHOP_HAVE_JNI
    jni::JvmSettings settings;
    const std::string jar = jni::referenceHostJar();
    if (!std::filesystem::exists(jar)) {
        std::fprintf(stderr, "farmhop: --host jvm: the Java host is not built (%s is missing)\n",
                     jar.c_str());
        return false;
    }
    settings.classPath = {jar};
    settings.options = {"-Xrs",
                        "-XX:-UsePerfData",
                        "-Dfarmhop.host.maxLives=" + std::to_string(o.maxLives),
                        "-Dfarmhop.host.refillPeriodSeconds=" + std::to_string(o.refillPeriod),
                        "-Dfarmhop.host.rewardedVideo=" + std::string(o.rewardedVideo ? "true" : "false"),
                        "-Dfarmhop.host.doubleReward=" + std::string(o.doubleReward ? "true" : "false"),
                        "-Dfarmhop.host.doubleRewardSeconds=" +
                            std::to_string(static_cast<int>(o.doubleRewardSeconds + 0.5f))};
    if (!o.country.empty()) settings.options.push_back("-Dfarmhop.host.country=" + o.country);
    // The host keeps its account beside the game's settings, as the desktop host does.
    if (!o.settingsPath.empty())
        settings.options.push_back("-Dfarmhop.host.storeFile=" + o.settingsPath + ".host");
    std::string error;
    JavaVM* vm = jni::processJvm(settings, &error);
    if (!vm) {
        std::fprintf(stderr, "farmhop: --host jvm: %s\n", error.c_str());
        return false;
    }
    sim.scene().service<platform::HostBridge>().setBackend(std::make_unique<jni::JniHost>(vm));
    return true;
#else
    (void)sim;
    (void)o;
    std::fprintf(stderr,
                 "farmhop: --host jvm: this build has no Java host (no JDK was found when it was configured; "
                 "install openjdk-17-jdk-headless and build again)\n");
    return false;
#endif
}

// Opens a script file; the reason when it cannot be read as one (a folder opens, and reads as
// nothing).
std::string openScript(const std::string& path, std::ifstream& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return "the script '" + path + "' is a folder; give a script file (or - for standard input)";
    file.open(path);
    if (!file) return "cannot open the script '" + path + "'";
    return {};
}

// Runs the simulator with options already checked. `script` is null for the autopilot.
int runGame(const frontend::SimOptions& options, std::istream* script,
            const std::optional<std::string>& firstLine, int firstLineNo) {
    frontend::Simulator sim(options, std::cout);
    if (options.host == frontend::HostMode::Jvm) {
        if (!installJavaHost(sim, options)) return 1;
        // The Java host answers on its own clock (its adverts, videos and credits take real
        // seconds), so the game keeps to real time with it: each frame waits until the wall clock
        // has caught up with the game's.
        const auto begin = std::chrono::steady_clock::now();
        sim.setFrameHooks(
            [&sim, begin] {
                std::this_thread::sleep_until(begin +
                                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(sim.scene().time())));
            },
            [](double) {});
    }
    std::string error;
    if (!options.wav.empty() && !sim.renderSoundTo(options.wav, &error)) {
        std::fprintf(stderr, "farmhop: --wav: %s\n", error.c_str());
        return 2;
    }
    frontend::RecordingFile rec;
    rec.prepare(sim, options);
    if (!sim.start(&error)) {
        std::fprintf(stderr, "farmhop: the game could not start:\n%s\n", error.c_str());
        return 1;
    }
    if (std::string err = rec.begin(sim); !err.empty()) {
        std::fprintf(stderr, "farmhop: %s\n", err.c_str());
        return 2;
    }
    int status = 0;
    if (!script) {
        frontend::Autopilot bot(sim);
        int played = bot.play(options.runs);
        if (played < options.runs)
            std::fprintf(stderr, "farmhop: %d of %d runs played: %s\n", played, options.runs,
                         bot.stopReason().c_str());
    } else {
        bool ok = !firstLine || sim.runLine(*firstLine, 1);
        status = ok ? sim.runScript(*script, firstLineNo) : 2;
    }
    if (!sim.finishSound(&error)) {
        std::fprintf(stderr, "farmhop: --wav: %s\n", error.c_str());
        if (status == 0) status = 1;
    }
    return rec.finish(sim, status);
}

// A command line that cannot run: the one line that says what is wrong, and where the options
// are listed (the whole usage would bury that line).
int usageError(const std::string& err, const char* command) {
    std::fprintf(stderr, "farmhop: %s\n(farmhop %s --help lists the options)\n", err.c_str(), command);
    return 2;
}

// A --wav file that is one of the run's other files would overwrite it.
std::string wavRefusal(const frontend::SimOptions& o) {
    if (o.wav.empty()) return {};
    for (const std::string* other : {&o.script, &o.settingsPath, &o.record, &o.scene}) {
        std::error_code ec;
        if (!other->empty() && *other != "-" && std::filesystem::equivalent(o.wav, *other, ec))
            return "--wav '" + o.wav + "' is another file of the run: the sound would overwrite it";
    }
    return {};
}

// A warning about the options that still lets the game run.
void warnAboutOptions(const frontend::SimOptions& o) {
    if (const std::string warning = frontend::countryWarning(o); !warning.empty())
        std::fprintf(stderr, "farmhop: warning: %s\n", warning.c_str());
}

int runSim(const Args& args) {
    frontend::SimOptions defaults;
    frontend::SimOptions options = defaults;
    if (std::string err = frontend::parseSimOptions(args, options); !err.empty())
        return usageError(err, "sim");
    if (options.help) {
        printSimUsage(stdout);
        return 0;
    }
    std::ifstream file;
    std::istream* script = nullptr;
    std::optional<std::string> firstLine;
    int linesRead = 0;
    if (!options.bot) {
        script = &std::cin;
        if (options.script != "-") {
            if (std::string err = openScript(options.script, file); !err.empty()) {
                std::fprintf(stderr, "farmhop: %s\n", err.c_str());
                return 2;
            }
            script = &file;
        }
        if (std::string err = applyScriptOptions(*script, args, defaults, options, firstLine); !err.empty()) {
            std::fprintf(stderr, "farmhop: %s\n", err.c_str());
            return 2;
        }
        linesRead = 1;
    }
    for (const std::string& err :
         {frontend::checkSimOptions(options), frontend::RecordingFile::refusal(options), wavRefusal(options)})
        if (!err.empty()) {
            std::fprintf(stderr, "farmhop: %s\n", err.c_str());
            return 2;
        }
    warnAboutOptions(options);
    return runGame(options, script, firstLine, linesRead);
}

// Play options that cannot make a game a person (or the autopilot) can play: no host to give
// lives, or no lives to give. A script may still want them.
std::string checkPlayOptions(const frontend::WindowOptions& o) {
    if (o.scripted) return {};
    if (o.sim.host == frontend::HostMode::Script)
        return "play needs a host that answers (the desktop host, or --standalone); --host script only with "
               "--script";
    if (o.sim.host == frontend::HostMode::Desktop && o.sim.maxLives < 1)
        return "play cannot start a run with --max-lives 0 (it needs at least 1)";
    return {};
}

int runPlay(const Args& args) {
    frontend::WindowOptions options;
    if (std::string err = frontend::parseWindowOptions(args, options); !err.empty())
        return usageError(err, "play");
    if (options.help) {
        std::fputs(frontend::windowUsage(), stdout);
        return 0;
    }
    if (std::string err = checkPlayOptions(options); !err.empty()) return usageError(err, "play");
    warnAboutOptions(options.sim);
    if (std::string err = frontend::RecordingFile::refusal(options.sim); !err.empty()) {
        std::fprintf(stderr, "farmhop: %s\n", err.c_str());
        return 2;
    }
    if (options.sim.host == frontend::HostMode::Jvm)
        options.beforeStart = [](frontend::Simulator& sim, const frontend::SimOptions& o) {
            return installJavaHost(sim, o);
        };
    std::string whyNot;
    int status = farmhop_app::runWindowModule(options, &whyNot);
    if (status != -1) return status;
    // No window: on a server, playing is watching the autopilot play a few runs.
    std::fprintf(stderr, "farmhop: no window (%s): playing headless autopilot runs instead\n",
                 whyNot.c_str());
    frontend::SimOptions headless = options.sim;
    if (options.defaultSettings) headless.settingsPath.clear();  // watching spends no one's lives
    if (options.scripted) {
        std::ifstream file;
        std::istream* script = &std::cin;
        if (headless.script != "-") {
            if (std::string err = openScript(headless.script, file); !err.empty()) {
                std::fprintf(stderr, "farmhop: %s\n", err.c_str());
                return 2;
            }
            script = &file;
        }
        return runGame(headless, script, std::nullopt, 0);
    }
    if (!options.runsGiven) headless.runs = 3;
    headless.bot = true;
    headless.quiet = true;
    if (std::string err = frontend::checkSimOptions(headless); !err.empty()) return usageError(err, "play");
    return runGame(headless, nullptr, std::nullopt, 0);
}

int runSoak(const Args& args) {
    frontend::SoakOptions soak;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto number = [&](const std::string& text, auto& out) {
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
            return ec == std::errc() && p == text.data() + text.size();
        };
        if (a == "--help" || a == "-h") {
            std::fputs(soakUsage(), stdout);
            return 0;
        }
        if (a == "--seed") {
            if (i + 1 >= args.size() || !number(args[++i], soak.seed))
                return usageError("--seed needs a whole number", "soak");
        } else if (!number(a, soak.frames) || soak.frames < frontend::kMinSoakFrames ||
                   soak.frames > frontend::kMaxSoakFrames) {
            return usageError("FRAMES must be a whole number from " +
                                  std::to_string(frontend::kMinSoakFrames) + " to " +
                                  std::to_string(frontend::kMaxSoakFrames) + ", not '" + a + "'",
                              "soak");
        }
    }
    frontend::SoakReport report = frontend::runSoak(soak, std::cout);
    if (!report.error.empty()) {
        std::fprintf(stderr, "farmhop: soak: %s\n", report.error.c_str());
        return 1;
    }
    return 0;
}

int runVersion(const Args& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "farmhop: version takes no arguments, not '%s'\n", args[0].c_str());
        return 2;
    }
    std::puts(kVersion);
    return 0;
}

struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(const Args&);
};

int runHelp(const Args&);

constexpr Command kCommands[] = {
    {"play", "play the game (headless autopilot until there is a window)", runPlay},
    {"sim", "the headless simulator: a script (or the autopilot) in, JSON lines out", runSim},
    {"soak", "the autopilot for a million frames, checking that nothing grows", runSoak},
    {"version", "print the version", runVersion},
    {"help", "print this text", runHelp},
};

int runHelp(const Args&) {
    std::printf("usage: farmhop COMMAND [OPTIONS]   (farmhop COMMAND --help for its options)\n");
    for (const Command& c : kCommands)
        std::printf("  %-8.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                    static_cast<int>(c.summary.size()), c.summary.data());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any stream is used: switching later drops what standard input had buffered.
    std::ios::sync_with_stdio(false);
    std::string_view cmd = argc > 1 ? argv[1] : "play";
    if (cmd == "--help" || cmd == "-h") cmd = "help";
    if (cmd == "--version") cmd = "version";
    Args rest;
    for (int i = 2; i < argc; ++i) rest.emplace_back(argv[i]);
    for (const Command& c : kCommands)
        if (c.name == cmd) return c.run(rest);
    std::fprintf(stderr, "farmhop: unknown command '%.*s' (try farmhop help)\n", static_cast<int>(cmd.size()),
                 cmd.data());
    return 2;
}
