// The clip synthesizer: reads a clip's description (layers of oscillators or noise, each with an
// envelope, a pitch glide, an optional filter and repeats; or a tune of note tracks), then renders
// it into one float buffer and converts it to 16-bit samples, one clip at a time.
#include "platform/audio/Synth.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace platform {

namespace {

using nlohmann::json;

// Makes sampled sound from JSON clip descriptions, in two passes for each clip. The read functions
// check the JSON through a Reader and flatten both layers and tunes into one Patch, a plain list
// of Layer values. render() then lets renderLayer() add every layer into one float buffer, scales
// the sum and converts it to 16 bits. A Patch may be rendered only if its Reader has not failed,
// since reading can stop halfway and bad numbers are replaced by their lower limit.
// synthesizeClips() drives both passes, hands each clip on before the next is begun, and turns a
// failed clip into an error text while the others go on.
constexpr int kDefaultRate = 44100;
constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
// A clip that is cut at its end fades out over this long, so the cut makes no click.
constexpr float kEndFadeSeconds = 0.004f;
// Pitch, cutoff and envelope are updated every this many samples (0.36 ms at 44.1 kHz).
constexpr int64_t kControlStep = 16;

enum class Wave { Sine, Triangle, Square, Saw, Noise };
enum class FilterType { None, Lowpass, Highpass, Bandpass };

// The stages follow one another from the note's start. Attack is a straight line, while decay and
// release fall along a square curve, fast at first and slow towards the end. The gate may close in
// any stage.
struct Envelope {
    float attack = 0.005f;  // seconds from 0 to full
    float decay = 0.1f;     // seconds from full down to the sustain level
    float sustain = 1.f;    // level held until the gate closes (0..1)
    float release = 0.05f;  // seconds from the level at the gate's end down to 0
};

// One sound, or one note of a tune, with everything renderLayer() needs. It is heard for gate +
// release seconds, so a gate of 0.1 and a release of 0.05 give 0.15 s; repeat number n, counted
// from 0, begins at start + n * repeatEvery.
struct Layer {
    Wave wave = Wave::Sine;
    float freqFrom = 440.f, freqTo = 440.f;  // Hz, an exponential glide over the gate time
    float start = 0.f;                       // seconds into the clip
    float gate = 0.1f;                       // seconds the note is held (the release follows)
    Envelope env;
    float gain = 0.5f;
    float duty = 0.5f;  // square: the part of a period that is high
    FilterType filter = FilterType::None;
    float cutoffFrom = 1000.f, cutoffTo = 1000.f;  // Hz, glides like the pitch
    float q = 0.707f;
    float vibratoRate = 0.f, vibratoDepth = 0.f;  // Hz, semitones
    int repeatCount = 1;
    float repeatEvery = 0.f;      // seconds between repeats
    float repeatTranspose = 0.f;  // semitones added at each repeat
    float repeatGain = 1.f;       // gain factor at each repeat
    uint32_t seed = 1;            // the noise source of this layer
};

// Layers from a description's "layers" and notes from its "tune" end up in the same list, and
// rendering no longer tells them apart.
struct Patch {
    std::vector<Layer> layers;
    float gain = 1.f;
    std::optional<float> normalize;  // peak to scale to
    double loopSeconds = 0.0;        // 0: a one-shot; else the period the clip repeats
};

// The member `key` of an object, or nullptr. Out of line: inlined iterator code trips the
// optimiser's null-path warning inside the JSON library.
[[gnu::noinline]] const json* member(const json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// Reads a description, recording the first problem as "path: what was wrong".
class Reader {
  public:
    // Empty means that nothing has gone wrong so far; failed() rests on this alone.
    std::string error;

    bool failed() const { return !error.empty(); }

    void fail(const std::string& path, const std::string& what) {
        // Later problems are often consequences of the first, so they are dropped. This also lets
        // a caller report a missing part after object() has already reported its wrong type.
        if (error.empty()) error = path + ": " + what;
    }

    static std::string typeOf(const json& j) { return j.type_name(); }

    // A number at `key` of `obj` (absent: `dflt`), checked to lie in [lo, hi].
    float number(const json& obj, const char* key, const std::string& path, float dflt, float lo, float hi,
                 const char* unit) {
        const json* it = member(obj, key);
        if (!it) return dflt;
        return numberValue(*it, path + "/" + key, lo, hi, unit);
    }

    float numberValue(const json& j, const std::string& path, float lo, float hi, const char* unit) {
        if (!j.is_number()) {
            fail(path, fmt::format("expected a number{}, found {}", unitText(unit), typeOf(j)));
            // The lower limit is returned with the error, so the caller can read on with a value
            // in range; the recorded error keeps the patch from being rendered.
            return lo;
        }
        double v = j.get<double>();
        // The finite test is needed because a NaN would pass both comparisons.
        if (!std::isfinite(v) || v < lo || v > hi) {
            fail(path, fmt::format("expected a number{} from {} to {}, found {}", unitText(unit), lo, hi, v));
            return lo;
        }
        return static_cast<float>(v);
    }

    // A number, or [from, to] for a glide.
    void range(const json& obj, const char* key, const std::string& path, float& from, float& to, float lo,
               float hi, const char* unit, bool required) {
        const json* it = member(obj, key);
        if (!it) {
            if (required)
                fail(path + "/" + key, fmt::format("missing (a number{} or [from, to])", unitText(unit)));
            // An optional range that is absent leaves from and to as the caller set them, which is
            // how the defaults in Layer survive.
            return;
        }
        const std::string p = path + "/" + key;
        if (it->is_array()) {
            if (it->size() != 2) {
                fail(p, fmt::format("expected [from, to], found an array of {}", it->size()));
                return;
            }
            from = numberValue((*it)[0], p + "/0", lo, hi, unit);
            to = numberValue((*it)[1], p + "/1", lo, hi, unit);
            return;
        }
        // Equal ends make the logarithm of their ratio 0 in renderLayer(), so a single number
        // means no glide.
        from = to = numberValue(*it, p, lo, hi, unit);
    }

    const json* object(const json& obj, const char* key, const std::string& path) {
        const json* it = member(obj, key);
        // Absent is no error here: a caller that needs the object has to report a null result
        // itself.
        if (!it) return nullptr;
        if (!it->is_object()) {
            fail(path + "/" + key, "expected an object, found " + typeOf(*it));
            return nullptr;
        }
        return it;
    }

    // Every member of `obj` must be one of `known`: a misspelt field is an error, not a default.
    void onlyKnown(const json& obj, const std::string& path, std::initializer_list<std::string_view> known) {
        // The value must be an object, since key() throws for iterators of other types; callers
        // check that first.
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
                std::string list;
                for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
                fail(path + "/" + it.key(), "unknown field (known: " + list + ")");
            }
        }
    }

