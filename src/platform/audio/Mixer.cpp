// The mixer: commands in, voices mixed out.
#include "platform/audio/Mixer.h"

#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Brings 16-bit samples into -1..1: -32768 becomes -1 and 16384 becomes 0.5.
constexpr float kSampleScale = 1.f / 32768.f;
// This is 2^-32: it turns the low 32 bits of a 32.32 position into a fraction of a frame.
constexpr float kFracScale = 1.f / 4294967296.f;
// Commands that wait on the game's side while the device does not pull (a stalled device): past
// this many the newest are dropped rather than held without end.
constexpr size_t kMostWaiting = 8192;

// NaN and both infinities give 0, so a broken value silences a sound rather than spreading through
// the mix.
float unitClamp(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}

}  // namespace

MixClip MixClip::from(const SynthClip& clip) {
    MixClip m;
    m.name = clip.name;
    m.sampleRate = clip.sampleRate;
    m.frames = static_cast<uint32_t>(clip.pcm.size());
    // At least one period, because startVoice subtracts 1 from this unsigned count.
    m.repeats = std::max<uint32_t>(1, clip.repeats);
    m.samples.reserve(clip.pcm.size() + 1);
    m.samples.assign(clip.pcm.begin(), clip.pcm.end());
    // The guard is what the last frame interpolates towards. With pcm {10, 20, 30} and 2 repeats
    // the samples are {10, 20, 30, 10} while frames stays 3.
    m.samples.push_back(m.repeats > 1 && !clip.pcm.empty() ? clip.pcm.front() : int16_t{0});
    return m;
}

StereoGain spatialGain(const SourceSettings& s, Vec3 listener, const Quat& rotation) {
    const float blend = unitClamp(s.spatialBlend);
    if (blend <= 0.f) return {};
    const Vec3 offset = s.position - listener;
    const float distance = glm::length(offset);
    const float minD = std::max(s.minDistance, 0.f);
    const float maxD = std::max(s.maxDistance, minD);
    // Clamping the distance gives both roll-offs their limits: full loudness inside the minimum,
    // and no further drop past the maximum.
    const float d = std::clamp(distance, minD, maxD);
    float attenuation = 1.f;
    if (s.rolloff == RolloffMode::Linear) {
        // With equal distances the range is empty, so the test avoids dividing by zero and leaves
        // the sound unattenuated. For 1 to 5 units, a source 3 units away gets 1 - 2/4 = 0.5.
        if (maxD > minD) attenuation = 1.f - (d - minD) / (maxD - minD);
    } else if (d > 0.f) {
        // With a minimum of 1, a source 4 units away gets 0.25; with a maximum of 500 it never
        // falls below 0.002.
        attenuation = minD / d;
    }
    // Constant power: left^2 + right^2 = 2 wherever the sound is, and 1 in each ear straight ahead.
    float pan = 0.f;
    if (distance > 1e-6f) pan = std::clamp((glm::inverse(rotation) * offset).x / distance, -1.f, 1.f);
    // Maps pan -1..1 to an angle of 0..90 degrees. Pan 0 gives 45 degrees and a gain of 1 in each
    // ear; pan 1 gives 0 on the left and about 1.41 on the right.
    const float angle = (pan + 1.f) * 0.25f * 3.14159265f;
    const float left = std::sqrt(2.f) * std::cos(angle) * attenuation;
    const float right = std::sqrt(2.f) * std::sin(angle) * attenuation;
    return {1.f - blend + blend * left, 1.f - blend + blend * right};
}

Mixer::Mixer(int sampleRate)
    : rate_(std::max(sampleRate, 1000)),
      rampFrames_(static_cast<uint32_t>(rate_ / 200)),      // 5 ms
      attackFrames_(static_cast<uint32_t>(rate_ / 1000)) {  // 1 ms: short beside any clip's own attack
    // The rate is held to at least 1000 so that both ramp lengths are at least one frame;
    // renderBlock divides by rampFrames_. At 48000 they are 240 and 48 frames.
    waiting_.reserve(64);
}

Mixer::~Mixer() = default;

