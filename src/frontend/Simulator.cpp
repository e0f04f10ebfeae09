#include "frontend/Simulator.h"

#include "frontend/DesktopHost.h"
#include "game/Kinds.h"
#include "game/core/GameAssets.h"
#include "game/core/Parameters.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Registry.h"
#include "platform/host/HostBridge.h"
#include "platform/input/Input.h"
#include "platform/math/Decimal.h"
#include "platform/math/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiInput.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <unordered_map>

namespace frontend {

using nlohmann::ordered_json;
using platform::Vec2;

namespace {

// Tells the simulator of each sound that plays: one-shots, positional sounds (sources placed in
// the world), and music (a source's own clip heard everywhere) with its stop; and hands every
// request on to the backend that makes the sound: by default a silent one that keeps no record
// (a long soak run would otherwise grow it without end), or a real one a caller installs.
class SimAudioBackend final : public platform::AudioBackend {
  public:
    using Report = std::function<void(const char* kind, const std::string& name)>;
    explicit SimAudioBackend(Report report)
        : report_(std::move(report)), inner_(std::make_unique<platform::SilentAudioBackend>(false)) {}

    void setInner(std::unique_ptr<platform::AudioBackend> inner) {
        inner_ = inner ? std::move(inner) : std::make_unique<platform::SilentAudioBackend>(false);
        music_.clear();
    }

    void play(SourceId source, const platform::AudioClip& clip, const platform::SourceSettings& s) override {
        inner_->play(source, clip, s);
        if (clip.empty()) return;
        bool music = s.spatialBlend <= 0.f;
        music_[source] = {music, clip.name};
        report_(music ? "music" : "positional", clip.name);
    }
    void playOneShot(SourceId source, const platform::AudioClip& clip, float volumeScale,
                     const platform::SourceSettings& s) override {
        inner_->playOneShot(source, clip, volumeScale, s);
        if (clip.empty()) return;
        report_(s.spatialBlend > 0.f ? "positional" : "oneshot", clip.name);
    }
    void stop(SourceId source) override {
        inner_->stop(source);
        auto it = music_.find(source);
        if (it != music_.end() && it->second.playing) {
            it->second.playing = false;
            report_("stop_music", it->second.name);
        }
    }
    void destroySource(SourceId source) override {
        inner_->destroySource(source);
        music_.erase(source);
    }
    SourceId createSource() override { return inner_->createSource(); }
    void update(SourceId source, const platform::SourceSettings& s) override { inner_->update(source, s); }
    void setListener(platform::Vec3 position, const platform::Quat& rotation) override {
        inner_->setListener(position, rotation);
    }
    bool wantsUpdates() const override { return inner_->wantsUpdates(); }
    void setMasterVolume(float volume) override { inner_->setMasterVolume(volume); }
    void setPaused(bool paused) override { inner_->setPaused(paused); }