  private:
    // An empty unit adds nothing, while "Hz" turns the message into "expected a number of Hz".
    static std::string unitText(const char* unit) { return *unit ? std::string(" of ") + unit : ""; }
};

std::optional<Wave> waveNamed(std::string_view s) {
    if (s == "sine") return Wave::Sine;
    if (s == "triangle") return Wave::Triangle;
    if (s == "square") return Wave::Square;
    if (s == "saw") return Wave::Saw;
    if (s == "noise") return Wave::Noise;
    return std::nullopt;
}

std::optional<FilterType> filterNamed(std::string_view s) {
    if (s == "lowpass") return FilterType::Lowpass;
    if (s == "highpass") return FilterType::Highpass;
    if (s == "bandpass") return FilterType::Bandpass;
    return std::nullopt;
}

// The upper limit for described pitches and cutoffs. Transposing repeats can still lead above it,
// which renderLayer() handles with its own caps.
constexpr float kMaxFreq = 20000.f;
// The limit for each time field and also for a whole clip, which bounds the size of the buffer
// render() allocates.
constexpr float kMaxSeconds = 600.f;

// Reads the sound-shaping fields of a layer (all but the timing, which a tune's notes give).
void readVoice(Reader& r, const json& j, const std::string& path, Layer& l, bool pitchRequired) {
    // The wave is read before the pitch because noise is excused from giving one. Without this
    // field the layer keeps its sine.
    if (const json* it = member(j, "wave")) {
        auto w = it->is_string() ? waveNamed(it->get<std::string>()) : std::nullopt;
        if (!w)
            r.fail(path + "/wave",
                   "expected one of sine, triangle, square, saw, noise, found " +
                       (it->is_string() ? "\"" + it->get<std::string>() + "\"" : r.typeOf(*it)));
        else
            l.wave = *w;
    }
    // The lower limit of 1 Hz matters beyond the message: the glide takes the logarithm of to /
    // from, so neither may be 0.
    r.range(j, "freq", path, l.freqFrom, l.freqTo, 1.f, kMaxFreq, "Hz",
            pitchRequired && l.wave != Wave::Noise);
    l.gain = r.number(j, "gain", path, l.gain, 0.f, 4.f, "");
    // Kept away from 0 and 1 so that a square always has both a high and a low part.
    l.duty = r.number(j, "duty", path, l.duty, 0.01f, 0.99f, "");
    if (const json* env = r.object(j, "env", path)) {
        const std::string p = path + "/env";
        r.onlyKnown(*env, p, {"attack", "decay", "sustain", "release"});
        l.env.attack = r.number(*env, "attack", p, l.env.attack, 0.f, kMaxSeconds, "seconds");
        l.env.decay = r.number(*env, "decay", p, l.env.decay, 0.f, kMaxSeconds, "seconds");
        l.env.sustain = r.number(*env, "sustain", p, l.env.sustain, 0.f, 1.f, "");
        l.env.release = r.number(*env, "release", p, l.env.release, 0.f, kMaxSeconds, "seconds");
    }
    if (const json* f = r.object(j, "filter", path)) {
        const std::string p = path + "/filter";
        r.onlyKnown(*f, p, {"type", "cutoff", "q"});
        // Inside a filter object the type and the cutoff are both required; only q has a default.
        const json* it = member(*f, "type");
        auto t = it && it->is_string() ? filterNamed(it->get<std::string>()) : std::nullopt;
        if (!t)
            r.fail(p + "/type", "expected one of lowpass, highpass, bandpass");
        else
            l.filter = *t;
        r.range(*f, "cutoff", p, l.cutoffFrom, l.cutoffTo, 10.f, kMaxFreq, "Hz", true);
        // The lower limit keeps 1 / q finite for renderLayer().
        l.q = r.number(*f, "q", p, l.q, 0.1f, 20.f, "");
    }
    if (const json* v = r.object(j, "vibrato", path)) {
        const std::string p = path + "/vibrato";
        r.onlyKnown(*v, p, {"rate", "depth"});
        // These defaults apply only when a vibrato object is present. Without one the depth stays
        // 0, which switches vibrato off.
        l.vibratoRate = r.number(*v, "rate", p, 5.f, 0.f, 100.f, "Hz");
        l.vibratoDepth = r.number(*v, "depth", p, 0.3f, 0.f, 24.f, "semitones");
    }
}

