// RunRecorder: writes a run as a simulator script that `farmhop sim FILE` replays to the same
// state, frame for frame. A front end (the simulator, a window) tells it the options that shaped
// the run, then every frame's time and raw input, and whatever reached the game between frames
// (host messages, presses, calls, clock moves). Runs of frames without input are written as one
// `frames N`; the script ends in a `dump` so that two replays can be compared.
#pragma once

#include "platform/clock/Clock.h"
#include "platform/input/Input.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

struct SimOptions;

class RunRecorder {
  public:
    // Writes into `out`, which must outlive the recorder.
    explicit RunRecorder(std::ostream& out) : out_(out) {}
    ~RunRecorder() { finish(); }
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // The first line: `#!sim` and the options that shaped the run.
    void begin(const std::vector<std::string>& options);

    // One frame ran with this frame time and this input (as the input backend delivered it,
    // before the user interface claimed any touch).
    void frame(float dt, const platform::InputFrame& input);

    // What reached the game between two frames, in the order it came.
    void clockForward(double seconds);
    void hostMessage(std::string_view method, std::string_view arg);
    void press(std::string_view name);
    void call(std::string_view path, std::string_view kind, std::string_view op, const std::string* arg);

    // Writes what is pending and the closing `dump`; later calls write nothing.
    void finish();

    uint64_t framesRecorded() const { return frames_; }

    // The options of `#!sim` for a simulator run: seed, clock at the first frame, host, screen,
    // and what else shaped it (scene, desktop host settings; the country the host announces).
    static std::vector<std::string> optionsOf(const SimOptions& options, const platform::LocalDateTime& start,
                                              const std::string& country);

  private:
    struct Finger {
        int id;
        platform::Vec2 position;
    };
    void flushFrames();
    // Writes one line, after the frames still pending.
    std::ostream& line();

    std::ostream& out_;
    bool finished_ = false;
    bool haveDt_ = false;
    float dt_ = 0.f;
    int64_t pendingFrames_ = 0;
    uint64_t frames_ = 0;
    std::vector<Finger> down_;  // fingers down after the last frame, with their positions
};

// A number written so that reading it back gives the same value (exact for float and double).
std::string exactNumber(double v);

}  // namespace frontend