void Mixer::send(const Command& c) {
    // Older commands go first: while any still wait, the new one joins them instead of entering
    // the queue, or a stop could overtake the start it belongs to.
    if (!flush() || !queue_.push(c)) {
        if (waiting_.size() < kMostWaiting) waiting_.push_back(c);
    }
}

bool Mixer::flush() {
    // Sends from the front and ends at the first command the queue refuses, so the rest keep their
    // order for the next call.
    size_t sent = 0;
    while (sent < waiting_.size() && queue_.push(waiting_[sent])) ++sent;
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(sent));
    return waiting_.empty();
}

void Mixer::start(uint32_t source, const MixClip& clip, bool own, bool loop, AudioBus bus, float volume,
                  float scale, StereoGain gain) {
    // An empty clip must not reach mixVoice: its period would end where it begins, and a looping
    // voice would never leave the loop there.
    if (clip.frames == 0) return;
    Command c;
    c.kind = Command::Kind::Start;
    c.source = source;
    c.clip = &clip;
    c.own = own;
    c.loop = loop && own;
    c.bus = bus;
    c.volume = unitClamp(volume);
    // Not capped at 1 here, since retarget caps the product: volume 0.5 with scale 3 plays at 1,
    // but with scale 1.5 at 0.75.
    c.scale = std::isfinite(scale) ? std::max(scale, 0.f) : 0.f;
    c.gain = gain;
    send(c);
}

void Mixer::stop(uint32_t source) {
    Command c;
    c.kind = Command::Kind::Stop;
    c.source = source;
    send(c);
}

void Mixer::update(uint32_t source, float volume, StereoGain gain, bool loop) {
    Command c;
    c.kind = Command::Kind::Update;
    c.source = source;
    c.volume = unitClamp(volume);
    c.gain = gain;
    c.loop = loop;
    send(c);
}

void Mixer::setBusVolume(AudioBus bus, float volume) {
    Command c;
    c.kind = Command::Kind::Bus;
    c.bus = bus;
    c.volume = unitClamp(volume);
    send(c);
}

void Mixer::setMasterVolume(float volume) {
    Command c;
    c.kind = Command::Kind::Master;
    c.volume = unitClamp(volume);
    send(c);
}

void Mixer::setPaused(bool paused) {
    Command c;
    c.kind = Command::Kind::Pause;
    // The loop field carries the paused flag for this kind; apply reads it back from there.
    c.loop = paused;
    send(c);
}

// Aims the voice at the gain its current fields call for. The ramp starts from the gain reached so
// far, so a change in the middle of another ramp makes no jump. The master volume is left to
// renderBlock.
void Mixer::retarget(Voice& v, uint32_t ramp) {
    const float level =
        v.releasing ? 0.f : std::min(1.f, v.volume * v.scale) * bus_[static_cast<size_t>(v.bus)];
    v.targetLeft = level * v.gain.left;
    v.targetRight = level * v.gain.right;
    if (ramp == 0) {
        v.left = v.targetLeft;
        v.right = v.targetRight;
        v.rampLeft = 0;
        return;
    }
    v.rampLeft = ramp;
    v.stepLeft = (v.targetLeft - v.left) / static_cast<float>(ramp);
    v.stepRight = (v.targetRight - v.right) / static_cast<float>(ramp);
}

void Mixer::release(Voice& v, uint32_t ramp) {
    // Must be set before retarget, which reads it to choose a target of 0. It also keeps later
    // stop, update and bus commands from restarting the fade.
    v.releasing = true;
    retarget(v, ramp);
}