void readLayer(Reader& r, const json& j, const std::string& path, Layer& l) {
    if (!j.is_object()) return r.fail(path, "expected a layer object, found " + r.typeOf(j));
    // The type check above must come first, because onlyKnown() and contains() are meant for an
    // object here.
    r.onlyKnown(j, path,
                {"wave", "freq", "gain", "duty", "env", "filter", "vibrato", "start", "dur", "repeat"});
    readVoice(r, j, path, l, true);
    l.start = r.number(j, "start", path, 0.f, 0.f, kMaxSeconds, "seconds");
    // The length has no default on purpose of the format: a layer without "dur" is refused, and
    // the repeat fields after it are not read.
    if (!j.contains("dur")) return r.fail(path + "/dur", "missing (the seconds the sound is held)");
    l.gate = r.number(j, "dur", path, 0.1f, 0.f, kMaxSeconds, "seconds");
    if (const json* rep = r.object(j, "repeat", path)) {
        const std::string p = path + "/repeat";
        r.onlyKnown(*rep, p, {"count", "every", "transpose", "gain"});
        // The count includes the first sounding, so 1 means no repetition. A fraction is cut off:
        // 3.9 gives 3.
        l.repeatCount = static_cast<int>(r.number(*rep, "count", p, 1.f, 1.f, 256.f, ""));
        l.repeatEvery = r.number(*rep, "every", p, 0.f, 0.f, kMaxSeconds, "seconds");
        l.repeatTranspose = r.number(*rep, "transpose", p, 0.f, -48.f, 48.f, "semitones");
        l.repeatGain = r.number(*rep, "gain", p, 1.f, 0.f, 2.f, "");
    }
}

// "C4", "F#5", "Bb3" -> Hz (A4 = 440).
std::optional<float> noteFrequency(std::string_view name) {
    // Semitones above C, in the order of the letters, because octave numbers step up at C and not
    // at A.
    static constexpr std::array<int, 7> kSemis = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) return std::nullopt;
    char letter = name[0];
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semi = kSemis[static_cast<size_t>(letter - 'A')];
    size_t i = 1;
    if (name[i] == '#')
        ++semi, ++i;
    else if (name[i] == 'b')
        --semi, ++i;
    // Exactly one digit from 0 to 8 must remain. The length is tested first, so for "A#" the
    // function returns before it reads past the end.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return std::nullopt;
    int octave = name[i] - '0';
    // A4 gives (4 + 1) * 12 + 9 = 69 and so exactly 440 Hz; Bb3 gives 4 * 12 + 10 = 58, 11
    // semitones lower, about 233.1 Hz. Cb4 comes to 59, the same as B3.
    int midi = (octave + 1) * 12 + semi;
    return 440.f * std::pow(2.f, static_cast<float>(midi - 69) / 12.f);
}

