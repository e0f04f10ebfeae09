// AudioSystem: the scene's audio service. It owns the backend that every AudioSource and the
// AudioListener of the scene talk to, and, in the frame's input stage, hands the backend the
// listener's place and the places of playing sources that moved (only for backends that want
// updates). Each scene gets the backend the default factory makes (silent unless a front end
// installs another); setBackend replaces it for one scene.
#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/core/Scene.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class AudioSource;
class AudioListener;

class AudioSystem : public SceneService {
  public:
    using BackendFactory = std::function<std::unique_ptr<AudioBackend>()>;

    explicit AudioSystem(Scene& scene);
    ~AudioSystem() override;

    // The factory that scenes created from now on take their backend from; an empty factory, or
    // one that returns nullptr (no device could be opened), gives the silent backend.
    static void setDefaultBackendFactory(BackendFactory factory);

    AudioBackend& backend() { return *backend_; }
    // The backend as a silent one (its record), or nullptr when another kind is in use.
    SilentAudioBackend* silentBackend() { return dynamic_cast<SilentAudioBackend*>(backend_.get()); }
    // Replaces the backend; sources made on the old one are made again on the new one when they
    // next play (what was sounding stops with the old backend).
    void setBackend(std::unique_ptr<AudioBackend> backend);

    // The player's volume (0..1, kept across backends) and mute; the backend hears the product.
    void setMasterVolume(float volume);
    float masterVolume() const { return volume_; }
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // The volume of music or of effects (0..1, kept across backends), under the master volume.
    void setBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const { return bus_[static_cast<size_t>(bus)]; }
    // Sound holds while the game is paused (focus lost) and goes on with it.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    // The listener positional sounds are heard from: the first active one, or nullptr.
    AudioListener* listener() const;

    void runStage(FrameStage stage) override;
    unsigned stages() const override { return stageBit(FrameStage::Input); }

  private:
    friend class AudioSource;
    friend class AudioListener;

    void add(AudioSource& s) { sources_.push_back(&s); }
    void remove(AudioSource& s);
    void add(AudioListener& l) { listeners_.push_back(&l); }
    void remove(AudioListener& l);

    Scene& scene_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    float volume_ = 1.f;
    std::array<float, 2> bus_{1.f, 1.f};
    bool muted_ = false;
    bool paused_ = false;
};

}  // namespace platform
