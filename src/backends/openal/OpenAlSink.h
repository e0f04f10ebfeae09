// OpenAlSink: OpenAL Soft as the sound device only. One streaming source is fed with a few short
// queued buffers of the engine's mix, rendered at the device's own rate; OpenAL keeps what it does
// well (the sound card, resampling to it, device loss). On the desktop a thread of the sink's own
// keeps the queue full; where there are no threads (the browser) the page calls pump() every frame
// and the queue is longer. A device that cannot be opened gives no sink (openAudio falls back to
// the silent backend and says so once); a device lost while playing stops the pulling, said once,
// and the game plays on.
#pragma once

#include "platform/audio/MixerBackend.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class Resources;
}

namespace backends {

class OpenAlSink final : public platform::AudioSink {
  public:
    enum class Pull { Thread, Pump };
    // Opens the default device (OpenAL Soft's configuration picks it: ALSOFT_CONF, ALSOFT_DRIVERS);
    // nullptr when no device opens, with the reason in *why. Nothing is pulled before start().
    // A `rate` above 0 asks the device to mix at it (sampleRate() says what it took).
    static std::unique_ptr<OpenAlSink> open(std::string* why, Pull pull = Pull::Thread, int rate = 0);
    ~OpenAlSink() override;
    OpenAlSink(const OpenAlSink&) = delete;
    OpenAlSink& operator=(const OpenAlSink&) = delete;

    // The device's mixing rate: the mixer renders at it.
    int sampleRate() const { return rate_; }
    // Pulls from `mixer` (made at sampleRate(), outliving the sink) from now on.
    void start(platform::Mixer& mixer);
    // Refills the queue on the caller's thread (Pull::Pump).
    void pump();
    bool lost() const override { return lost_.load(std::memory_order_acquire); }
    // The device's own clock: seconds of sound it has mixed since it opened (tests line the written
    // file up with it). 0 where the device cannot tell.
    double deviceSeconds() const;
    // Frames in one queued buffer, and how many buffers are kept queued now.
    uint32_t blockFrames() const { return blockFrames_; }
    int blocks() const { return queued_.load(std::memory_order_relaxed); }

  private:
    OpenAlSink() = default;
    void makeCurrent() const;
    void fill();
    void run();
    bool connected();

    void* device_ = nullptr;   // ALCdevice: kept opaque so the AL headers stay out of this one
    void* context_ = nullptr;  // ALCcontext
    uint32_t source_ = 0;
    std::vector<uint32_t> buffers_;
    std::vector<uint32_t> free_;  // buffers not queued
    platform::Mixer* mixer_ = nullptr;
    Pull pull_ = Pull::Thread;
    int rate_ = 48000;
    uint32_t blockFrames_ = 240;
    bool float32_ = false;
    bool hasDisconnect_ = false;
    bool started_ = false;
    std::atomic<int> queued_{5};
    std::vector<float> block_;
    std::vector<int16_t> block16_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> lost_{false};
    std::thread thread_;
};

struct AudioOptions {
    std::string synthData = "audio/synth";  // data asset with the clip descriptions
    // Where what is worth saying goes (no device, a bad clip description, the device lost while
    // playing): the game's log when empty, else this, for a front end whose log is not shown.
    std::function<void(const std::string&)> say;
};

// The mixer on an OpenAL device, pulling, without clips yet; nullptr when no device opens (the
// reason in *why).
std::unique_ptr<platform::MixerBackend> openOpenAl(std::string* why,
                                                   OpenAlSink::Pull pull = OpenAlSink::Pull::Thread);

// The same with every clip of `resources` synthesized (a game's resources: its scene must exist),
// or the silent backend when no device opens, which is said once; a clip whose description is bad
// is said and stays silent. Front ends that want real sound call this; the simulator stays on its
// own backend.
std::unique_ptr<platform::AudioBackend> openAudio(platform::Resources& resources,
                                                  const AudioOptions& options = {});

}  // namespace backends