// A tune: tracks of notes over a loop of `beats` beats; each track's notes repeat to fill it.
void readTune(Reader& r, const json& j, const std::string& path, double clipSeconds, Patch& patch) {
    if (!j.is_object()) return r.fail(path, "expected a tune object, found " + r.typeOf(j));
    r.onlyKnown(j, path, {"bpm", "beats", "tracks"});
    const float bpm = r.number(j, "bpm", path, 120.f, 20.f, 400.f, "beats per minute");
    if (!j.contains("beats")) return r.fail(path + "/beats", "missing (the loop's length in beats)");
    const float beats = r.number(j, "beats", path, 16.f, 1.f, 1024.f, "beats");
    // Stops before a replaced tempo or length leads to a second, misleading complaint about the
    // division.
    if (r.failed()) return;
    const double beatSeconds = 60.0 / bpm;
    // From here the clip counts as a loop: render() makes one period of this length and a repeat
    // count. 16 beats at 120 beats per minute last 8 s.
    patch.loopSeconds = beats * beatSeconds;
    const double loops = clipSeconds / patch.loopSeconds;
    // The clip must hold a whole number of loops, with 1 ms of tolerance. A loop of 8 s fits a
    // clip of 24 s three times; in 20 s it fits 2.5 times, which is 4 s off, and is refused.
    if (std::abs(loops - std::round(loops)) * patch.loopSeconds > 0.001 || std::round(loops) < 1)
        return r.fail(path + "/beats", fmt::format("a loop of {} s does not divide the clip's length of {} s",
                                                   patch.loopSeconds, clipSeconds));
    const json* tracks = member(j, "tracks");
    if (!tracks || !tracks->is_array()) return r.fail(path + "/tracks", "expected an array of tracks");
    for (size_t t = 0; t < tracks->size(); ++t) {
        const json& tj = (*tracks)[t];
        const std::string tp = fmt::format("{}/tracks/{}", path, t);
        if (!tj.is_object()) return r.fail(tp, "expected a track object, found " + r.typeOf(tj));
        r.onlyKnown(tj, tp, {"voice", "notes", "legato"});
        Layer voice;
        const json* vj = r.object(tj, "voice", tp);
        if (!vj) return r.fail(tp + "/voice", "missing (how the track's notes sound)");
        // The fields start, dur and repeat are left out here, because each note supplies its own
        // timing.
        r.onlyKnown(*vj, tp + "/voice", {"wave", "freq", "gain", "duty", "env", "filter", "vibrato"});
        readVoice(r, *vj, tp + "/voice", voice, false);
        // A drum: "x" notes sound at the voice's own pitch (noise has no pitch to give).
        const bool ownPitch = vj->contains("freq") || voice.wave == Wave::Noise;
        // The share of a note's length for which its gate is held. Below 1 it leaves room before
        // the next note; above 1 the notes overlap.
        const float legato = r.number(tj, "legato", tp, 0.9f, 0.05f, 4.f, "");
        const json* notes = member(tj, "notes");
        if (!notes || !notes->is_string())
            return r.fail(tp + "/notes", "expected a string of notes like \"C4:1 E4+G4:2 -:1\"");
        if (r.failed()) return;
        // One note, chord or drum stroke. Its beat counts from the start of the track's own
        // pattern, not from the start of the loop.
        struct Hit {
            float beat, length;
            std::vector<float> freqs;  // empty: the voice's own pitch
        };
        std::vector<Hit> hits;
        float at = 0.f;
        const std::string& text = notes->get_ref<const std::string&>();
        size_t i = 0, index = 0;
        while (i < text.size()) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            size_t s = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            // Reached when only white space was left after the last note.
            if (i == s) break;
            std::string_view tok(text.data() + s, i - s);
            const std::string np = fmt::format("{}/notes (note {} \"{}\")", tp, index++, tok);
            size_t colon = tok.find(':');
            // A note without a colon lasts one beat.
            float len = 1.f;
            if (colon != std::string_view::npos) {
                std::string lenText(tok.substr(colon + 1));
                char* end = nullptr;
                len = std::strtof(lenText.c_str(), &end);
                // Text after the number leaves *end nonzero, and the negated comparison also
                // refuses NaN. The upper limit catches infinity.
                if (lenText.empty() || *end || !(len > 0.f) || len > 1024.f)
                    return r.fail(np, "expected NOTE:BEATS with BEATS a number above 0");
                tok = tok.substr(0, colon);
            }
            Hit hit{at, len, {}};
            if (tok == "-") {
                // A rest moves the time on without adding a hit, but its beats still count towards
                // the pattern's length.
                at += len;
                continue;
            }
            if (tok != "x") {
                size_t p = 0;
                // The test is <= so that an empty last piece is still looked at: "C4+" comes round
                // once more with p at the end, and noteFrequency() refuses the empty name. A token
                // such as ":2" fails the same way.
                while (p <= tok.size()) {
                    size_t plus = tok.find('+', p);
                    if (plus == std::string_view::npos) plus = tok.size();
                    auto f = noteFrequency(tok.substr(p, plus - p));
                    if (!f)
                        return r.fail(np, "expected a note like C4, F#5 or Bb3, a chord like C4+E4, x or -");
                    hit.freqs.push_back(*f);
                    p = plus + 1;
                }
            } else if (!ownPitch) {
                // Without this check the note would sound at the default pitch of Layer, which the
                // description never asked for.
                return r.fail(np, "\"x\" plays the voice's own pitch, and this voice has no freq");
            }
            hits.push_back(std::move(hit));
            at += len;
        }
        // A notes string without any notes gives a silent track, and leaving here avoids dividing
        // by 0.
        if (at <= 0.f) continue;
        const double fill = beats / at;
        if (std::abs(fill - std::round(fill)) > 1e-4)
            return r.fail(tp + "/notes",
                          fmt::format("the notes last {} beats, which does not divide the loop of {} beats",
                                      at, beats));
        // A pattern of 4 beats in a loop of 16 is laid down 4 times.
        const int times = static_cast<int>(std::round(fill));
        for (int k = 0; k < times; ++k) {
            for (const Hit& h : hits) {
                Layer l = voice;
                // With a pattern of 4 beats and 0.5 s a beat, the hit at beat 1 of the third pass
                // (k = 2) starts at (2 * 4 + 1) * 0.5 = 4.5 s.
                l.start = static_cast<float>((k * at + h.beat) * beatSeconds);
                // Two beats at a legato of 0.9 and 0.5 s a beat hold the gate for 0.9 s; the
                // envelope's release comes after that.
                l.gate = static_cast<float>(h.length * legato * beatSeconds);
                // Derived from the number of layers so far, so strokes of noise get differing
                // seeds, yet the same description gives the same seeds on each run.
                l.seed = static_cast<uint32_t>(patch.layers.size() * 2654435761u + 1);
                if (h.freqs.empty()) {
                    // An "x" keeps the voice's own pitch and glide, copied with the voice.
                    patch.layers.push_back(l);
                    continue;
                }
                for (float f : h.freqs) {
                    // A voice's freq glide, if it has one, is kept as a ratio around each note.
                    const float ratio = vj->contains("freq") ? voice.freqTo / voice.freqFrom : 1.f;
                    l.freqFrom = f;
                    // A voice with freq [200, 100] has a ratio of 0.5, so the note A4 glides from
                    // 440 to 220 Hz. The clamp keeps the end above 0 for the logarithm taken
                    // later.
                    l.freqTo = std::clamp(f * ratio, 1.f, kMaxFreq);
                    // The notes of a chord share a start, so each gets a seed of its own.
                    l.seed += 7;
                    patch.layers.push_back(l);
                }
            }
        }
    }
}

