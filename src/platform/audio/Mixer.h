// Mixer: the engine's own mixing. A device sink pulls finished float stereo frames from render() at
// the device's rate and block size, on whatever thread the device calls from; the game thread
// changes what plays only through commands (start, stop, new gains, bus and master volumes, pause),
// which travel through a single-producer, single-consumer queue. render() takes no lock and
// allocates nothing: the voice pool, the queue and the clips' samples are all made beforehand.
//
// Voices play mono clips (resampled linearly to the mixer's rate), once, a given number of periods
// (a tune made of one loop period), or looping until stopped. Every start, stop and change of gain
// is ramped over a few milliseconds so that none of them clicks. At most kVoices voices sound at
// once; when all are taken, the oldest one-shot gives way to the newest sound (a source's own clip,
// such as the music, is never cut for a one-shot).
#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/SpscQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct SynthClip;

// A clip's samples as the mixer keeps them: one period of 16-bit mono, with one guard sample past
// its end (the period's first sample where it repeats, else silence) so that interpolation never
// looks outside the array.
struct MixClip {
    std::string name;
    int sampleRate = 44100;
    uint32_t frames = 0;   // of one period, guard not counted
    uint32_t repeats = 1;  // periods in a row that make the clip
    std::vector<int16_t> samples;

    static MixClip from(const SynthClip& clip);
};

// Left and right gains of a sound heard from a listener.
struct StereoGain {
    float left = 1.f;
    float right = 1.f;
};

// The distance model: how loud a source with these settings is in each ear of a listener at
// `listener` facing `rotation` (the listener's +x is its right). A non-positional source (blend 0)
// is heard at its volume in both ears. A positional one is attenuated by its roll-off between its
// minimum and maximum distance (logarithmic: min / distance; linear: falling to 0 at the maximum),
// never below the value at the maximum (the floor), and panned by its direction at constant power
// (1 in each ear straight ahead). A blend between 0 and 1 mixes the two. The volume is not applied.
StereoGain spatialGain(const SourceSettings& settings, Vec3 listener, const Quat& rotation);

class Mixer {
  public:
    static constexpr int kVoices = 48;
    // The longest block one render() call mixes at a time; longer calls are mixed in pieces.
    static constexpr uint32_t kMaxBlock = 1024;

    explicit Mixer(int sampleRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int sampleRate() const { return rate_; }

    // --- the game's thread ----------------------------------------------------------------
    // Plays `clip` (which must outlive the mixer) for `source`. An own clip replaces the source's
    // earlier own clip; a one-shot plays on top of everything. `volume` is the source's (0..1) and
    // `scale` the one-shot's own factor: the voice plays at min(1, volume * scale) times `gain`.
    void start(uint32_t source, const MixClip& clip, bool own, bool loop, AudioBus bus, float volume,
               float scale, StereoGain gain);
    // Fades out every voice of the source.
    void stop(uint32_t source);
    // New volume, gains and looping for every voice of the source (a one-shot never loops).
    void update(uint32_t source, float volume, StereoGain gain, bool loop);
    void setBusVolume(AudioBus bus, float volume);
    // Everything heard is multiplied by it (0 mutes).
    void setMasterVolume(float volume);
    // Paused, the mix fades to silence and then every voice holds where it is until resumed.
    void setPaused(bool paused);
    // Commands that did not fit in the queue wait on this side; each command call sends them
    // first. True when none waits.
    bool flush();

    // --- the device's thread --------------------------------------------------------------
    // Writes `frames` interleaved stereo frames (2 * frames floats) of the current mix to `out`.
    void render(float* out, uint32_t frames);

    // Either thread: frames rendered since the start, and voices sounding (not fading out) after
    // the last render.
    uint64_t framesRendered() const { return rendered_.load(std::memory_order_acquire); }
    int busyVoices() const { return busy_.load(std::memory_order_acquire); }

  private:
    struct Command {
        enum class Kind : uint8_t { Start, Stop, Update, Bus, Master, Pause };
        Kind kind = Kind::Start;
        bool own = false;
        bool loop = false;
        AudioBus bus = AudioBus::Effects;
        uint32_t source = 0;
        const MixClip* clip = nullptr;
        float volume = 1.f;
        float scale = 1.f;
        StereoGain gain;
    };
    struct Voice {
        const MixClip* clip = nullptr;  // null: free
        uint32_t source = 0;
        bool own = false;
        bool loop = false;
        bool releasing = false;  // fading out, then free
        AudioBus bus = AudioBus::Effects;
        uint64_t order = 0;        // when it started, for giving way
        uint64_t position = 0;     // in the period, 32.32 fixed-point frames of the clip
        uint64_t step = 0;         // per output frame, 32.32
        uint32_t periodsLeft = 0;  // after the current one
        float scale = 1.f;
        float volume = 1.f;
        StereoGain gain;                // of the source
        float left = 0.f, right = 0.f;  // gain now, bus included
        float targetLeft = 0.f, targetRight = 0.f;
        float stepLeft = 0.f, stepRight = 0.f;  // per frame while ramping
        uint32_t rampLeft = 0;                  // frames of ramp to go
    };

    void send(const Command& c);
    void apply(const Command& c);
    void startVoice(const Command& c);
    void retarget(Voice& v, uint32_t rampFrames);
    void release(Voice& v, uint32_t rampFrames);
    void mixVoice(Voice& v, float* out, uint32_t frames);
    void renderBlock(float* out, uint32_t frames);

    int rate_;
    uint32_t rampFrames_;    // a change of gain or a stop
    uint32_t attackFrames_;  // a start
    SpscQueue<Command, 1024> queue_;
    std::vector<Command> waiting_;  // game side: did not fit in the queue

    // Device side only.
    std::array<Voice, 2 * kVoices> voices_{};  // half of them for sounds fading out after giving way
    std::array<float, 2> bus_{1.f, 1.f};
    float master_ = 1.f;  // target, pause included
    float masterNow_ = 1.f;
    float masterVolume_ = 1.f;
    bool paused_ = false;
    uint64_t starts_ = 0;
    std::atomic<uint64_t> rendered_{0};
    std::atomic<int> busy_{0};
};

}  // namespace platform
