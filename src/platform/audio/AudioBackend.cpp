// The silent backend's record of requests.
#include "platform/audio/AudioBackend.h"

namespace platform {

using Kind = AudioRequest::Kind;

namespace {
// Builds one record entry, copying the clip and settings so that later changes by the caller don't
// alter what was recorded. A null clip or settings pointer leaves the defaults in that field.
AudioRequest request(Kind kind, AudioBackend::SourceId source, const AudioClip* clip = nullptr,
                     float volumeScale = 1.f, const SourceSettings* settings = nullptr) {
    AudioRequest r{
        kind,     source, clip ? *clip : AudioClip{}, volumeScale, settings ? *settings : SourceSettings{},
        Vec3(0.f)};
    return r;
}
}  // namespace

AudioBackend::SourceId SilentAudioBackend::createSource() {
    // Incrementing before use makes the first id 1, which keeps 0 free as the invalid source. Ids
    // are handed out even when nothing is recorded, because AudioSource takes 0 as a reason not to
    // play.
    SourceId id = ++nextId_;
    if (record_) requests_.push_back(request(Kind::CreateSource, id));
    return id;
}

void SilentAudioBackend::destroySource(SourceId source) {
    if (record_) requests_.push_back(request(Kind::DestroySource, source));
}

void SilentAudioBackend::play(SourceId source, const AudioClip& clip, const SourceSettings& settings) {
    if (record_) requests_.push_back(request(Kind::Play, source, &clip, 1.f, &settings));
}

void SilentAudioBackend::playOneShot(SourceId source, const AudioClip& clip, float volumeScale,
                                     const SourceSettings& settings) {
    if (record_) requests_.push_back(request(Kind::PlayOneShot, source, &clip, volumeScale, &settings));
}

void SilentAudioBackend::stop(SourceId source) {
    if (record_) requests_.push_back(request(Kind::Stop, source));
}

void SilentAudioBackend::update(SourceId source, const SourceSettings& settings) {
    if (record_) requests_.push_back(request(Kind::Update, source, nullptr, 1.f, &settings));
}

void SilentAudioBackend::setListener(Vec3 position, const Quat&) {
    if (!record_) return;
    // The listener belongs to no source, so the entry carries 0. Only the position is kept; the
    // rotation is dropped.
    AudioRequest r = request(Kind::Listener, 0);
    r.position = position;
    requests_.push_back(std::move(r));
}

// An empty name matches every clip. After play "Jump", play "Coin" and a one-shot of "Jump",
// count(Play) is 2 and count(Play, "Jump") is 1.
size_t SilentAudioBackend::count(Kind kind, std::string_view clip) const {
    size_t n = 0;
    for (const auto& r : requests_)
        if (r.kind == kind && (clip.empty() || r.clip.name == clip)) ++n;
    return n;
}

// Returns copies, so the result stays usable after clear() or further requests.
std::vector<AudioRequest> SilentAudioBackend::of(Kind kind) const {
    std::vector<AudioRequest> out;
    for (const auto& r : requests_)
        if (r.kind == kind) out.push_back(r);
    return out;
}

}  // namespace platform