void readPatch(Reader& r, const json& j, const std::string& path, double clipSeconds, Patch& patch) {
    if (!j.is_object()) return r.fail(path, "expected a clip description object, found " + r.typeOf(j));
    r.onlyKnown(j, path, {"layers", "tune", "gain", "normalize"});
    patch.gain = r.number(j, "gain", path, 1.f, 0.f, 16.f, "");
    // Left empty when absent, which render() takes as a request to use the gain.
    if (j.contains("normalize")) patch.normalize = r.number(j, "normalize", path, 0.8f, 0.01f, 1.f, "");
    const json* layers = member(j, "layers");
    const json* tune = member(j, "tune");
    if (!layers && !tune) return r.fail(path, "expected \"layers\" (a sound) or \"tune\" (music)");
    if (layers) {
        if (!layers->is_array())
            return r.fail(path + "/layers", "expected an array, found " + r.typeOf(*layers));
        // Reading ends at the first bad layer, since only the first problem is kept.
        for (size_t i = 0; i < layers->size() && !r.failed(); ++i) {
            Layer l;
            // The position in the list sets the seed, so two noise layers do not run through the
            // same numbers in step.
            l.seed = static_cast<uint32_t>(i + 1) * 747796405u;
            readLayer(r, (*layers)[i], fmt::format("{}/layers/{}", path, i), l);
            patch.layers.push_back(l);
        }
    }
    // Layers and a tune may stand together. The tune then makes the clip a loop, so the layers are
    // mixed into its single period and come back with every repeat.
    if (tune && !r.failed()) readTune(r, *tune, path + "/tune", clipSeconds, patch);
}

// --- rendering -------------------------------------------------------------------------------

struct SineTable {
    static constexpr int kSize = 2048;
    // One entry more than kSize, so that the interpolation can read entry i + 1 when i is the last
    // step of the period.
    std::array<float, kSize + 1> v;
    SineTable() {
        for (int i = 0; i <= kSize; ++i) v[static_cast<size_t>(i)] = std::sin(kTwoPi * i / kSize);
    }
    float operator()(float phase) const {  // phase in [0, 1)
        // A phase of 0.25 gives x = 512, a quarter of the table, where the sine is 1. A phase of 1
        // or more would read past the end, so callers wrap it first.
        float x = phase * kSize;
        int i = static_cast<int>(x);
        float f = x - static_cast<float>(i);
        return v[static_cast<size_t>(i)] + (v[static_cast<size_t>(i) + 1] - v[static_cast<size_t>(i)]) * f;
    }
};

const SineTable& sineTable() {
    // Built once, on the first call, and then shared by all layers.
    static const SineTable table;
    return table;
}

// The band-limiting correction of a step at phase 0 (saw, square), dt = phase step per sample.
float polyBlep(float t, float dt) {
    // Within one sample after the step the correction runs from -1 up to 0, and within one sample
    // before it from 0 up to 1; elsewhere it is 0. For a saw at phase 0 this gives -1 - (-1) = 0,
    // the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.f;
    }
    if (t > 1.f - dt) {
        t = (t - 1.f) / dt;
        return t * t + t + t + 1.f;
    }
    return 0.f;
}

float envelopeAt(const Envelope& e, float gate, float t) {
    // The level as if the gate never closed. A stage of length 0 is skipped by its comparison, so
    // nothing is divided by 0. Halfway through a decay to 0.5 the level is 0.5 + 0.5 * 0.25 =
    // 0.625.
    auto held = [&](float u) {
        if (u < e.attack) return u / e.attack;
        u -= e.attack;
        if (u < e.decay) {
            float x = 1.f - u / e.decay;
            return e.sustain + (1.f - e.sustain) * x * x;
        }
        return e.sustain;
    };
    if (t < gate) return held(t);
    if (e.release <= 0.f) return 0.f;
    float y = (t - gate) / e.release;
    if (y >= 1.f) return 0.f;
    float x = 1.f - y;
    // The release starts from the level reached when the gate closed, not from the sustain level.
    // With an attack of 0.1 s and a gate of 0.05 s that level is 0.5, and halfway through the
    // release 0.5 * 0.25 = 0.125 is left.
    return held(gate) * x * x;
}

// State-variable filter (trapezoidal integrators) and its coefficients for the current block.
struct FilterState {
    // ic1 and ic2 are the filter's memory and must carry over from block to block; a1 to a3 are
    // worked out again as the cutoff glides. k is 1 / q and stays fixed for the layer.
    float ic1 = 0.f, ic2 = 0.f, a1 = 0.f, a2 = 0.f, a3 = 0.f, k = 1.f;
};