void Mixer::startVoice(const Command& c) {
    int busy = 0;
    Voice* oldestOneShot = nullptr;
    for (Voice& v : voices_) {
        if (!v.clip || v.releasing) continue;
        if (c.own && v.own && v.source == c.source) {
            // The replaced clip fades out while the new one fades in from another slot. It is not
            // counted as busy, so replacing a clip never has to push out a one-shot.
            release(v, rampFrames_);
            continue;
        }
        ++busy;
        if (!v.own && (!oldestOneShot || v.order < oldestOneShot->order)) oldestOneShot = &v;
    }
    if (busy >= kVoices) {
        if (!oldestOneShot) return;  // every voice is some source's own clip: those are never cut
        // The voice giving way keeps its slot until its fade is over, which is why the pool is
        // twice kVoices.
        release(*oldestOneShot, attackFrames_);
    }
    Voice* slot = nullptr;
    Voice* oldestFading = nullptr;
    for (Voice& v : voices_) {
        if (!v.clip) {
            slot = &v;
            break;
        }
        if (v.releasing && (!oldestFading || v.order < oldestFading->order)) oldestFading = &v;
    }
    // Every slot holds a voice fading out after giving way: the oldest of them ends at once.
    if (!slot) slot = oldestFading;
    if (!slot) return;
    Voice& v = *slot;
    // Clears what the slot's last voice left behind; gains of 0 in particular let the attack ramp
    // start from silence.
    v = Voice{};
    v.clip = c.clip;
    v.source = c.source;
    v.own = c.own;
    v.loop = c.loop;
    v.bus = c.bus;
    v.order = ++starts_;
    // Clip frames per output frame in 32.32: a 22050 Hz clip in a 44100 Hz mixer advances by 2^31,
    // half a frame. Widening to 64 bits first keeps the shift from losing the rate.
    v.step = (static_cast<uint64_t>(c.clip->sampleRate) << 32) / static_cast<uint64_t>(rate_);
    v.periodsLeft = c.clip->repeats - 1;
    v.volume = c.volume;
    v.scale = c.scale;
    v.gain = c.gain;
    retarget(v, attackFrames_);
}

void Mixer::apply(const Command& c) {
    switch (c.kind) {
        case Command::Kind::Start:
            startVoice(c);
            break;
        case Command::Kind::Stop:
            for (Voice& v : voices_)
                if (v.clip && !v.releasing && v.source == c.source) release(v, rampFrames_);
            break;
        case Command::Kind::Update:
            for (Voice& v : voices_) {
                if (!v.clip || v.releasing || v.source != c.source) continue;
                v.volume = c.volume;
                v.gain = c.gain;
                // The scale of a one-shot stays as it was started. An own clip whose looping is
                // switched off plays out its current period and any periodsLeft, which looping
                // does not use up.
                if (v.own) v.loop = c.loop;
                retarget(v, rampFrames_);
            }
            break;
        case Command::Kind::Bus:
            bus_[static_cast<size_t>(c.bus)] = c.volume;
            for (Voice& v : voices_)
                if (v.clip && !v.releasing && v.bus == c.bus) retarget(v, rampFrames_);
            break;
        case Command::Kind::Master:
            masterVolume_ = c.volume;
            // While paused the new volume is only stored; the target stays 0 until the pause ends.
            master_ = paused_ ? 0.f : masterVolume_;
            break;
        case Command::Kind::Pause:
            paused_ = c.loop;
            master_ = paused_ ? 0.f : masterVolume_;
            break;
    }
}

