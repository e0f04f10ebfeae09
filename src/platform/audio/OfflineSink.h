// Sound made without a device: OfflineSink renders a mixer on the caller's thread exactly as far as
// it is told (the simulator renders up to each frame's end, so sound keeps pace with game time
// however fast the frames run), in blocks of a device's size, into a wave file or nowhere (the
// null sink). The same commands give the same samples, byte for byte.
#pragma once

#include "platform/audio/MixerBackend.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A 32-bit float stereo wave file, written as it grows; its sizes are filled in by finish().
class WaveWriter {
  public:
    // Null, with the reason in *error, when the file cannot be made.
    static std::unique_ptr<WaveWriter> open(const std::string& path, int sampleRate, std::string* error);
    ~WaveWriter();
    void write(const float* frames, uint32_t count);
    // Completes the header. False, with the reason, when anything could not be written.
    bool finish(std::string* error);
    uint64_t frames() const { return frames_; }

  private:
    WaveWriter() = default;
    void writeHeader();

    std::ofstream out_;
    std::string path_;
    int rate_ = 0;
    uint64_t frames_ = 0;
    bool finished_ = false;
};

class OfflineSink final : public AudioSink {
  public:
    static constexpr uint32_t kBlock = 480;  // 10 ms at 48 kHz

    // `file` may be null: the frames are made and dropped.
    OfflineSink(Mixer& mixer, std::unique_ptr<WaveWriter> file);
    // Renders until `frame` frames have been made in all (nothing when that many already are).
    void renderUntil(uint64_t frame);
    // The same, for a time in seconds since the first frame.
    void renderUntilSeconds(double seconds);
    uint64_t frames() const { return frames_; }
    WaveWriter* file() const { return file_.get(); }

  private:
    Mixer& mixer_;
    std::unique_ptr<WaveWriter> file_;
    std::vector<float> block_;
    uint64_t frames_ = 0;
};

}  // namespace platform
