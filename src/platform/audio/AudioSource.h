// AudioSource: a component that plays clips through the scene's audio backend. It plays one clip
// of its own (play, stop, loop) and any number of overlapping one-shots on top. Game time decides
// when a sound is over: a non-looping clip played at time t stops playing at t + its length, and
// isPlaying() says so without any call to the backend. Settings are read at each play, so fields
// set before play take effect at once. The backend source is made on the first play.
#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClipField.h"
#include "platform/core/Component.h"

#include <vector>

namespace platform {

class AudioSystem;

class AudioSource : public Component {
  public:
    static void bind(KindBuilder<AudioSource>& k);

    AudioClip clip;
    float volume = 1.f;         // values above 1 play at full volume, below 0 are silent
    float minDistance = 1.f;    // units
    float maxDistance = 500.f;  // units
    float spatialBlend = 0.f;   // 0 non-positional .. 1 fully positional
    RolloffMode rolloffMode = RolloffMode::Logarithmic;
    float dopplerLevel = 1.f;
    bool loop = false;

    // Plays `clip` from its beginning (an empty clip plays nothing and stops the source's own clip).
    void play();
    // Plays `oneShot` once on top of everything else on this source, at volume × volumeScale.
    void playOneShot(const AudioClip& oneShot, float volumeScale = 1.f);
    // Silences the source's clip and its one-shots.
    void stop();
    // The source's clip or one of its one-shots is still sounding at the current game time.
    bool isPlaying() const;
    // The settings the backend gets: clamped volume and blend, and the object's world position.
    SourceSettings settings() const;

    AudioBackend::SourceId backendSource() const { return source_; }

    void onCreate() override;
    void onDestroy() override;

  private:
    friend class AudioSystem;

    AudioBackend::SourceId ensureSource();
    void prune(double now);

    AudioSystem* system_ = nullptr;
    AudioBackend::SourceId source_ = 0;
    bool playing_ = false;  // own clip
    double clipEnd_ = 0.0;  // game time the own clip ends (unless looping)
    static constexpr size_t kOverlappingOneShots = 8;
    std::vector<double> oneShotEnds_;
    SourceSettings lastSent_;
};

}  // namespace platform
