// AudioBackend: the seam between the audio components and whatever makes sound. Sources are
// numbered by the backend; every play request carries the source's settings and position, so a
// backend needs no other state from the scene. SilentAudioBackend plays nothing and records every
// request in order: tests read the record, and headless runs use it as is.
#pragma once

#include "platform/math/Math.h"
#include "platform/resources/AudioClip.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RolloffMode : int32_t { Logarithmic = 0, Linear = 1 };

// The two groups of sounds whose volumes are set apart: a source's own clip heard everywhere (not
// positional) is music; one-shots and positional sounds are effects.
enum class AudioBus : uint8_t { Effects = 0, Music = 1 };

// What a source sounds like. Volume and spatial blend arrive clamped to [0, 1].
struct SourceSettings {
    float volume = 1.f;
    float minDistance = 1.f;    // units: full loudness inside it
    float maxDistance = 500.f;  // units: attenuation stops here
    float spatialBlend = 0.f;   // 0 plain stereo, 1 fully positional
    RolloffMode rolloff = RolloffMode::Logarithmic;
    float dopplerLevel = 1.f;  // 0: no pitch shift from motion
    bool loop = false;
    Vec3 position{0.f};  // world position of the source's object

    bool operator==(const SourceSettings&) const = default;
};

class Context;

class AudioBackend {
  public:
    using SourceId = uint32_t;  // 0 is never a valid source

    virtual ~AudioBackend() = default;

    virtual SourceId createSource() = 0;
    virtual void destroySource(SourceId source) = 0;
    // Plays the clip from its beginning as the source's own clip, replacing the one before.
    virtual void play(SourceId source, const AudioClip& clip, const SourceSettings& settings) = 0;
    // Plays the clip once on top of whatever the source is playing; earlier one-shots go on.
    virtual void playOneShot(SourceId source, const AudioClip& clip, float volumeScale,
                             const SourceSettings& settings) = 0;
    // Silences the source's clip and every one-shot on it.
    virtual void stop(SourceId source) = 0;
    // Settings of a playing source changed (it moved, or a field was set).
    virtual void update(SourceId source, const SourceSettings& settings) = 0;
    virtual void setListener(Vec3 position, const Quat& rotation) = 0;
    // Whether update and setListener are worth calling every frame (false for silent backends).
    virtual bool wantsUpdates() const { return true; }
    // The gain of everything heard, 0..1 (the player's volume; 0 when muted).
    virtual void setMasterVolume(float /*volume*/) {}
    // Holds every sound where it is (the game paused, the window lost focus), or goes on.
    virtual void setPaused(bool /*paused*/) {}
    // The gain of one bus, 0..1, on top of the master volume.
    virtual void setBusVolume(AudioBus /*bus*/, float /*volume*/) {}

    // The game whose log takes this backend's lines: the audio system names it when it takes the
    // backend. Without one, lines go to the process's log.
    void setGame(const Context* game) { game_ = game; }

  protected:
    // Writes one line to the game's log (see setGame).
    void log(std::string_view line) const;

  private:
    const Context* game_ = nullptr;
};

// One recorded request of a SilentAudioBackend.
struct AudioRequest {
    enum class Kind { CreateSource, DestroySource, Play, PlayOneShot, Stop, Update, Listener };
    Kind kind;
    AudioBackend::SourceId source = 0;
    AudioClip clip;           // Play, PlayOneShot
    float volumeScale = 1.f;  // PlayOneShot
    SourceSettings settings;  // Play, PlayOneShot, Update
    Vec3 position{0.f};       // Listener
};

class SilentAudioBackend : public AudioBackend {
  public:
    // Without a record (a front end playing on when no device opened) nothing is kept, so a long
    // session does not grow it.
    explicit SilentAudioBackend(bool record = true) : record_(record) {}

    SourceId createSource() override;
    void destroySource(SourceId source) override;
    void play(SourceId source, const AudioClip& clip, const SourceSettings& settings) override;
    void playOneShot(SourceId source, const AudioClip& clip, float volumeScale,
                     const SourceSettings& settings) override;
    void stop(SourceId source) override;
    void update(SourceId source, const SourceSettings& settings) override;
    void setListener(Vec3 position, const Quat& rotation) override;
    bool wantsUpdates() const override { return false; }

    const std::vector<AudioRequest>& requests() const { return requests_; }
    // Requests of that kind, for the clip of that name when one is given.
    size_t count(AudioRequest::Kind kind, std::string_view clip = {}) const;
    // The requests of that kind, in order.
    std::vector<AudioRequest> of(AudioRequest::Kind kind) const;
    void clear() { requests_.clear(); }

  private:
    std::vector<AudioRequest> requests_;
    SourceId nextId_ = 0;
    bool record_ = true;
};

}  // namespace platform
