// The scene's audio service.
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// The static lives inside the function, so it is built on the first call, even if that comes while
// other globals are still being set up. It starts out empty, which the constructor tests for
// because calling an empty std::function throws.
AudioSystem::BackendFactory& defaultFactory() {
    static AudioSystem::BackendFactory factory;
    return factory;
}
}  // namespace

AudioSystem::AudioSystem(Scene& scene) : scene_(scene) {
    if (defaultFactory()) backend_ = defaultFactory()();
    if (!backend_) backend_ = std::make_unique<SilentAudioBackend>();
    backend_->setGame(&scene_);
}

void AudioBackend::log(std::string_view line) const {
    if (game_)
        game_->log(line);
    else
        platform::log(line);
}

AudioSystem::~AudioSystem() {
    // A listener that outlives this service finds a null system_ in its onDestroy and skips
    // remove() on a dead object.
    for (AudioSource* s : sources_) s->system_ = nullptr;
    for (AudioListener* l : listeners_) l->system_ = nullptr;
}

void AudioSystem::setDefaultBackendFactory(BackendFactory factory) {
    defaultFactory() = std::move(factory);
}

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    backend_->setGame(&scene_);
    // A new backend knows nothing of what was set before, so the stored volume, mute, pause and
    // any bus volume other than 1 are handed over again.
    backend_->setMasterVolume(muted_ ? 0.f : volume_);
    if (paused_) backend_->setPaused(true);
    for (AudioBus bus : {AudioBus::Effects, AudioBus::Music})
        if (busVolume(bus) != 1.f) backend_->setBusVolume(bus, busVolume(bus));
    for (AudioSource* s : sources_) {
        // The ids belonged to the old backend. Zero makes runStage pass the source over until it
        // has a new one.
        s->source_ = 0;
        s->playing_ = false;
        s->oneShotEnds_.clear();
    }
}

void AudioSystem::setMasterVolume(float volume) {
    // Clamping would let NaN through, so a value that is not finite becomes full volume instead.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 1.f;
    backend_->setMasterVolume(muted_ ? 0.f : volume_);
}

void AudioSystem::setBusVolume(AudioBus bus, float volume) {
    float& v = bus_[static_cast<size_t>(bus)];
    v = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 1.f;
    backend_->setBusVolume(bus, v);
}

void AudioSystem::setMuted(bool muted) {
    muted_ = muted;
    backend_->setMasterVolume(muted_ ? 0.f : volume_);
}

void AudioSystem::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    backend_->setPaused(paused);
}

AudioListener* AudioSystem::listener() const {
    for (AudioListener* l : listeners_)
        if (l->object().activeInHierarchy()) return l;
    return nullptr;
}

void AudioSystem::remove(AudioSource& s) {
    std::erase(sources_, &s);
}
void AudioSystem::remove(AudioListener& l) {
    std::erase(listeners_, &l);
}

void AudioSystem::runStage(FrameStage stage) {
    if (stage != FrameStage::Input || !backend_->wantsUpdates()) return;
    if (AudioListener* l = listener())
        backend_->setListener(l->transform().position(), l->transform().rotation());
    for (AudioSource* s : sources_) {
        // A source that has not played on this backend has id 0, and a finished one needs no more
        // updates.
        if (!s->source_ || !s->isPlaying()) continue;
        SourceSettings now = s->settings();
        // Comparing with the last settings sent keeps a source that stands still from costing a
        // backend call each frame.
        if (now == s->lastSent_) continue;
        s->lastSent_ = now;
        backend_->update(s->source_, now);
    }
}

}  // namespace platform
