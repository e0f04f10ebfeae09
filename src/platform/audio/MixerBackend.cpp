// The audio layer's requests as mixer commands.
#include "platform/audio/MixerBackend.h"

#include "platform/audio/Synth.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace platform {

namespace {
// Turns the audio layer's source ids and play requests into mixer commands, with clips looked up
// by name. A source id packs a slot's generation above its one-based index, and find() checks
// both, so an id kept past destroySource() is ignored instead of reaching the slot's next owner.
// Each slot in logical_ keeps the last settings it accepted, from which setListener() works out
// gains again without asking the caller. A clip has to be added before a play names it; otherwise
// that play starts nothing.
constexpr uint32_t kIndexBits = 16;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
}  // namespace

MixerBackend::MixerBackend(int sampleRate) : mixer_(std::make_unique<Mixer>(sampleRate)) {
    logical_.reserve(256);
}

MixerBackend::~MixerBackend() {
    // Members are destroyed in reverse order of declaration, so clips_ would be freed before
    // sink_; the explicit reset ends the pulling while the clips still exist.
    sink_.reset();
}

bool MixerBackend::addClip(const SynthClip& c) {
    if (c.pcm.empty()) return false;
    if (byName_.count(c.name)) return true;
    // Each clip is allocated on its own, so the pointers in byName_ stay valid when clips_ grows.
    clips_.push_back(std::make_unique<MixClip>(MixClip::from(c)));
    byName_.emplace(c.name, clips_.back().get());
    return true;
}

void MixerBackend::addClips(const std::vector<SynthClip>& clips) {
    for (const SynthClip& c : clips) addClip(c);
}

void MixerBackend::synthesize(Resources& resources, const std::string& synthData,
                              const std::function<void(const std::string&)>& say) {
    std::string error;
    auto data = resources.loadData(synthData, &error);
    if (!data) {
        say((error.empty() ? "no clip descriptions (" + synthData + ")" : error) +
            "; every clip stays silent");
        return;
    }
    // Each clip is kept as soon as it is made and its samples dropped, so at most one clip's
    // samples are held twice.
    const std::vector<std::string> errors =
        synthesizeClips(*data, resources.clips(), synthData + ".json", [this](SynthClip& clip) {
            addClip(clip);
            clip.pcm = {};
        });
    for (const std::string& e : errors) say(e);
}

const MixClip* MixerBackend::clip(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

MixerBackend::Logical* MixerBackend::find(SourceId id) {
    const uint32_t index = id & kIndexMask;
    // Index 0 belongs to no slot, so the 0 that createSource() returns when full finds nothing
    // here.
    if (index == 0 || index > logical_.size()) return nullptr;
    Logical& l = logical_[index - 1];
    return l.used && l.generation == (id >> kIndexBits) ? &l : nullptr;
}

bool MixerBackend::heard() {
    if (!lost()) return true;
    if (!lostSaid_) {
        // Set on the first loss noticed, which keeps this to one line however many requests
        // follow.
        lostSaid_ = true;
        const std::string line = "sound: the audio device was lost; the game plays on without sound";
        if (say_)
            say_(line);
        else
            log(line);
    }
    return false;
}

AudioBackend::SourceId MixerBackend::createSource() {
    uint32_t index;
    if (!freeLogical_.empty()) {
        index = freeLogical_.back();
        freeLogical_.pop_back();
    } else {
        // The index has 16 bits and starts at 1, so 65535 slots are the limit; 0 tells the caller
        // that none is left.
        if (logical_.size() >= kIndexMask) return 0;
        logical_.emplace_back();
        index = static_cast<uint32_t>(logical_.size());
    }
    Logical& l = logical_[index - 1];
    l.used = true;
    l.settings = {};
    // Slot 5 with generation 2 gives 2 * 65536 + 5 = 131077.
    return (static_cast<uint32_t>(l.generation) << kIndexBits) | index;
}

void MixerBackend::destroySource(SourceId source) {
    Logical* l = find(source);
    if (!l) return;
    mixer_->stop(source);
    l->used = false;
    // From here the old id no longer matches, before the slot can be handed out again.
    ++l->generation;
    freeLogical_.push_back(static_cast<uint16_t>(source & kIndexMask));
}

void MixerBackend::play(SourceId source, const AudioClip& clip, const SourceSettings& s) {
    Logical* l = find(source);
    if (!l || !heard()) return;
    l->settings = s;
    const MixClip* c = this->clip(clip.name);
    if (!c) {
        mixer_->stop(source);  // the new clip replaces the old one even when it is silent
        return;
    }
    // A source without spatial blend goes to the music bus, any other to the effects bus; each bus
    // has its own volume.
    const AudioBus bus = s.spatialBlend <= 0.f ? AudioBus::Music : AudioBus::Effects;
    mixer_->start(source, *c, true, s.loop, bus, s.volume, 1.f, gainOf(s));
}

void MixerBackend::playOneShot(SourceId source, const AudioClip& clip, float volumeScale,
                               const SourceSettings& s) {
    Logical* l = find(source);
    if (!l || !heard()) return;
    l->settings = s;
    if (const MixClip* c = this->clip(clip.name))
        mixer_->start(source, *c, false, false, AudioBus::Effects, s.volume, volumeScale, gainOf(s));
}

void MixerBackend::stop(SourceId source) {
    if (find(source)) mixer_->stop(source);
}

void MixerBackend::update(SourceId source, const SourceSettings& s) {
    Logical* l = find(source);
    // Asks lost() and not heard(), so an update alone does not bring out the line about the lost
    // device.
    if (!l || lost()) return;
    l->settings = s;
    mixer_->update(source, s.volume, gainOf(s), s.loop);
}

void MixerBackend::setListener(Vec3 position, const Quat& rotation) {
    if (!heard()) return;
    if (position == listenerPos_ && rotation == listenerRot_) return;
    listenerPos_ = position;
    listenerRot_ = rotation;
    // Positional sources are heard from the listener: their gains change with it.
    for (size_t i = 0; i < logical_.size(); ++i) {
        const Logical& l = logical_[i];
        if (!l.used || l.settings.spatialBlend <= 0.f) continue;
        const SourceId id =
            (static_cast<uint32_t>(l.generation) << kIndexBits) | static_cast<uint32_t>(i + 1);
        mixer_->update(id, l.settings.volume, gainOf(l.settings), l.settings.loop);
    }
}

}  // namespace platform
