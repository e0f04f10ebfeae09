// The headless simulator: the real game scene and components on the silent audio backend (or one a caller
// installs), scripted input, one seed, a fixed frame time, a manual wall clock and a chosen host, printing
// what happens as JSON lines (one object per line: "t", "frame" and one key). Runs a script
// line by line (runLine, the command table in SimScript.cpp) or is driven by the autopilot
// through the same inputs. A RunRecorder, when set, is told every frame's input and whatever
// else reaches the game, so that the run can be replayed.
// Each simulator is a game of its own (its scene is the game's context), so several can live in
// one process; its public calls run with its game current.
#pragma once

#include "frontend/SimOptions.h"
#include "platform/audio/AudioBackend.h"
#include "platform/clock/Clock.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>

namespace frontend {

class DesktopHost;
class RunRecorder;
class SimAudioBackend;
class SimInput;
}  // namespace frontend
namespace platform {
class EventInput;
class OfflineSink;
}  // namespace platform
namespace frontend {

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
    // error line has been printed and the script must stop there. The one error that lets the
    // script go on is a `press` of a button that is there but inactive or not interactable.
    bool runLine(const std::string& line, int lineNo);
    // Runs a whole script; returns the exit status (0, or 2 after a script error). Line numbers
    // count from `linesBefore` + 1 (lines already read, such as a `#!sim` line).
    int runScript(std::istream& in, int linesBefore = 0);
    // The same for a script held in memory; never exits the process (fuzzing, tests).
    int runScriptText(std::string_view text);
    // The script commands, one per line, for usage texts.
    static const char* scriptUsage();

    // The most frames one script command may run: about 46 hours of game time at 60 frames a
    // second, a few minutes of real time. A command asking for more is a script error.
    static constexpr int64_t kMaxFramesPerCommand = 10'000'000;
    // Frames a script may still run in all (negative: no limit, the default). A command that
    // would run more is a script error naming the budget.
    void setFrameBudget(int64_t frames) { frameBudget_ = frames; }
    int64_t frameBudget() const { return frameBudget_; }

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
    // The keys are pressed during the next frame, which is run.
    void keys(const std::vector<std::string>& names);
    // Raw input, as a window's pointer events: finger `fingerId` is in `phase` at `at` in the
    // next frame that runs; a finger that is down and is not mentioned stays where it was
    // (stationary). Empty when taken, else why the phase does not fit the finger (a finger that
    // is down cannot go down again; one that is up cannot move, lift or be cancelled).
    std::string touch(platform::TouchPhase phase, platform::Vec2 at, int fingerId = 0);
    // Delivered to the message receiver now (before the next frame).
    void hostMessage(const std::string& method, const std::string& arg);
    // Empty when pressed, else why not.
    std::string press(const std::string& name);
    // Presses as press() does and tells what happened.
    platform::PressResult pressResult(const std::string& name);
    // Empty on success, else the problem.
    std::string call(const std::string& path, const std::string& kind, const std::string& op,
                     const std::string* arg);

    // --- output ------------------------------------------------------------------------------
    nlohmann::ordered_json dumpState() const;
    void printDump();
    // The screen, its safe area and every button and screen-anchored element shown now, with its
    // rectangle in screen pixels (origin at the bottom-left), back to front.
    nlohmann::ordered_json layoutState();
    void printLayout();
    // Prints {"t", "frame", key: value}; with --quiet only dump, result and error lines.
    void emit(const char* key, nlohmann::ordered_json value);
    void printError(int lineNo, const std::string& text);

    // Benchmarks: `before` runs just before every frame, `after` just after it with the wall time
    // the frame took, in seconds.
    void setFrameHooks(std::function<void()> before, std::function<void(double seconds)> after) {
        beforeFrame_ = std::move(before);
        frameObserver_ = std::move(after);
    }

    // The engine's event input behind `touch`: a window can feed its pointer and key events here
    // (instead of a backend of its own) so that scripts, the recorder and the window share one input.
    platform::EventInput& eventInput();
    // Every frame's input, host message, press, call and clock move from now on goes to the
    // recorder (nullptr: none). The recorder must outlive the simulator or be unset first.
    void setRecorder(RunRecorder* recorder) { recorder_ = recorder; }
    // The local wall clock at the first frame.
    platform::LocalDateTime clockAtStart() const { return clockStart_.toLocal(); }
    // The local wall clock the next frame reads: the clock at the first frame moved on by game
    // time and by every advanceClock() (the system's clock with the real-clock option).
    platform::TimePoint clockNow() const;
    // The screen's size in pixels from now on (a window that was resized): touches and the layout
    // use it, and a recording notes it. False, changing nothing, unless both are positive.
    bool setScreenSize(int width, int height);
    // The screen's safe area from now on (insets in pixels); false, changing nothing, unless each
    // is 0 or more.
    bool setSafeArea(platform::Screen::Insets insets);
    // The backend that makes the sound (the simulator's own silent one by default); sound lines
    // are printed either way. Call before start().
    void setAudioBackend(std::unique_ptr<platform::AudioBackend> backend);
    // The run's sound rendered offline through the engine's mixer into a wave file at `path`
    // (kOfflineRate, stereo float), frame by frame at the simulator's own speed: the same run gives
    // the same file, byte for byte. False, with the reason, when the file cannot be made. Call
    // before start(); finishSound() completes the file (or the simulator's end does).
    static constexpr int kOfflineRate = 48000;
    bool renderSoundTo(const std::string& path, std::string* error);
    bool finishSound(std::string* error);
    // The offline sound's sink while there is one.
    platform::OfflineSink* offlineSound() const { return offline_; }

    platform::Scene& scene() { return *scene_; }
    const SimOptions& options() const { return options_; }
    platform::Vec2 screenCentre() const;
    DesktopHost* desktopHost() const { return desktopHost_.get(); }

  private:
    void installHost();
    // The input backend of the script (owned by the scene's Input service), put back in place
    // when another backend replaced it.
    SimInput& simInput();
    void frame();
    // The game's name of a sound (its sound enumeration name) for a clip the catalogue maps one
    // to; other clips (bird calls, a scene's own music) by their clip name.
    std::string soundName(const std::string& clip) const;

    SimOptions options_;
    std::ostream& out_;
    std::unique_ptr<platform::Scene> scene_;
    // Sets the manual clock to clockNow(). Run before and after every frame and by a clock move,
    // so that between frames (host messages, presses, calls of a script) the clock reads what
    // the next frame will read.
    void syncClock();
    platform::ManualClock clock_;
    platform::SystemClock systemClock_;
    platform::TimePoint clockStart_;
    double clockOffset_ = 0;  // seconds added by `clock +S`
    float dt_;
    std::shared_ptr<DesktopHost> desktopHost_;
    SimAudioBackend* audio_ = nullptr;          // the reporting backend the scene owns
    platform::OfflineSink* offline_ = nullptr;  // the sink of its backend when sound is rendered offline
    std::function<void()> beforeFrame_;
    std::function<void(double)> frameObserver_;
    RunRecorder* recorder_ = nullptr;
    int64_t frameBudget_ = -1;
    std::set<std::string> settingsWarnings_;  // said on standard error already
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