// Adds the voice to `out` in runs that end at the block's end, the period's end or the ramp's end,
// whichever comes first. Output is summed, so the caller must have cleared the buffer.
void Mixer::mixVoice(Voice& v, float* out, uint32_t frames) {
    const int16_t* s = v.clip->samples.data();
    const uint64_t end = static_cast<uint64_t>(v.clip->frames) << 32;
    const uint64_t step = v.step;
    uint32_t done = 0;
    while (done < frames) {
        // Frames until the period's end: the inner loops never test for it.
        const uint64_t toEnd = (end - v.position + step - 1) / step;
        // The period's end is rounded up to whole output frames: with 3 clip frames left and a
        // step of 1.5 that is 2, and with a step of 2 it is also 2. Positions read therefore stay
        // below the end, and s[at + 1] reaches the guard at most.
        uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(frames - done, toEnd));
        if (v.rampLeft) m = std::min(m, v.rampLeft);
        float* o = out + 2 * static_cast<size_t>(done);
        uint64_t pos = v.position;
        if (v.rampLeft) {
            float l = v.left, r = v.right;
            const float sl = v.stepLeft, sr = v.stepRight;
            for (uint32_t i = 0; i < m; ++i) {
                const size_t at = static_cast<size_t>(pos >> 32);
                const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * kFracScale;
                const float a = s[at];
                const float x = (a + (static_cast<float>(s[at + 1]) - a) * frac) * kSampleScale;
                l += sl;
                r += sr;
                o[2 * i] += x * l;
                o[2 * i + 1] += x * r;
                pos += step;
            }
            v.rampLeft -= m;
            if (v.rampLeft == 0) {
                // Taking the exact target drops the rounding error of the summed steps, so a voice
                // faded to 0 really compares equal to 0 in the silent case below.
                v.left = v.targetLeft;
                v.right = v.targetRight;
            } else {
                v.left = l;
                v.right = r;
            }
        } else if (v.left != 0.f || v.right != 0.f) {
            // Between ramps the gains are constant, so the sample scale is folded into them once
            // per run.
            const float l = v.left * kSampleScale, r = v.right * kSampleScale;
            for (uint32_t i = 0; i < m; ++i) {
                const size_t at = static_cast<size_t>(pos >> 32);
                const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * kFracScale;
                const float a = s[at];
                const float x = a + (static_cast<float>(s[at + 1]) - a) * frac;
                o[2 * i] += x * l;
                o[2 * i + 1] += x * r;
                pos += step;
            }
        } else {
            pos += step * m;  // silent for now (a muted bus): it still moves on in time
        }
        v.position = pos;
        done += m;
        // The fade has reached 0, so the slot can be given up without a click, wherever in the
        // clip the voice is.
        if (v.releasing && v.rampLeft == 0) {
            v.clip = nullptr;
            return;
        }
        if (v.position >= end) {
            // The overshoot is kept rather than reset to 0, so repeats stay in time: in a
            // 100-frame period, position 100.5 goes on at 0.5.
            v.position -= end;
            if (v.loop) continue;
            if (v.periodsLeft > 0) {
                --v.periodsLeft;
                continue;
            }
            v.clip = nullptr;
            return;
        }
    }
}

// Commands take effect only at the start of a block, before anything is mixed.
void Mixer::renderBlock(float* out, uint32_t frames) {
    Command c;
    while (queue_.pop(c)) apply(c);
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.f);
    // Paused and faded out: every voice holds where it is.
    const bool hold = master_ == 0.f && masterNow_ == 0.f && paused_;
    // Muting alone does not hold: voices go on advancing and are multiplied by 0. During a hold
    // commands are still applied, so a sound started then waits at its beginning and a stopped one
    // fades after the resume.
    if (!hold)
        for (Voice& v : voices_)
            if (v.clip) mixVoice(v, out, frames);
    if (masterNow_ != master_) {
        const float step = 1.f / static_cast<float>(rampFrames_);
        for (uint32_t i = 0; i < frames; ++i) {
            // A full swing from 0 to 1 takes rampFrames_ frames, a smaller one proportionally
            // fewer. min and max land exactly on the target, which ends the ramp.
            masterNow_ = masterNow_ < master_ ? std::min(master_, masterNow_ + step)
                                              : std::max(master_, masterNow_ - step);
            out[2 * i] *= masterNow_;
            out[2 * i + 1] *= masterNow_;
        }
    } else if (masterNow_ != 1.f) {
        for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) out[i] *= masterNow_;
    }
    int busy = 0;
    for (const Voice& v : voices_) busy += v.clip && !v.releasing;
    busy_.store(busy, std::memory_order_release);
    // Counts held blocks too, so this number keeps growing through a pause.
    rendered_.fetch_add(frames, std::memory_order_acq_rel);
}

void Mixer::render(float* out, uint32_t frames) {
    // Splitting a long request also lets commands that arrive meanwhile take effect between
    // pieces: 2500 frames become 1024, 1024 and 452.
    while (frames > 0) {
        const uint32_t n = std::min(frames, kMaxBlock);
        renderBlock(out, n);
        out += 2 * static_cast<size_t>(n);
        frames -= n;
    }
}

}  // namespace platform
