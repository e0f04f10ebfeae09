// Sound rendered offline (`farmhop sim --wav`): a short scripted run always gives the same file,
// byte for byte, from the command line as in a test's own simulator, and its sounds start where
// the frames that played them are.
#include "frontend/Simulator.h"
#include "frontend/WindowApp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Starts a run with the music, hops, and takes a coin.
constexpr const char* kScript = R"(wait 0.5
press CheckLifeButton
wait 0.5
press TitleButton
wait 0.4
swipe up
wait 0.5
call * GameSystemExample GiveCoin
wait 0.4
swipe left
wait 0.6
)";

// The checksum (64-bit FNV-1a) of the file the script renders with seed 3. When the sound is
// changed on purpose (a clip's description, the mixer), this changes with it: the failure prints
// the new value.
constexpr uint64_t kChecksum = 0x429a60338a051853ULL;

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
    return h;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("farmhop_offline_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir / name;
}

frontend::SimOptions options() {
    frontend::SimOptions o;
    o.seed = 3;
    o.clock = platform::LocalDateTime{2026, 1, 31, 12, 0, 0};
    return o;
}

// Runs the script in a simulator of this process with its sound rendered into `wav`; returns
// what it printed.
std::string renderInProcess(const fs::path& wav) {
    std::ostringstream out;
    {
        frontend::Simulator sim(options(), out);
        std::string error;
        EXPECT_TRUE(sim.renderSoundTo(wav.string(), &error)) << error;
        EXPECT_TRUE(sim.start(&error)) << error;
        EXPECT_EQ(sim.runScriptText(kScript), 0);
        EXPECT_TRUE(sim.finishSound(&error)) << error;
    }
    return out.str();
}

// The left channel of a 32-bit float stereo wave file and its rate.
struct Wave {
    int rate = 0;
    std::vector<float> left;
};
Wave readWave(const std::string& bytes) {
    Wave w;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        if (id == "fmt ") std::memcpy(&w.rate, bytes.data() + at + 12, 4);
        if (id == "data") {
            const size_t frames = std::min<size_t>(size, bytes.size() - at - 8) / 8;
            w.left.resize(frames);
            for (size_t i = 0; i < frames; ++i) std::memcpy(&w.left[i], bytes.data() + at + 8 + 8 * i, 4);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

TEST(OfflineSoundTest, AScriptedRunRendersTheSameFileEveryTimeFromTheCommandLineAsInProcess) {
    const fs::path a = scratch("a.wav"), b = scratch("b.wav"), script = scratch("run.sim");
    renderInProcess(a);
    std::ofstream(script) << kScript;
    const std::string command = std::string(FARMHOP_BINARY) +
                                " sim --quiet --seed 3 --clock 2026-01-31T12:00:00 --wav " + b.string() +
                                " " + script.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string first = slurp(a), second = slurp(b);
    const Wave w = readWave(first);
    ASSERT_EQ(w.rate, 48000);
    EXPECT_NEAR(static_cast<double>(w.left.size()) / w.rate, 3.03, 0.02)
        << "the file lasts as long as the run";
    EXPECT_TRUE(first == second) << "the command line rendered another file";
    EXPECT_EQ(fnv1a(first), kChecksum) << std::hex << "the file's checksum is now 0x" << fnv1a(first);
    fs::remove_all(a.parent_path());
}

TEST(OfflineSoundTest, HopAndCoinSoundsStartWithinOneBlockOfTheFramesThatPlayedThem) {
    const fs::path wav = scratch("timing.wav");
    const std::string out = renderInProcess(wav);
    const Wave w = readWave(slurp(wav));
    ASSERT_EQ(w.rate, 48000);
    // The frames that played them, from the sound lines.
    std::vector<std::pair<std::string, double>> played;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object() || !j.contains("sound")) continue;
        const std::string name = j["sound"]["name"];
        if (name == "playerMove" || name == "Coin") played.emplace_back(name, j["t"].get<double>());
    }
    ASSERT_GE(played.size(), 3u) << "two hops and a coin:\n" << out;
    for (const auto& [name, t] : played) {
        // The first sample that rises above what was sounding just before.
        const auto at = static_cast<size_t>(std::llround(t * w.rate));
        ASSERT_LT(at + 4800, w.left.size());
        double before = 0;
        for (size_t i = at - 960; i < at - 480; ++i) before = std::max(before, double(std::abs(w.left[i])));
        size_t onset = 0;
        for (size_t i = at - 480; i < at + 4800 && !onset; ++i)
            if (std::abs(w.left[i]) > before + 0.01) onset = i;
        ASSERT_GT(onset, 0u) << name << " at " << t << " s is not heard";
        EXPECT_LE(std::abs(static_cast<double>(onset) - static_cast<double>(at)), 480.0)
            << name << " played at " << t << " s starts at " << static_cast<double>(onset) / w.rate << " s";
    }
    fs::remove_all(wav.parent_path());
}

TEST(OfflineSoundTest, AWaveFileThatCannotBeWrittenIsACommandLineErrorNamingItAndTheWindowRefusesTheOption) {
    std::ostringstream out;
    frontend::Simulator sim(options(), out);
    std::string error;
    EXPECT_FALSE(sim.renderSoundTo("/nonexistent-folder/run.wav", &error));
    EXPECT_NE(error.find("/nonexistent-folder/run.wav"), std::string::npos) << error;
    const std::string command =
        std::string(FARMHOP_BINARY) + " sim --wav /nonexistent-folder/run.wav /dev/null 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) said += buf;
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 2);
    EXPECT_NE(said.find("--wav"), std::string::npos) << said;
    // The window plays its sound: it refuses the option rather than ignore it.
    frontend::WindowOptions window;
    EXPECT_NE(frontend::parseWindowOptions({"--wav", "run.wav"}, window).find("farmhop sim --wav"),
              std::string::npos);
}

}  // namespace
