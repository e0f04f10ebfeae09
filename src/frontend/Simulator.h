// The headless simulator: the real game scene and components on the silent audio backend (or one a caller
// installs), scripted input, one seed, a fixed frame time, a manual wall clock and a chosen host, printing
// what happens as JSON lines (one object per line: "t", "frame" and one key). Runs a script
// line by line (runLine) or is driven by the autopilot through the same inputs.
#pragma once

#include "frontend/SimOptions.h"
#include "platform/audio/AudioBackend.h"
#include "platform/clock/Clock.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace frontend {

class DesktopHost;

class Simulator {
  public:
    Simulator(const SimOptions& options, std::ostream& out);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Loads the scene and readies the host. False (with the loader's message in *error) when
    // the scene data is rejected.
    bool start(std::string* error = nullptr);

    // Runs one script line (number `lineNo` for error lines). False on a script error: the
    // error line has been printed and the script must stop there.
    bool runLine(const std::string& line, int lineNo);
    // Runs a whole script; returns the exit status (0, or 2 after a script error).
    int runScript(std::istream& in);

    // --- the inputs a person has, and time -------------------------------------------------
    void runFrames(int64_t n);
    // ceil(seconds / dt) frames.
    void wait(double seconds);
    int64_t framesFor(double seconds) const;
    void setFrameTime(float dt) { dt_ = dt; }
    float frameTime() const { return dt_; }
    void advanceClock(double seconds);
    // Runs the stroke's frames.
    void stroke(platform::Vec2 from, platform::Vec2 to, int frames = 3);
    void tap(platform::Vec2 at);
    void tap();
    // "up", "down", "left" or "right"; false for another direction.
    bool swipe(std::string_view direction);
    void cancel(platform::Vec2 at);
    void key(const std::string& name);
    // Delivered to the message receiver now (before the next frame).
    void hostMessage(const std::string& method, const std::string& arg);
    // Empty when pressed, else why not.
    std::string press(const std::string& name);
    // Empty on success, else the problem.
    std::string call(const std::string& path, const std::string& kind, const std::string& op,
                     const std::string* arg);

    // --- output ------------------------------------------------------------------------------
    nlohmann::ordered_json dumpState() const;
    void printDump();
    // Prints {"t", "frame", key: value}; with --quiet only dump, result and error lines.
    void emit(const char* key, nlohmann::ordered_json value);
    void printError(int lineNo, const std::string& text);

    // Benchmarks: `before` runs just before every frame, `after` just after it with the wall time
    // the frame took, in seconds.
    void setFrameHooks(std::function<void()> before, std::function<void(double seconds)> after) {
        beforeFrame_ = std::move(before);
        frameObserver_ = std::move(after);
    }

    // The backend that makes the sound (the simulator's own silent one by default); sound lines
    // are printed either way. Call before start().
    void setAudioBackend(std::unique_ptr<platform::AudioBackend> backend);

    platform::Scene& scene() { return *scene_; }
    const SimOptions& options() const { return options_; }
    platform::Vec2 screenCentre() const;
    DesktopHost* desktopHost() const { return desktopHost_.get(); }

  private:
    void installHost();
    void frame();
    // The game's name of a sound (its sound enumeration name) for a clip the catalogue maps one
    // to; other clips (bird calls, a scene's own music) by their clip name.
    std::string soundName(const std::string& clip) const;

    SimOptions options_;
    std::ostream& out_;
    std::unique_ptr<platform::Scene> scene_;
    platform::ManualClock clock_;
    platform::TimePoint clockStart_;
    double clockOffset_ = 0;  // seconds added by `clock +S`
    float dt_;
    platform::LogSink previousSink_;
    std::shared_ptr<DesktopHost> desktopHost_;
    platform::AudioBackend* audio_ = nullptr;  // the reporting backend the scene owns
    std::function<void()> beforeFrame_;
    std::function<void(double)> frameObserver_;
};

// The first component of kind T met in a walk of the scene, or null.
template <class T>
T* firstInScene(platform::Scene& scene) {
    T* found = nullptr;
    scene.forEachObject([&](platform::Object& o) {
        if (!found) found = o.getComponent<T>();
    });
    return found;
}

}  // namespace frontend
