// Clip and one-shot playback on the scene's audio backend, timed in game time.
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"

#include <algorithm>

namespace platform {

void AudioSource::bind(KindBuilder<AudioSource>& k) {
    k.name("AudioSource");
    k.field<&AudioSource::clip>("clip");
    k.field<&AudioSource::volume>("volume");
    k.field<&AudioSource::minDistance>("minDistance");
    k.field<&AudioSource::maxDistance>("maxDistance");
    k.field<&AudioSource::spatialBlend>("spatialBlend");
    k.field<&AudioSource::rolloffMode>("rolloffMode");
    k.field<&AudioSource::dopplerLevel>("dopplerLevel");
    k.field<&AudioSource::loop>("loop");
    k.op<&AudioSource::play>("play");
    k.op<&AudioSource::stop>("stop");
}

void AudioSource::onCreate() {
    system_ = &scene().service<AudioSystem>();
    system_->add(*this);
    // Room for the one-shots a source plays over each other, so its first sounds allocate nothing.
    oneShotEnds_.reserve(kOverlappingOneShots);
}

// The backend source is released while system_ can still reach it. Clearing both members
// afterwards makes a second call return at once and leaves ensureSource() returning 0.
void AudioSource::onDestroy() {
    if (!system_) return;
    if (source_) system_->backend().destroySource(source_);
    system_->remove(*this);
    system_ = nullptr;
    source_ = 0;
}

// Creates the backend source on first use, so a component that never plays holds none. Returns 0
// before onCreate and after onDestroy, which play() and playOneShot() take as a reason to do
// nothing.
AudioBackend::SourceId AudioSource::ensureSource() {
    if (!system_) return 0;
    if (!source_) source_ = system_->backend().createSource();
    return source_;
}

// Clamps only volume and spatial blend, as the backend expects: a volume of 1.5 is sent as 1,
// while the field itself keeps 1.5.
SourceSettings AudioSource::settings() const {
    SourceSettings s;
    s.volume = std::clamp(volume, 0.f, 1.f);
    s.minDistance = minDistance;
    s.maxDistance = maxDistance;
    s.spatialBlend = std::clamp(spatialBlend, 0.f, 1.f);
    s.rolloff = rolloffMode;
    s.dopplerLevel = dopplerLevel;
    s.loop = loop;
    s.position = transform().position();
    return s;
}

// A sound whose end equals now is over, matching the strict comparison in isPlaying(). A looping
// clip is never expired here.
void AudioSource::prune(double now) {
    std::erase_if(oneShotEnds_, [now](double end) { return end <= now; });
    if (playing_ && !loop && clipEnd_ <= now) playing_ = false;
}

void AudioSource::play() {
    if (!ensureSource()) return;
    if (!clip) {
        if (playing_) system_->backend().stop(source_);
        playing_ = false;
        return;
    }
    lastSent_ = settings();
    system_->backend().play(source_, clip, lastSent_);
    playing_ = true;
    // The end is worked out from scene time, without asking the backend: a 0.5 s clip started at
    // 10 ends at 10.5.
    clipEnd_ = scene().time() + static_cast<double>(clip.length);
}

void AudioSource::playOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!oneShot || !ensureSource()) return;
    const double now = scene().time();
    // Dropping finished one-shots before adding the new one keeps the list down to those still
    // sounding.
    prune(now);
    lastSent_ = settings();
    // A negative scale becomes 0; one above 1 passes unchanged.
    system_->backend().playOneShot(source_, oneShot, std::max(volumeScale, 0.f), lastSent_);
    oneShotEnds_.push_back(now + static_cast<double>(oneShot.length));
}

void AudioSource::stop() {
    if (source_ && system_) system_->backend().stop(source_);
    playing_ = false;
    // The backend's stop also silences one-shots, so their end times must go too, or isPlaying()
    // would stay true.
    oneShotEnds_.clear();
}

// Compares times itself, since a const method can't prune. With the clip ending at 10.5 and a
// one-shot at 10.75, it is true at 10.6 and false at 10.75.
bool AudioSource::isPlaying() const {
    const double now = scene().time();
    if (playing_ && (loop || clipEnd_ > now)) return true;
    return std::any_of(oneShotEnds_.begin(), oneShotEnds_.end(), [now](double end) { return end > now; });
}

}  // namespace platform