// Wave and filter are template arguments, so the loop over samples has no branch on either. The
// caller's phase, noise and filter state are advanced by reference to let the next run continue
// without a break; env is a copy, so the caller has to step its own.
template <Wave W, FilterType F>
void renderSamples(const Layer& l, float* out, int64_t from, int64_t len, float env, float envStep,
                   float gain, float dp, float& phase, uint32_t& noise, FilterState& f) {
    const SineTable& sine = sineTable();
    for (int64_t i = 0; i < len; ++i, env += envStep) {
        float s = 0.f;
        if constexpr (W == Wave::Sine) {
            s = sine(phase);
        } else if constexpr (W == Wave::Triangle) {
            // Starts at 1 for phase 0, falls to -1 at phase 0.5 and rises again.
            s = 4.f * std::abs(phase - 0.5f) - 1.f;
        } else if constexpr (W == Wave::Saw) {
            s = 2.f * phase - 1.f - polyBlep(phase, dp);
        } else if constexpr (W == Wave::Square) {
            // A square has two steps, up at phase 0 and down at duty. The second correction is
            // looked up with the phase shifted so that the falling step lies at 0, and is
            // subtracted because that step goes the other way.
            s = phase < l.duty ? 1.f : -1.f;
            s += polyBlep(phase, dp);
            float shifted = phase - l.duty;
            if (shifted < 0.f) shifted += 1.f;
            s -= polyBlep(shifted, dp);
        } else {
            // Shifts and exclusive ors never turn a nonzero state into 0, but 0 would stay 0 for
            // good; renderLayer() therefore starts from an odd number.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            s = static_cast<float>(noise) * (2.f / 4294967296.f) - 1.f;
        }
        phase += dp;
        // One subtraction is enough because renderLayer() limits dp to 0.5.
        if (phase >= 1.f) phase -= 1.f;
        if constexpr (F != FilterType::None) {
            // Both outputs, v1 and v2, are worked out from the old state before either half of it
            // is overwritten. v2 is the low part, v1 the band, and the high part is what remains
            // of the input.
            const float v3 = s - f.ic2;
            const float v1 = f.a1 * f.ic1 + f.a2 * v3;
            const float v2 = f.ic2 + f.a2 * f.ic1 + f.a3 * v3;
            f.ic1 = 2.f * v1 - f.ic1;
            f.ic2 = 2.f * v2 - f.ic2;
            if constexpr (F == FilterType::Lowpass) s = v2;
            if constexpr (F == FilterType::Highpass) s = s - f.k * v1 - v2;
            if constexpr (F == FilterType::Bandpass) s = v1;
        }
        // Adds instead of assigning, since layers, repeats and the wrapped tails of a loop share
        // the buffer.
        out[from + i] += s * env * gain;
    }
}

template <Wave W>
void renderSamples(const Layer& l, float* out, int64_t from, int64_t len, float env, float envStep,
                   float gain, float dp, float& phase, uint32_t& noise, FilterState& f) {
    // Turns the filter chosen at run time into a template argument, once per run of samples;
    // renderBlock() does the same for the wave.
    switch (l.filter) {
        case FilterType::None:
            return renderSamples<W, FilterType::None>(l, out, from, len, env, envStep, gain, dp, phase, noise,
                                                      f);
        case FilterType::Lowpass:
            return renderSamples<W, FilterType::Lowpass>(l, out, from, len, env, envStep, gain, dp, phase,
                                                         noise, f);
        case FilterType::Highpass:
            return renderSamples<W, FilterType::Highpass>(l, out, from, len, env, envStep, gain, dp, phase,
                                                          noise, f);
        case FilterType::Bandpass:
            return renderSamples<W, FilterType::Bandpass>(l, out, from, len, env, envStep, gain, dp, phase,
                                                          noise, f);
    }
}

// One block of samples from `at` on, split where a loop's period wraps; false when the block
// runs past the end of a buffer that does not wrap (the rest of the sound is cut).
bool renderBlock(const Layer& l, std::vector<float>& out, int64_t at, int64_t len, bool wrap, float env,
                 float envStep, float gain, float dp, float& phase, uint32_t& noise, FilterState& f) {
    const auto n = static_cast<int64_t>(out.size());
    while (len > 0) {
        if (at >= n) {
            if (!wrap) return false;
            // A remainder and not a single subtraction, because a late start or a long sound can
            // lie several periods past the end.
            at %= n;
        }
        // In a loop of 1000 samples, a block of 16 at 995 is done as 5 samples up to the end and
        // 11 from the start.
        const int64_t run = std::min(len, n - at);
        switch (l.wave) {
            case Wave::Sine:
                renderSamples<Wave::Sine>(l, out.data(), at, run, env, envStep, gain, dp, phase, noise, f);
                break;
            case Wave::Triangle:
                renderSamples<Wave::Triangle>(l, out.data(), at, run, env, envStep, gain, dp, phase, noise,
                                              f);
                break;
            case Wave::Square:
                renderSamples<Wave::Square>(l, out.data(), at, run, env, envStep, gain, dp, phase, noise, f);
                break;
            case Wave::Saw:
                renderSamples<Wave::Saw>(l, out.data(), at, run, env, envStep, gain, dp, phase, noise, f);
                break;
            case Wave::Noise:
                renderSamples<Wave::Noise>(l, out.data(), at, run, env, envStep, gain, dp, phase, noise, f);
                break;
        }
        // The ramp goes on where the first part left it, so the split at the wrap is not heard as
        // a step.
        env += envStep * static_cast<float>(run);
        at += run;
        len -= run;
    }
    return true;
}

