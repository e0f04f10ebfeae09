// OpenAlBackend: real sound through OpenAL Soft. Clips are synthesized once at start, one at a
// time, and kept only as AL buffers by name (the CPU samples are dropped once uploaded); the audio layer's
// sources map onto a fixed pool of AL voices, so steady play allocates nothing (a one-shot takes a free
// voice, finished voices are reclaimed, and when all are busy the oldest one-shot gives its voice up). A
// device that cannot be opened gives no backend (openAudio falls back to the silent one and says so once); a
// device lost while playing turns this backend silent with one line in the log, and the game plays on.
#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/Synth.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Resources;
}

namespace backends {

class OpenAlBackend final : public platform::AudioBackend {
  public:
    static constexpr int kVoices = 48;

    // Opens the default device (OpenAL Soft's configuration picks it: ALSOFT_CONF, ALSOFT_DRIVERS).
    // nullptr when no device opens, with the reason in *why.
    static std::unique_ptr<OpenAlBackend> open(std::string* why);
    // Loads clips into the device by name (a name already loaded keeps its first clip). The device
    // keeps its own copy: the caller may free the samples as soon as this returns, and nothing
    // here asks for them again (replays play the device's copy).
    void addClips(const std::vector<platform::SynthClip>& clips);
    // One clip; false when the device would not take it (said in the log; the clip stays silent).
    bool addClip(const platform::SynthClip& clip);
    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    SourceId createSource() override;
    void destroySource(SourceId source) override;
    void play(SourceId source, const platform::AudioClip& clip,
              const platform::SourceSettings& settings) override;
    void playOneShot(SourceId source, const platform::AudioClip& clip, float volumeScale,
                     const platform::SourceSettings& settings) override;
    void stop(SourceId source) override;
    void update(SourceId source, const platform::SourceSettings& settings) override;
    void setListener(platform::Vec3 position, const platform::Quat& rotation) override;
    void setMasterVolume(float volume) override;
    void setPaused(bool paused) override;

    // The device's own clock: seconds of sound it has mixed since it opened (tests line the
    // written file up with it). 0 where the device cannot tell.
    double deviceSeconds() const;
    // Voices sounding now (not reclaimed yet).
    int busyVoices() const;
    // The device went away (unplugged); everything after plays nothing.
    bool lost() const { return lost_; }
    // Where the one line about a lost device goes (the log when empty).
    void setSay(std::function<void(const std::string&)> say) { say_ = std::move(say); }

  private:
    struct Voice {
        uint32_t al = 0;
        SourceId owner = 0;  // 0: free
        bool oneShot = false;
        float volumeScale = 1.f;
        uint64_t started = 0;  // order of starting, for stealing the oldest
    };
    struct Logical {
        uint16_t generation = 0;
        bool used = false;
        platform::SourceSettings settings;
    };

    OpenAlBackend() = default;
    Logical* find(SourceId id);
    uint32_t bufferOf(const platform::AudioClip& clip, uint32_t& repeats) const;
    int acquireVoice();
    void release(Voice& v);
    void apply(Voice& v, const platform::SourceSettings& s);
    void start(SourceId source, const platform::AudioClip& clip, const platform::SourceSettings& s,
               bool oneShot, float volumeScale);
    bool checkConnected();
    void makeCurrent() const;

    void* device_ = nullptr;   // ALCdevice: kept opaque so the AL headers stay out of this one
    void* context_ = nullptr;  // ALCcontext
    std::map<std::string, std::pair<uint32_t, uint32_t>, std::less<>> buffers_;  // name -> (buffer, repeats)
    std::vector<Voice> voices_;
    std::vector<Logical> logical_;
    std::vector<uint16_t> freeLogical_;
    uint64_t starts_ = 0;
    platform::Vec3 listenerPos_{0.f};
    platform::Quat listenerRot_{1.f, 0.f, 0.f, 0.f};
    bool lost_ = false;
    bool paused_ = false;
    bool hasDisconnect_ = false;
    std::vector<uint32_t> queue_;  // scratch for queueing a clip's repeats (reserved once)
    std::function<void(const std::string&)> say_;
};

struct AudioOptions {
    std::string synthData = "audio/synth";  // data asset with the clip descriptions
    // Where what is worth saying goes (no device, a bad clip description, the device lost while
    // playing): the game's log when empty, else this, for a front end whose log is not shown.
    std::function<void(const std::string&)> say;
};

// The OpenAL backend with every clip of `resources` synthesized (a game's resources: its scene
// must exist), or the silent backend when no device opens, which is said once; a clip whose
// description is bad is said and stays silent. Front ends that want real sound call this; the
// simulator stays on its own backend.
std::unique_ptr<platform::AudioBackend> openAudio(platform::Resources& resources,
                                                  const AudioOptions& options = {});

}  // namespace backends
