// A game run by a host that owns the loop (a phone activity's render thread, a browser page):
// frames timed by the real clock, the real wall clock for the lives, raw pointer events, and the
// log passed on instead of printed. It is the simulator's game, assembled the same way (same
// scene, same components, same host bridge); only time, input and output differ. All of its state
// is its own game's (nothing in process globals), so a host can destroy it and make another in
// the same process.
#pragma once

#include "frontend/Simulator.h"
#include "platform/host/HostBackend.h"
#include "platform/input/EventInput.h"
#include "platform/log/Log.h"
#include "platform/resources/Assets.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace frontend {

class EmbeddedGame {
  public:
    // The longest frame time a frame is given: a longer stall (a debugger, a slow first frame, a
    // phone that froze the app) becomes one slow frame, not a leap of the world.
    static constexpr double kMaxFrameSeconds = 0.1;

    struct Config {
        std::filesystem::path assetDir;  // holds scenes/game.json and the game's data
        // Where the assets are read from instead of assetDir when given (an archive, a package).
        std::shared_ptr<const platform::AssetReader> assets;
        std::filesystem::path settingsFile;  // the player's settings; empty: kept in memory only
        int width = 1080;                    // the drawing surface, in pixels
        int height = 1920;
        uint64_t seed = 0;               // 0: from the clock
        platform::LogSink log;           // where the game's log lines go; empty: standard error
        double fixedFrameSeconds = 0.0;  // every frame this long; 0: the real time between frames
    };

    explicit EmbeddedGame(Config config);
    ~EmbeddedGame();
    EmbeddedGame(const EmbeddedGame&) = delete;
    EmbeddedGame& operator=(const EmbeddedGame&) = delete;

    // The host's side of the bridge; call before start (the game asks for its host as it starts).
    void setHostBackend(std::unique_ptr<platform::HostBackend> backend);
    // Loads the scene. False, with the reason in *error, when the assets cannot be loaded.
    bool start(std::string* error = nullptr);

    // The surface's new size in pixels; ignored (logged) unless both are positive.
    void resize(int width, int height);
    // The parts of the surface a notch, rounded corners or the system's bars may cover, in pixels
    // from each edge: the score, lives and coins keep clear of them. Optional: without a call the
    // whole surface is safe. Ignored (logged) when one is negative.
    void setSafeArea(int left, int top, int right, int bottom);
    // One frame, its time the real time since the previous frame (the first: 1/60 s), or the
    // fixed frame time when one is set.
    void frame();
    // While paused no time passes for the game's world; the wall clock (and so the lives'
    // refill clock) goes on, as it does on the device.
    void pause();
    void resume();
    bool paused() const { return paused_; }

    // Pointer events in surface pixels with the origin at the bottom-left (flip y first when the
    // platform reports it from the top). Any number between frames; the next frame takes them.
    void pointerDown(int id, platform::Vec2 at) { input_->pointerDown(id, at); }
    void pointerMove(int id, platform::Vec2 at) { input_->pointerMove(id, at); }
    void pointerUp(int id, platform::Vec2 at) { input_->pointerUp(id, at); }
    void pointerCancel(int id) { input_->pointerCancel(id); }

    Simulator& simulator() { return *sim_; }
    platform::Scene& scene() { return sim_->scene(); }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    static SimOptions options(const Config& config);

    std::ostringstream discard_;  // the simulator's printed lines: none are asked for
    std::unique_ptr<Simulator> sim_;
    platform::EventInput* input_ = nullptr;
    std::chrono::steady_clock::time_point lastFrame_{};
    std::chrono::system_clock::time_point wallStart_;
    double clockOffset_ = 0;  // seconds the game's wall clock was moved on past game time
    double fixedFrameSeconds_;
    bool paused_ = false;
    int width_;
    int height_;
};

}  // namespace frontend
