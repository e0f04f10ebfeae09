// farmhop's one executable: `play` (the game; headless autopilot until a window exists), `sim`
// (the headless simulator, driven by a script or the autopilot) and `version`.
#include "frontend/Autopilot.h"
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "platform/host/HostBridge.h"

#if FARMHOP_HAVE_JNI
#include "backends/jni/JniHost.h"
#include "backends/jni/Jvm.h"
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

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
