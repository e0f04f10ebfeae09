// AAudioSink: the phone's sound device. An AAudio output stream (float stereo, shared, in the
// low-latency performance mode, its buffer two bursts deep) whose data callback renders the
// engine's mix straight into the device's buffer on the platform's audio thread. When the device
// goes away (headphones unplugged, a Bluetooth set switched off) the stream's error callback hands
// the reopening to a thread of the sink's own, which closes the dead stream and opens a new one at
// the mixer's rate; the sound goes on. A device that cannot be had again after a few tries is
// lost, said once by the backend, and the game plays on silently.
#pragma once

#include "platform/audio/MixerBackend.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct AAudioStreamStruct;

namespace platform {
class Resources;
}

namespace backends {

class AAudioSink final : public platform::AudioSink {
  public:
    // Opens the output stream (not started yet); nullptr, with the reason in *why, when there is none.
    static std::unique_ptr<AAudioSink> open(std::string* why);
    ~AAudioSink() override;
    AAudioSink(const AAudioSink&) = delete;
    AAudioSink& operator=(const AAudioSink&) = delete;

    int sampleRate() const { return rate_; }
    // Starts the stream pulling from `mixer` (made at sampleRate(), outliving the sink).
    bool start(platform::Mixer& mixer, std::string* why);
    // Stops the stream while the game is away (no data callbacks, the device may sleep), and
    // starts it again; a stream reopened while paused stays stopped until resume. Safe from any
    // thread; pause waits until the stream has stopped.
    void pause();
    bool resume(std::string* why);
    bool lost() const override { return lost_.load(std::memory_order_acquire); }
    // Streams opened so far: 1, and one more for each time the device came back.
    int opens() const { return opens_.load(std::memory_order_acquire); }
    // Frames per burst of the stream now.
    int burst() const { return burst_.load(std::memory_order_acquire); }

  private:
    AAudioSink() = default;
    bool openStream(int rate, std::string* why);
    void closeStream(std::unique_lock<std::mutex>& lock);
    void reopenLoop();
    static int32_t onData(AAudioStreamStruct* stream, void* self, void* audio, int32_t frames);
    static void onError(AAudioStreamStruct* stream, void* self, int32_t error);

    std::mutex mutex_;  // the stream handle and the reopening (never taken by the data callback)
    std::condition_variable wake_;
    AAudioStreamStruct* stream_ = nullptr;
    platform::Mixer* mixer_ = nullptr;
    int rate_ = 48000;
    std::atomic<int> burst_{0};
    std::atomic<int> opens_{0};
    std::atomic<bool> lost_{false};
    bool disconnected_ = false;  // under mutex_: the reopening thread has work
    bool paused_ = false;        // under mutex_
    bool stopping_ = false;      // under mutex_: pause is stopping stream_ without the lock
    bool quit_ = false;          // under mutex_
    std::thread reopener_;
};

struct PhoneAudioOptions {
    std::string synthData = "audio/synth";
    std::function<void(const std::string&)> say;  // the game's log when empty
};

// The mixer on an AAudio stream with every clip of `resources` synthesized, or the silent backend
// when no stream opens (said once).
std::unique_ptr<platform::AudioBackend> openPhoneAudio(platform::Resources& resources,
                                                       const PhoneAudioOptions& options = {});

}  // namespace backends
