// The embedded game: the simulator's game on real time, raw pointer events and a passed-on log.
#include "frontend/EmbeddedGame.h"

#include "platform/audio/AudioSystem.h"
#include "platform/host/HostBridge.h"
#include "platform/input/Input.h"
#include "platform/resources/Resources.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiInput.h"

#include <fmt/format.h>

#include <algorithm>

namespace frontend {

SimOptions EmbeddedGame::options(const Config& config) {
    SimOptions o;
    o.host = HostMode::Jvm;  // the embedding host installs its own backend
    o.quiet = true;
    o.settingsPath = config.settingsFile.string();
    // With a reader of its own, the game reads the shipped scene through it (the simulator's
    // default).
    if (!config.assets) o.scene = (config.assetDir / "scenes" / "game.json").string();
    o.screenWidth = config.width > 0 ? config.width : platform::Screen::kDefaultWidth;
    o.screenHeight = config.height > 0 ? config.height : platform::Screen::kDefaultHeight;
    o.seed = config.seed != 0
                 ? config.seed
                 : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return o;
}

EmbeddedGame::EmbeddedGame(Config config)
    : wallStart_(std::chrono::system_clock::now()), fixedFrameSeconds_(config.fixedFrameSeconds) {
    const SimOptions o = options(config);
    width_ = o.screenWidth;
    height_ = o.screenHeight;
    sim_ = std::make_unique<Simulator>(o, discard_);
    platform::Scene& scene = sim_->scene();
    // The game's data asset, clips, palette and fonts are read from its assets, as the scene is.
    if (config.assets)
        platform::Resources::of(sim_->scene()).setAssets(config.assets);
    else
        platform::Resources::of(sim_->scene()).setAssetDir(config.assetDir);
    // The simulator keeps quiet; the host wants the game's log lines.
    platform::LogSink log = std::move(config.log);
    if (!log)
        log = [](std::string_view line) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        };
    scene.setLogSink(std::move(log));
    auto events = std::make_unique<platform::EventInput>();
    input_ = events.get();
    scene.service<platform::Input>().setBackend(std::move(events));
    scene.service<platform::UiInput>();  // touches press buttons
}

EmbeddedGame::~EmbeddedGame() = default;

void EmbeddedGame::setHostBackend(std::unique_ptr<platform::HostBackend> backend) {
    sim_->scene().service<platform::HostBridge>().setBackend(std::move(backend));
}

bool EmbeddedGame::start(std::string* error) {
    if (!sim_->start(error)) return false;
    // Frames on the device's clock never wait for the disk: the settings are written on a thread
    // of their own.
    platform::settings(sim_->scene()).setBackgroundWrites(true);
    return true;
}

void EmbeddedGame::resize(int width, int height) {
    if (!platform::Screen::setSize(sim_->scene(), width, height)) return;
    width_ = width;
    height_ = height;
}

void EmbeddedGame::setSafeArea(int left, int top, int right, int bottom) {
    sim_->setSafeArea({static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                       static_cast<float>(bottom)});
}

void EmbeddedGame::frame() {
    const auto now = std::chrono::steady_clock::now();
    double dt = fixedFrameSeconds_ > 0 ? fixedFrameSeconds_ : 1.0 / 60.0;
    if (fixedFrameSeconds_ <= 0 && lastFrame_ != std::chrono::steady_clock::time_point{})
        dt = std::clamp(std::chrono::duration<double>(now - lastFrame_).count(), 0.0, kMaxFrameSeconds);
    lastFrame_ = now;
    if (paused_) return;
    // The game's wall clock is its start plus game time plus what was added; keep it on the
    // device's clock, which also runs while the game is paused or a frame is cut short.
    const double wall = std::chrono::duration<double>(std::chrono::system_clock::now() - wallStart_).count();
    const double lag = wall - sim_->scene().time() - clockOffset_;
    if (lag != 0) {
        sim_->advanceClock(lag);
        clockOffset_ += lag;
    }
    sim_->setFrameTime(static_cast<float>(std::max(dt, 1e-4)));
    sim_->runFrames(1);
}

void EmbeddedGame::pause() {
    paused_ = true;
    // In the background the game is silent: its sound fades out and holds until it comes back.
    sim_->scene().service<platform::AudioSystem>().setPaused(true);
    // The app may be ended in the background without another word: what the game saved is
    // written now.
    platform::settings(sim_->scene()).waitForWrites();
}

void EmbeddedGame::resume() {
    paused_ = false;
    sim_->scene().service<platform::AudioSystem>().setPaused(false);
    // The time away is no frame time.
    lastFrame_ = {};
}

}  // namespace frontend
