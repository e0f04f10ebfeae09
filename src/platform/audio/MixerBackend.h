// MixerBackend: the audio backend every platform plays through. It turns the audio layer's
// requests (sources, plays, one-shots, moves of the listener) into commands for the engine's Mixer,
// working out each source's gains from the distance model on the game's thread, and owns the
// device sink that pulls the mixed frames: OpenAL Soft on the desktop and in the browser, AAudio on
// the phone, a wave file or nothing offline. A sink only moves finished blocks, so a run sounds the
// same on each of them.
#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/Mixer.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Resources;

// What pulls frames from a mixer and hands them to a device. It is made for one mixer, pulls from
// the time it is made, and has stopped pulling once destroyed.
class AudioSink {
  public:
    virtual ~AudioSink() = default;
    // The device went away and could not be had again: nothing is pulled any more.
    virtual bool lost() const { return false; }
};

class MixerBackend final : public AudioBackend {
  public:
    explicit MixerBackend(int sampleRate);
    ~MixerBackend() override;  // the sink stops pulling before the mixer goes
    MixerBackend(const MixerBackend&) = delete;
    MixerBackend& operator=(const MixerBackend&) = delete;

    Mixer& mixer() { return *mixer_; }
    void setSink(std::unique_ptr<AudioSink> sink) { sink_ = std::move(sink); }
    AudioSink* sink() const { return sink_.get(); }

    // A clip's samples by name (a name already there keeps its first clip). False for a clip
    // without samples. The samples are copied: the caller may drop them.
    bool addClip(const SynthClip& clip);
    void addClips(const std::vector<SynthClip>& clips);
    // Every clip of `resources` made from the clip descriptions `synthData`; each problem is
    // handed to `say` (a bad description: that clip stays silent).
    void synthesize(Resources& resources, const std::string& synthData,
                    const std::function<void(const std::string&)>& say);
    const MixClip* clip(std::string_view name) const;

    int busyVoices() const { return mixer_->busyVoices(); }
    // The sink lost its device: what plays from then on is not heard.
    bool lost() const { return sink_ && sink_->lost(); }
    // Where the one line about a lost device goes (the log when empty).
    void setSay(std::function<void(const std::string&)> say) { say_ = std::move(say); }

    SourceId createSource() override;
    void destroySource(SourceId source) override;
    void play(SourceId source, const AudioClip& clip, const SourceSettings& settings) override;
    void playOneShot(SourceId source, const AudioClip& clip, float volumeScale,
                     const SourceSettings& settings) override;
    void stop(SourceId source) override;
    void update(SourceId source, const SourceSettings& settings) override;
    void setListener(Vec3 position, const Quat& rotation) override;
    void setMasterVolume(float volume) override { mixer_->setMasterVolume(volume); }
    void setPaused(bool paused) override { mixer_->setPaused(paused); }
    void setBusVolume(AudioBus bus, float volume) override { mixer_->setBusVolume(bus, volume); }

  private:
    struct Logical {
        uint16_t generation = 0;
        bool used = false;
        SourceSettings settings;
    };
    Logical* find(SourceId id);
    bool heard();
    StereoGain gainOf(const SourceSettings& s) const { return spatialGain(s, listenerPos_, listenerRot_); }

    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<AudioSink> sink_;
    std::vector<std::unique_ptr<MixClip>> clips_;
    std::map<std::string, const MixClip*, std::less<>> byName_;
    std::vector<Logical> logical_;
    std::vector<uint16_t> freeLogical_;
    Vec3 listenerPos_{0.f};
    Quat listenerRot_{1.f, 0.f, 0.f, 0.f};
    bool lostSaid_ = false;
    std::function<void(const std::string&)> say_;
};

}  // namespace platform
