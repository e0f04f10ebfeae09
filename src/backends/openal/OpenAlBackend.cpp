// The OpenAL Soft backend: device and context, clip buffers, the voice pool, and the mapping of
// the audio layer's source settings onto AL source properties.
#include "backends/openal/OpenAlBackend.h"

#include "platform/core/Context.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#include <AL/efx.h>
#else
// Emscripten's OpenAL has no extension header; the extensions used here are asked for at run
// time (al[c]IsExtensionPresent), so their names are all this file needs of it.
#ifndef ALC_APIENTRY
#define ALC_APIENTRY
#endif
using ALCint64SOFT = int64_t;
constexpr ALCenum ALC_CONNECTED = 0x313;
constexpr ALCenum ALC_DEVICE_CLOCK_SOFT = 0x1600;
constexpr ALenum AL_SOURCE_DISTANCE_MODEL = 0x200;
constexpr ALCenum ALC_MAX_AUXILIARY_SENDS = 0x20003;
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#define FARMHOP_HUSH_STDERR 1
#endif

namespace backends {

using platform::SourceSettings;
using platform::Vec3;

namespace {

ALCdevice* dev(void* d) {
    return static_cast<ALCdevice*>(d);
}
ALCcontext* ctx(void* c) {
    return static_cast<ALCcontext*>(c);
}

// Opening a device on a machine without a sound card makes the system's sound libraries print a
// dozen lines of their own; the game says it once, in its own words, instead.
class StderrHush {
  public:
    StderrHush() {
#ifdef FARMHOP_HUSH_STDERR
        std::fflush(stderr);
        saved_ = dup(2);
        int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
#endif
    }
    ~StderrHush() {
#ifdef FARMHOP_HUSH_STDERR
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
#endif
    }
    StderrHush(const StderrHush&) = delete;
    StderrHush& operator=(const StderrHush&) = delete;