// Renders one layer (all its repeats) into out; with `wrap` the buffer is a loop's period and a
// sound running past its end continues at its start.
void renderLayer(const Layer& l, int rate, std::vector<float>& out, bool wrap) {
    const SineTable& sine = sineTable();
    const float dtSec = 1.f / static_cast<float>(rate);
    // The tangent used for the filter grows without bound towards half the sample rate, so the
    // cutoff is held below it: 19845 Hz at 44100.
    const float maxCutoff = 0.45f * static_cast<float>(rate);
    const float k = 1.f / l.q;
    for (int rep = 0; rep < l.repeatCount; ++rep) {
        // Transposition adds up over the repeats: with 12 semitones the second sounding is one
        // octave up and the third two.
        const float transpose = std::pow(2.f, l.repeatTranspose * static_cast<float>(rep) / 12.f);
        // The first repeat has the exponent 0 and so keeps the layer's full gain, even if
        // repeatGain is 0.
        const float gain = l.gain * std::pow(l.repeatGain, static_cast<float>(rep));
        const float f0 = l.freqFrom * transpose, f1 = l.freqTo * transpose;
        // The glide as a logarithmic rate per second. From 880 to 440 Hz over 0.5 s it is about
        // -1.386, which gives about 622 Hz at 0.25 s. A gate of 0 has no time to glide in and
        // keeps the first pitch.
        const float glide = l.gate > 0.f ? std::log(f1 / f0) / l.gate : 0.f;
        const float cutGlide = l.gate > 0.f ? std::log(l.cutoffTo / l.cutoffFrom) / l.gate : 0.f;
        const int64_t first = std::llround((l.start + l.repeatEvery * static_cast<float>(rep)) * rate);
        // One sample more than gate and release, so the sound includes the point where the
        // envelope has come down to 0.
        const int64_t count = std::llround((l.gate + l.env.release) * rate) + 1;
        float phase = 0.f;
        // Each repeat starts again from the same noise, phase and empty filter, so repeats differ
        // only in pitch, gain and place.
        uint32_t noise = l.seed | 1u;
        FilterState filter;
        filter.k = k;
        // Pitch, cutoff and envelope change slowly: they are worked out once per block of at most
        // kControlStep samples (the envelope ramps linearly across the block), the wave per sample.
        // Blocks end at the envelope's corners (attack's end, decay's end, the gate, the release's
        // end): a ramp across a corner would round it off, which at a loop's seam is a dip.
        const int64_t corners[] = {
            std::llround(l.env.attack * rate), std::llround((l.env.attack + l.env.decay) * rate),
            std::llround(l.gate * rate), std::llround((l.gate + l.env.release) * rate), count};
        for (int64_t b = 0, len = 0; b < count; b += len) {
            const float t = static_cast<float>(b) * dtSec;
            // Pitch and cutoff stop gliding when the gate closes; the release is heard at the
            // final values.
            const float tg = std::min(t, l.gate);
            float freq = f0 * std::exp(glide * tg);
            // The swing is made in the exponent, so it is equally wide in semitones above and
            // below the pitch. fmod keeps the table's phase below 1.
            if (l.vibratoDepth > 0.f)
                freq *= std::exp2(l.vibratoDepth / 12.f * sine(std::fmod(l.vibratoRate * t, 1.f)));
            // Half a period per sample is the highest pitch the rate can carry, and the wrap of
            // the phase in renderSamples() counts on this limit.
            const float dp = std::min(freq * dtSec, 0.5f);
            if (l.filter != FilterType::None) {
                const float cutoff = std::min(l.cutoffFrom * std::exp(cutGlide * tg), maxCutoff);
                // The tangent makes up for the way the digital filter squeezes frequencies, so the
                // cutoff lands where it was asked for even near the upper end.
                const float g = std::tan(std::numbers::pi_v<float> * cutoff * dtSec);
                filter.a1 = 1.f / (1.f + g * (g + k));
                filter.a2 = g * filter.a1;
                filter.a3 = g * filter.a2;
            }
            len = std::min<int64_t>(kControlStep, count - b);
            // An attack ending at sample 44 gives blocks starting at 0, 16 and 32, the last cut to
            // 12 samples, so that the next starts at 44. Only corners beyond b count, so len is at
            // least 1 and the loop moves on.
            for (int64_t c : corners)
                if (c > b) len = std::min(len, c - b);
            // Exact at the block's first and last samples, a straight line between.
            const float env = envelopeAt(l.env, l.gate, t);
            const float envLast = envelopeAt(l.env, l.gate, static_cast<float>(b + len - 1) * dtSec);
            // 16 samples have 15 steps between them; a block of a single sample has none, and the
            // test avoids dividing by 0.
            const float envStep = len > 1 ? (envLast - env) / static_cast<float>(len - 1) : 0.f;
            if (!renderBlock(l, out, first + b, len, wrap, env, envStep, gain, dp, phase, noise, filter))
                return;
        }
    }
}

