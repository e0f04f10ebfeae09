// RunRecorder: writes a run as a simulator script that `farmhop sim FILE` replays to the same
// state, frame for frame. A front end (the simulator, a window) tells it the options that shaped
// the run, then every frame's time and raw input, and whatever reached the game between frames
// (host messages, presses, calls, clock moves). Runs of frames without input are written as one
// `frames N`; the script ends in a `dump` so that two replays can be compared.
#pragma once

#include "platform/clock/Clock.h"
#include "platform/input/Input.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

struct SimOptions;
class Simulator;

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
    // The screen took this size (a window was resized).
    void screen(int width, int height);

    // Writes what is pending and the closing `dump`; later calls write nothing.
    void finish();

    uint64_t framesRecorded() const { return frames_; }

    // The options of `#!sim` for a simulator run: seed, clock at the first frame, host, screen,
    // and what else shaped it (scene, desktop host settings; the country the host announces).
    static std::vector<std::string> optionsOf(const SimOptions& options, const platform::LocalDateTime& start,
                                              const std::string& country);
    // The --setting options that give a replay's store these values.
    static std::vector<std::string> settingsOptions(
        const std::vector<std::pair<std::string, int32_t>>& entries);

  private:
    static constexpr uint64_t kFlushEvery = 600;  // frames: ten seconds at 60 a second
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

// `--record FILE` of a front end: the file, and the recorder that writes the run into it.
//     if (auto err = RecordingFile::refusal(options); !err.empty()) ...   // before anything runs
//     Simulator sim(options, out);
//     RecordingFile rec;
//     rec.prepare(sim, options);   // before start(): notes the settings the run starts from
//     sim.start();
//     if (auto err = rec.begin(sim); !err.empty()) ...   // before the first frame
//     ... the run ...
//     status = rec.finish(sim, status);
class RecordingFile {
  public:
    // Why --record cannot work with these options (empty when it can): a host that answers on
    // its own real clock, or a recording that would overwrite the script or settings it reads.
    static std::string refusal(const SimOptions& options);

    // Notes what the `#!sim` line will say: the options, and the settings store of `sim` as it
    // is now. Nothing is recorded when options.record is empty.
    void prepare(Simulator& sim, const SimOptions& options);
    // Opens the file and writes the `#!sim` line; from now on the simulator tells the recorder
    // every frame and what reaches the game. Returns an error text.
    std::string begin(Simulator& sim);
    // Ends the recording with its `dump`; returns `status`, or 1 when the file could not be
    // written completely (said on standard error).
    int finish(Simulator& sim, int status);

    bool active() const { return recorder_ != nullptr; }

  private:
    std::string path_;
    std::vector<std::string> options_;
    std::ofstream file_;
    std::unique_ptr<RunRecorder> recorder_;
};

// A number written so that reading it back gives the same value (exact for float and double).
std::string exactNumber(double v);

}  // namespace frontend