  private:
    [[maybe_unused]] int saved_ = -1;
};

// The world is left-handed (+y up, a camera looks along its +z); OpenAL is right-handed.
void toAl(Vec3 v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

constexpr uint32_t kIndexBits = 16;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(std::string* why) {
    auto fail = [&](const char* text) {
        if (why) *why = text;
        return nullptr;
    };
    std::unique_ptr<OpenAlBackend> b(new OpenAlBackend());
    {
        StderrHush hush;
        b->device_ = alcOpenDevice(nullptr);
    }
    if (!b->device_) return fail("no audio device could be opened");
    // The game uses no effects: without auxiliary sends each of the context's voices is smaller
    // (OpenAL Soft 1.19 makes 256 of them up front, about 3 KB less each). An implementation that
    // will not take the attribute gets a context of its defaults.
    if (alcIsExtensionPresent(dev(b->device_), "ALC_EXT_EFX") == ALC_TRUE) {
        const ALCint noSends[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
        b->context_ = alcCreateContext(dev(b->device_), noSends);
    }
    if (!b->context_) b->context_ = alcCreateContext(dev(b->device_), nullptr);
    if (!b->context_ || !alcMakeContextCurrent(ctx(b->context_)))
        return fail("the audio device refused a context");
    b->hasDisconnect_ = alcIsExtensionPresent(dev(b->device_), "ALC_EXT_disconnect") == ALC_TRUE;
    // Each source picks its own roll-off curve where the implementation lets it.
    if (alIsExtensionPresent("AL_EXT_source_distance_model")) alEnable(AL_SOURCE_DISTANCE_MODEL);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

    b->voices_.reserve(kVoices);
    for (int i = 0; i < kVoices; ++i) {
        ALuint s = 0;
        alGetError();
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) break;
        b->voices_.push_back(Voice{s});
    }
    if (b->voices_.empty()) return fail("the audio device gave no sources");
    b->logical_.reserve(256);
    return b;
}

bool OpenAlBackend::addClip(const platform::SynthClip& c) {
    makeCurrent();
    if (c.pcm.empty()) return false;
    if (buffers_.count(c.name)) return true;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, c.pcm.data(), static_cast<ALsizei>(c.pcm.size() * sizeof(int16_t)),
                 c.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        // A clip that does not fit the device stays silent; the others play.
        platform::log("sound: the clip \"" + c.name + "\" could not be loaded into the device");
        alDeleteBuffers(1, &buffer);
        return false;
    }
    const uint32_t repeats = std::max<uint32_t>(1, c.repeats);
    buffers_[c.name] = {buffer, repeats};
    if (repeats > queue_.capacity()) queue_.reserve(repeats);
    return true;
}

void OpenAlBackend::addClips(const std::vector<platform::SynthClip>& clips) {
    for (const platform::SynthClip& c : clips) addClip(c);
}

OpenAlBackend::~OpenAlBackend() {
    if (context_) {
        alcMakeContextCurrent(ctx(context_));
        for (Voice& v : voices_) {
            alSourceStop(v.al);
            alSourcei(v.al, AL_BUFFER, 0);
            alDeleteSources(1, &v.al);
        }
        for (auto& [name, entry] : buffers_) alDeleteBuffers(1, &entry.first);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(ctx(context_));
    }
    if (device_) alcCloseDevice(dev(device_));
}

OpenAlBackend::Logical* OpenAlBackend::find(SourceId id) {
    const uint32_t index = (id & kIndexMask);
    if (index == 0 || index > logical_.size()) return nullptr;
    Logical& l = logical_[index - 1];
    return l.used && l.generation == (id >> kIndexBits) ? &l : nullptr;
}

void OpenAlBackend::makeCurrent() const {
    // One current context per process: with two games (two backends) alive, each call makes its
    // own context current first.
    if (alcGetCurrentContext() != ctx(context_)) alcMakeContextCurrent(ctx(context_));
}

platform::AudioBackend::SourceId OpenAlBackend::createSource() {
    uint32_t index;
    if (!freeLogical_.empty()) {
        index = freeLogical_.back();
        freeLogical_.pop_back();
    } else {
        if (logical_.size() >= kIndexMask) return 0;
        logical_.emplace_back();
        index = static_cast<uint32_t>(logical_.size());
    }
    Logical& l = logical_[index - 1];
    l.used = true;
    l.settings = {};
    return (static_cast<uint32_t>(l.generation) << kIndexBits) | index;
}

void OpenAlBackend::destroySource(SourceId source) {
    Logical* l = find(source);
    if (!l) return;
    stop(source);
    l->used = false;
    ++l->generation;
    freeLogical_.push_back(static_cast<uint16_t>(source & kIndexMask));
}

uint32_t OpenAlBackend::bufferOf(const platform::AudioClip& clip, uint32_t& repeats) const {
    auto it = buffers_.find(clip.name);
    if (it == buffers_.end()) return 0;
    repeats = it->second.second;
    return it->second.first;
}

void OpenAlBackend::release(Voice& v) {
    alSourceStop(v.al);
    alSourcei(v.al, AL_BUFFER, 0);
    v.owner = 0;
}

int OpenAlBackend::acquireVoice() {
    int oldest = -1;
    for (size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (v.owner != 0) {
            ALint state = AL_STOPPED;
            alGetSourcei(v.al, AL_SOURCE_STATE, &state);
            if (state != AL_STOPPED) {
                if (v.oneShot && (oldest < 0 || v.started < voices_[static_cast<size_t>(oldest)].started))
                    oldest = static_cast<int>(i);
                continue;
            }
            release(v);
        }
        return static_cast<int>(i);
    }
    // Every voice is sounding: the oldest one-shot gives way (a clip of a source's own, such as
    // the music, is never cut for a one-shot).
    if (oldest >= 0) release(voices_[static_cast<size_t>(oldest)]);
    return oldest;
}

void OpenAlBackend::apply(Voice& v, const SourceSettings& s) {
    alSourcef(v.al, AL_GAIN, std::clamp(s.volume * v.volumeScale, 0.f, 1.f));
    alSourcef(v.al, AL_REFERENCE_DISTANCE, std::max(s.minDistance, 0.f));
    alSourcef(v.al, AL_MAX_DISTANCE, std::max(s.maxDistance, s.minDistance));
    alSourcei(v.al, AL_DISTANCE_MODEL,
              s.rolloff == platform::RolloffMode::Linear ? AL_LINEAR_DISTANCE_CLAMPED
                                                         : AL_INVERSE_DISTANCE_CLAMPED);
    alSourcef(v.al, AL_ROLLOFF_FACTOR, 1.f);
    // Sources are never given a velocity, so no motion ever shifts a pitch: that is Doppler level
    // 0, the only level the game asks for.
    float p[3];
    if (s.spatialBlend >= 1.f) {
        alSourcei(v.al, AL_SOURCE_RELATIVE, AL_FALSE);
        toAl(s.position, p);
    } else {
        // Partly positional: the sound sits on the way from the listener to the source, so its
        // direction is kept and its distance (hence attenuation) shrinks with the blend.
        alSourcei(v.al, AL_SOURCE_RELATIVE, AL_TRUE);
        Vec3 local = glm::inverse(listenerRot_) * (s.position - listenerPos_);
        toAl(local * std::clamp(s.spatialBlend, 0.f, 1.f), p);
    }
    alSourcefv(v.al, AL_POSITION, p);
}

bool OpenAlBackend::checkConnected() {
    if (lost_) return false;
    if (!hasDisconnect_) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(dev(device_), ALC_CONNECTED, 1, &connected);
    if (connected) return true;
    lost_ = true;
    const std::string line = "sound: the audio device was lost; the game plays on without sound";
    if (say_)
        say_(line);
    else
        platform::log(line);
    return false;
}

void OpenAlBackend::start(SourceId source, const platform::AudioClip& clip, const SourceSettings& s,
                          bool oneShot, float volumeScale) {
    makeCurrent();
    Logical* l = find(source);
    if (!l || !checkConnected()) return;
    l->settings = s;
    if (!oneShot) {
        for (Voice& v : voices_)
            if (v.owner == source && !v.oneShot) release(v);
    }
    uint32_t repeats = 1;
    const uint32_t buffer = bufferOf(clip, repeats);
    if (!buffer) return;
    const int index = acquireVoice();
    if (index < 0) return;
    Voice& v = voices_[static_cast<size_t>(index)];
    v.owner = source;
    v.oneShot = oneShot;
    v.volumeScale = oneShot ? volumeScale : 1.f;
    v.started = ++starts_;
    const bool loop = s.loop && !oneShot;
    if (loop || repeats == 1) {
        alSourcei(v.al, AL_BUFFER, static_cast<ALint>(buffer));
    } else {
        // A tune made of one loop period: the same buffer queued once per repeat plays the
        // clip's whole length seamlessly and then stops, like any clip.
        queue_.assign(repeats, buffer);
        alSourceQueueBuffers(v.al, static_cast<ALsizei>(repeats), queue_.data());
    }
    alSourcei(v.al, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    apply(v, s);
    alSourcePlay(v.al);
    if (paused_) alSourcePause(v.al);
}

void OpenAlBackend::play(SourceId source, const platform::AudioClip& clip, const SourceSettings& settings) {
    start(source, clip, settings, false, 1.f);
}

void OpenAlBackend::playOneShot(SourceId source, const platform::AudioClip& clip, float volumeScale,
                                const SourceSettings& settings) {
    start(source, clip, settings, true, std::max(volumeScale, 0.f));
}

void OpenAlBackend::stop(SourceId source) {
    makeCurrent();
    for (Voice& v : voices_)
        if (v.owner == source) release(v);
}

void OpenAlBackend::update(SourceId source, const SourceSettings& settings) {
    makeCurrent();
    Logical* l = find(source);
    if (!l || lost_) return;
    l->settings = settings;
    for (Voice& v : voices_) {
        if (v.owner != source) continue;
        alSourcei(v.al, AL_LOOPING, settings.loop && !v.oneShot ? AL_TRUE : AL_FALSE);
        apply(v, settings);
    }
}

void OpenAlBackend::setListener(Vec3 position, const platform::Quat& rotation) {
    makeCurrent();
    if (!checkConnected()) return;
    const bool moved = position != listenerPos_ || rotation != listenerRot_;
    listenerPos_ = position;
    listenerRot_ = rotation;
    float p[3];
    toAl(position, p);
    alListenerfv(AL_POSITION, p);
    float at[3], up[3];
    toAl(rotation * Vec3(0.f, 0.f, 1.f), at);
    toAl(rotation * Vec3(0.f, 1.f, 0.f), up);
    const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    if (!moved) return;
    // Partly positional sources are placed relative to the listener: place them again.
    for (Voice& v : voices_) {
        if (!v.owner) continue;
        Logical* l = find(v.owner);
        if (l && l->settings.spatialBlend > 0.f && l->settings.spatialBlend < 1.f) apply(v, l->settings);
    }
}

void OpenAlBackend::setMasterVolume(float volume) {
    makeCurrent();
    alListenerf(AL_GAIN, std::clamp(volume, 0.f, 1.f));
}

void OpenAlBackend::setPaused(bool paused) {
    makeCurrent();
    if (paused == paused_) return;
    paused_ = paused;
    for (Voice& v : voices_) {
        if (!v.owner) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(v.al, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) alSourcePause(v.al);
        if (!paused && state == AL_PAUSED) alSourcePlay(v.al);
    }
}

double OpenAlBackend::deviceSeconds() const {
    using GetInteger64 = void(ALC_APIENTRY*)(ALCdevice*, ALCenum, ALCsizei, ALCint64SOFT*);
    if (!alcIsExtensionPresent(dev(device_), "ALC_SOFT_device_clock")) return 0.0;
    auto get = reinterpret_cast<GetInteger64>(alcGetProcAddress(dev(device_), "alcGetInteger64vSOFT"));
    if (!get) return 0.0;
    ALCint64SOFT ns = 0;
    get(dev(device_), ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    return static_cast<double>(ns) * 1e-9;
}

int OpenAlBackend::busyVoices() const {
    makeCurrent();
    int n = 0;
    for (const Voice& v : voices_) {
        if (!v.owner) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(v.al, AL_SOURCE_STATE, &state);
        if (state != AL_STOPPED) ++n;
    }
    return n;
}

std::unique_ptr<platform::AudioBackend> openAudio(platform::Resources& resources,
                                                  const AudioOptions& options) {
    auto say = [&options](const std::string& line) {
        if (options.say)
            options.say(line);
        else
            platform::log(line);
    };
    std::string why;
    auto backend = OpenAlBackend::open(&why);
    if (!backend) {
        say("sound: " + why + "; the game plays on without sound");
        return std::make_unique<platform::SilentAudioBackend>(false);
    }
    // The device is there: now the clips are worth making. Each clip is uploaded as soon as it is
    // made and its samples dropped, so at most one clip's samples are held besides the device's.
    std::string error;
    if (auto data = resources.loadData(options.synthData, &error)) {
        const std::vector<std::string> errors = platform::synthesizeClips(
            *data, resources.clips(), options.synthData + ".json", [&backend](platform::SynthClip& clip) {
                backend->addClip(clip);
                clip.pcm = {};
            });
        for (const std::string& e : errors) say("sound: " + e);
    } else {
        say("sound: " + (error.empty() ? "no clip descriptions (" + options.synthData + ")" : error) +
            "; every clip stays silent");
    }
#ifdef __GLIBC__
    // Front ends open sound on a thread of its own, whose malloc arena would otherwise keep the
    // pages of the freed samples (and of the parsed descriptions) for the life of the process.
    malloc_trim(0);
#endif
    backend->setSay(options.say);
    return backend;
}

}  // namespace backends