SynthClip render(const std::string& name, const Patch& patch, double clipSeconds, int rate) {
    SynthClip clip;
    clip.name = name;
    clip.sampleRate = rate;
    const bool loop = patch.loopSeconds > 0.0;
    const double period = loop ? patch.loopSeconds : clipSeconds;
    // A clip of 24 s over a loop of 8 s holds 8 s of samples and a repeat count of 3, so the tune
    // is stored once.
    clip.repeats = loop ? static_cast<uint32_t>(std::llround(clipSeconds / patch.loopSeconds)) : 1u;
    // At least one sample, even for a clip so short that its length rounds to none.
    std::vector<float> buf(static_cast<size_t>(std::max<int64_t>(1, std::llround(period * rate))), 0.f);
    for (const Layer& l : patch.layers) renderLayer(l, rate, buf, loop);
    float scale = patch.gain;
    if (patch.normalize) {
        float peak = 0.f;
        for (float s : buf) peak = std::max(peak, std::abs(s));
        // Normalizing replaces the gain and does not add to it. In a silent buffer there is no
        // peak to divide by, and the gain stays.
        if (peak > 0.f) scale = *patch.normalize / peak;
    }
    // A loop is not faded, because its end runs on into its start and a fade would be heard as a
    // gap at each turn.
    if (!loop) {
        const size_t fade =
            std::min(buf.size(), static_cast<size_t>(kEndFadeSeconds * static_cast<float>(rate)));
        // Counts back from the last sample, which becomes 0. At 44100 Hz the fade covers 176
        // samples, or the whole buffer if that is shorter.
        for (size_t i = 0; i < fade; ++i)
            buf[buf.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    clip.pcm.resize(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
        float s = buf[i] * scale;
        // Soft above 0.9 instead of a hard clip: loud peaks round off rather than crackle.
        if (std::abs(s) > 0.9f) s = std::copysign(0.9f + 0.1f * std::tanh((std::abs(s) - 0.9f) * 10.f), s);
        // The rounding off keeps s between -1 and 1, so the product fits 16 bits. A sum of 1.0
        // becomes 0.9 + 0.1 * tanh(1), about 0.976, and is stored as 31986.
        clip.pcm[i] = static_cast<int16_t>(std::lrint(s * 32767.f));
    }
    return clip;
}

}  // namespace

// Works through the clips the game lists, in that order; a description whose name is not listed is
// not looked at. A fault in the frame of the data ends the whole call, a fault in one clip only
// skips that clip.
std::vector<std::string> synthesizeClips(const nlohmann::json& data, const std::vector<AudioClip>& clips,
                                         std::string_view file, const std::function<void(SynthClip&)>& take) {
    std::vector<std::string> errors;
    if (!data.is_object()) {
        errors.push_back(
            fmt::format("{}: expected an object with \"clips\", found {}", file, data.type_name()));
        return errors;
    }
    int rate = kDefaultRate;
    if (const json* it = member(data, "sampleRate")) {
        // The type is tested before the value is fetched, so text or a fraction becomes an error
        // message and not an exception.
        if (!it->is_number_integer() || it->get<int64_t>() < 8000 || it->get<int64_t>() > 96000) {
            errors.push_back(
                fmt::format("{}: sampleRate: expected a whole number of Hz from 8000 to 96000", file));
            return errors;
        }
        rate = it->get<int>();
    }
    const json* all = member(data, "clips");
    if (!all || !all->is_object()) {
        errors.push_back(fmt::format("{}: clips: expected an object of clip descriptions by name", file));
        return errors;
    }
    for (const AudioClip& c : clips) {
        const json* it = member(*all, c.name);
        if (!it) {
            errors.push_back(
                fmt::format("{}: {}: no description of this clip (it stays silent)", file, c.name));
            continue;
        }
        // Written as a negation so that a NaN length is refused as well.
        if (!(c.length > 0.f) || c.length > kMaxSeconds) {
            errors.push_back(
                fmt::format("{}: {}: the clip's length {} s cannot be made", file, c.name, c.length));
            continue;
        }
        Reader reader;
        Patch patch;
        // The path starts out empty, so problems inside the clip read like "/layers/0/dur: ..."
        // and lose their first slash below.
        readPatch(reader, *it, "", c.length, patch);
        if (reader.failed()) {
            // Paths start with '/' below the clip; a problem with the clip itself has no path.
            std::string where = reader.error.starts_with("/")    ? reader.error.substr(1)
                                : reader.error.starts_with(": ") ? reader.error.substr(2)
                                                                 : reader.error;
            errors.push_back(fmt::format("{}: {}: {}", file, c.name, where));
            continue;
        }
        SynthClip clip = render(c.name, patch, c.length, rate);
        // The patch's layers (a tune has one per note) go before the next clip is made.
        patch = {};
        // The receiver gets the clip itself and may move its samples out or drop them, as nothing
        // here reads it afterwards.
        take(clip);
    }
    return errors;
}

SynthResult synthesizeClips(const nlohmann::json& data, const std::vector<AudioClip>& clips,
                            std::string_view file) {
    SynthResult result;
    // Collects the clips by moving them, so the samples are not copied, but all clips are in
    // memory together at the end.
    result.errors = synthesizeClips(data, clips, file,
                                    [&result](SynthClip& clip) { result.clips.push_back(std::move(clip)); });
    return result;
}

}  // namespace platform