  private:
    struct Music {
        bool playing = false;
        std::string name;
    };
    Report report_;
    std::unique_ptr<platform::AudioBackend> inner_;
    std::unordered_map<SourceId, Music> music_;
};

// The host of `--host script`: takes every call and answers nothing; the script plays the host.
class ScriptHost final : public platform::HostActivity {
  public:
    bool call(std::string_view, const std::vector<std::string>&) override { return true; }
};

// Limits that keep script numbers inside what the frame loop and the input can represent.
constexpr double kMaxFrames = 1e12;
constexpr double kMaxCoordinate = 1e7;

double roundTime(double t) {
    return std::round(t * 1e6) / 1e6;
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// The text after the first `skip` words and the one blank that follows them.
std::string restAfterWords(std::string_view text, int skip) {
    size_t i = 0;
    for (int w = 0; w < skip; ++w) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    }
    if (i < text.size()) ++i;
    std::string rest(text.substr(std::min(i, text.size())));
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    return rest;
}

bool toDouble(const std::string& s, double& out) {
    return platform::parseDecimal(s, out) && std::isfinite(out);
}

bool toInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

bool registerKindsOnce() {
    static bool done = [] {
        game::registerGameKinds();
        return true;
    }();
    return done;
}

}  // namespace

Simulator::Simulator(const SimOptions& options, std::ostream& out)
    : options_(options), out_(out), dt_(options.dt) {
    registerKindsOnce();
    platform::random().reseed(options_.seed);
    platform::Screen::setSize(options_.screenWidth, options_.screenHeight);
    clockStart_ =
        options_.clock ? platform::TimePoint::fromLocal(*options_.clock) : platform::SystemClock().now();
    clock_.set(clockStart_);
    platform::setClock(&clock_);
    if (options_.host == HostMode::Standalone)
        game::Parameters::setEmbeddedInJava(false);
    else
        game::Parameters::setEmbeddedInJava(true);

    // With --quiet nothing of these lines is even built: the frame loop stays free of allocations.
    const bool chatty = !options_.quiet;
    previousSink_ = platform::setLogSink([this, chatty](std::string_view line) {
        if (chatty) emit("log", std::string(line));
    });
    // After the log is ours: a settings file that cannot be read is reported as a log line.
    platform::settings() = options_.settingsPath.empty()
                               ? platform::SettingsStore()
                               : platform::SettingsStore::open(options_.settingsPath);

    scene_ = std::make_unique<platform::Scene>();
    scene_->makeCurrent();
    auto audio = std::make_unique<SimAudioBackend>([this, chatty](const char* kind, const std::string& name) {
        if (chatty) emit("sound", {{"name", soundName(name)}, {"kind", kind}});
    });
    audio_ = audio.get();
    scene_->service<platform::AudioSystem>().setBackend(std::move(audio));
    auto& bridge = scene_->service<platform::HostBridge>();
    bridge.observeCalls([this, chatty](const platform::HostCallRecord& r) {
        if (!chatty || r.kind != platform::HostCallRecord::Kind::Instance) return;
        emit("host_call", {{"method", std::string(r.method)}, {"args", r.args}});
    });
    bridge.observeMessages([this, chatty](const platform::HostMessageRecord& r) {
        if (chatty) emit("message", {{"method", std::string(r.method)}, {"arg", std::string(r.arg)}});
    });
    scene_->service<platform::Input>().scripted();
    // Touches press the buttons under them, as in a window.
    scene_->service<platform::UiInput>();
}

Simulator::~Simulator() {
    scene_.reset();
    // A store given with --settings keeps what the run wrote, as the game on a phone would.
    if (!options_.settingsPath.empty()) platform::settings().flush();
    desktopHost_.reset();
    platform::setLogSink(previousSink_);
    platform::setClock(nullptr);
    game::Parameters::resetEmbeddedInJava();
    out_.flush();
}

void Simulator::installHost() {
    auto& bridge = scene_->service<platform::HostBridge>();
    switch (options_.host) {
        case HostMode::Script: {
            auto& backend = bridge.inProcess();
            backend.defineClass(game::Parameters::ACTIVITY_PATH, game::Parameters::FUNC_GET_ACTIVITY,
                                [] { return std::make_shared<ScriptHost>(); });
            break;
        }
        case HostMode::Desktop: {
            DesktopHost::Config config;
            config.country = options_.country;
            config.doubleReward = options_.doubleReward;
            config.doubleRewardSeconds = options_.doubleRewardSeconds;
            config.rewardedVideo = options_.rewardedVideo;
            config.maxLives = options_.maxLives;
            config.refillPeriod = options_.refillPeriod;
            desktopHost_ = DesktopHost::install(bridge, config);
            break;
        }
        case HostMode::Standalone:
            break;  // the emulator in the scene answers; no host class exists
    }
}

bool Simulator::start(std::string* error) {
    installHost();
    std::string path = options_.scene.empty()
                           ? (platform::Resources::global().assetDir() / "scenes" / "game.json").string()
                           : options_.scene;
    platform::SceneLoadResult result;
    scene_->loadScene([&](platform::Scene& s) { result = platform::loadSceneFile(s, path); });
    if (!result.ok()) {
        if (error) *error = result.message();
        return false;
    }
    return true;
}

Vec2 Simulator::screenCentre() const {
    return {static_cast<float>(options_.screenWidth) * 0.5f,
            static_cast<float>(options_.screenHeight) * 0.5f};
}

void Simulator::setAudioBackend(std::unique_ptr<platform::AudioBackend> backend) {
    static_cast<SimAudioBackend*>(audio_)->setInner(std::move(backend));
}

void Simulator::frame() {
    clock_.set(clockStart_ + platform::Duration::fromSeconds(scene_->time() + clockOffset_));
    if (!frameObserver_) {
        scene_->frame(dt_);
        return;
    }
    if (beforeFrame_) beforeFrame_();
    auto begin = std::chrono::steady_clock::now();
    scene_->frame(dt_);
    frameObserver_(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
}

void Simulator::runFrames(int64_t n) {
    for (int64_t i = 0; i < n; ++i) frame();
}

int64_t Simulator::framesFor(double seconds) const {
    if (!(seconds > 0)) return 0;
    return static_cast<int64_t>(std::ceil(seconds / static_cast<double>(dt_) - 1e-6));
}

void Simulator::wait(double seconds) {
    runFrames(framesFor(seconds));
}

void Simulator::advanceClock(double seconds) {
    clockOffset_ += seconds;
    clock_.set(clockStart_ + platform::Duration::fromSeconds(scene_->time() + clockOffset_));
}

void Simulator::stroke(Vec2 from, Vec2 to, int frames) {
    int span = scene_->service<platform::Input>().scripted().stroke(from, to, frames);
    runFrames(span);
}

void Simulator::tap(Vec2 at) {
    stroke(at, at, 3);
}
void Simulator::tap() {
    tap(screenCentre());
}

bool Simulator::swipe(std::string_view direction) {
    Vec2 c = screenCentre();
    Vec2 d{0.f};
    if (direction == "up")
        d = {0.f, 200.f};
    else if (direction == "down")
        d = {0.f, -200.f};
    else if (direction == "left")
        d = {-200.f, 0.f};
    else if (direction == "right")
        d = {200.f, 0.f};
    else
        return false;
    stroke(c, c + d, 3);
    return true;
}

void Simulator::cancel(Vec2 at) {
    runFrames(scene_->service<platform::Input>().scripted().cancel(at));
}

void Simulator::key(const std::string& name) {
    scene_->service<platform::Input>().scripted().key(0, name);
    runFrames(1);
}

std::string Simulator::soundName(const std::string& clip) const {
    if (const game::GameAssets* assets = game::GameAssets::loaded())
        for (const auto& record : assets->soundAudioClipArray)
            if (record.audioClip.name == clip) return game::soundName(record.Enum);
    return clip;
}

void Simulator::hostMessage(const std::string& method, const std::string& arg) {
    auto& bridge = scene_->service<platform::HostBridge>();
    bridge.deliver(bridge.messageTarget(), method, arg);
}

std::string Simulator::press(const std::string& name) {
    auto r = platform::pressButtonNamed(*scene_, name);
    if (r == platform::PressResult::Pressed) return {};
    return "cannot press '" + name + "': " + std::string(platform::pressResultText(r));
}

std::string Simulator::call(const std::string& path, const std::string& kindName, const std::string& opName,
                            const std::string* arg) {
    const platform::KindInfo* kind = platform::Registry::global().find(kindName);
    if (!kind) return "unknown component kind '" + kindName + "'";
    platform::Component* target = nullptr;
    if (path == "*") {
        scene_->forEachObject([&](platform::Object& o) {
            if (!target) target = o.getComponent(*kind);
        });
        if (!target) return "no object in the scene carries a '" + kindName + "'";
    } else {
        platform::Object* o = scene_->find(path);
        if (!o) return "no object at '" + path + "'";
        target = o->getComponent(*kind);
        if (!target) return "object '" + path + "' has no component of kind '" + kindName + "'";
    }
    const platform::OperationInfo* op = nullptr;
    platform::Value value;
    if (arg) {
        for (const auto* o : kind->operations(opName))
            if (o->arg != platform::ValueKind::None) {
                op = o;
                break;
            }
        if (!op)
            return kind->operations(opName).empty()
                       ? "'" + kindName + "' has no operation '" + opName + "'"
                       : "operation '" + opName + "' of '" + kindName + "' takes no argument";
        if (op->arg == platform::ValueKind::Object) {
            platform::Object* o = scene_->find(*arg);
            if (!o) return "no object at '" + *arg + "'";
            value = platform::Value(platform::Ref<platform::Object>(o));
        } else {
            auto v = platform::valueFromText(*arg, op->arg);
            if (!v)
                return "'" + *arg + "' does not convert to the argument kind " +
                       platform::valueKindName(op->arg) + " of '" + opName + "'";
            value = *v;
        }
    } else {
        op = kind->findOperation(opName, platform::ValueKind::None);
        if (!op)
            return kind->operations(opName).empty()
                       ? "'" + kindName + "' has no operation '" + opName + "'"
                       : "operation '" + opName + "' of '" + kindName + "' needs an argument";
    }
    scene_->guard(target, opName.c_str(), [&] { op->invoke(*target, value); });
    return {};
}

void Simulator::emit(const char* key, ordered_json value) {
    if (options_.quiet && std::string_view(key) != "dump" && std::string_view(key) != "result" &&
        std::string_view(key) != "error")
        return;
    ordered_json line;
    line["t"] = roundTime(scene_ ? scene_->time() : 0.0);
    line["frame"] = scene_ ? scene_->frameCount() : 0;
    line[key] = std::move(value);
    out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void Simulator::printError(int lineNo, const std::string& text) {
    emit("error", {{"line", lineNo}, {"text", text}});
}

void Simulator::printDump() {
    emit("dump", dumpState());
}

bool Simulator::runLine(const std::string& rawLine, int lineNo) {
    std::string line = rawLine.substr(0, rawLine.find('#'));
    auto w = splitWords(line);
    if (w.empty()) return true;
    const std::string& cmd = w[0];
    auto bad = [&](const std::string& text) {
        printError(lineNo, text);
        return false;
    };
    auto number = [&](const std::string& s, double& out) { return toDouble(s, out); };
    auto point = [&](size_t i, Vec2& out) {
        double x = 0, y = 0;
        if (!number(w[i], x) || !number(w[i + 1], y) || std::abs(x) > kMaxCoordinate ||
            std::abs(y) > kMaxCoordinate)
            return false;
        out = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    };

    if (cmd == "frames") {
        long long n = 0;
        if (w.size() != 2 || !toInt(w[1], n) || n < 0)
            return bad("frames needs a whole number of frames (frames N)");
        if (static_cast<double>(n) > kMaxFrames) return bad("frames: too many frames");
        runFrames(n);
    } else if (cmd == "wait") {
        double s = 0;
        if (w.size() != 2 || !number(w[1], s) || s < 0) return bad("wait needs a number of seconds (wait S)");
        if (s / static_cast<double>(dt_) > kMaxFrames) return bad("wait: too many frames at this frame time");
        wait(s);
    } else if (cmd == "dt") {
        double s = 0;
        if (w.size() != 2 || !number(w[1], s) || s <= 0 || s > 3600)
            return bad("dt needs a positive number of seconds, at most 3600 (dt S)");
        dt_ = static_cast<float>(s);
    } else if (cmd == "clock") {
        double s = 0;
        if (w.size() != 2 || w[1].size() < 2 || w[1][0] != '+' || !number(w[1].substr(1), s) || s < 0 ||
            s > 1e10)
            return bad("clock needs +SECONDS (clock +S)");
        advanceClock(s);
    } else if (cmd == "stroke") {
        Vec2 a, b;
        long long n = 3;
        if ((w.size() != 5 && w.size() != 6) || !point(1, a) || !point(3, b) ||
            (w.size() == 6 && (!toInt(w[5], n) || n < 1 || n > 100000)))
            return bad("stroke needs X1 Y1 X2 Y2 [N] (N at least 1)");
        stroke(a, b, static_cast<int>(n));
    } else if (cmd == "swipe") {
        if (w.size() != 2 || !swipe(w[1])) return bad("swipe needs up, down, left or right");
    } else if (cmd == "tap" || cmd == "cancel") {
        Vec2 at = screenCentre();
        if (w.size() != 1 && (w.size() != 3 || !point(1, at))) return bad(cmd + " needs nothing or X Y");
        if (cmd == "tap")
            tap(at);
        else
            cancel(at);
    } else if (cmd == "key") {
        if (w.size() != 2) return bad("key needs one key name");
        key(w[1]);
    } else if (cmd == "host") {
        if (w.size() < 2) return bad("host needs a message name (host MESSAGE [ARG...])");
        hostMessage(w[1], restAfterWords(line, 2));
    } else if (cmd == "press") {
        if (w.size() != 2) return bad("press needs one object name");
        if (std::string err = press(w[1]); !err.empty()) printError(lineNo, err);
    } else if (cmd == "call") {
        if (w.size() < 4) return bad("call needs PATH KIND OPERATION [ARG]");
        std::string arg = restAfterWords(line, 4);
        std::string err = call(w[1], w[2], w[3], w.size() > 4 ? &arg : nullptr);
        if (!err.empty()) printError(lineNo, err);
    } else if (cmd == "dump") {
        if (w.size() != 1) return bad("dump takes no arguments");
        printDump();
    } else {
        return bad("unknown command '" + cmd + "'");
    }
    return true;
}

int Simulator::runScript(std::istream& in) {
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!runLine(line, lineNo)) return 2;
    }
    return 0;
}

}  // namespace frontend
