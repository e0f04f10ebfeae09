#include "frontend/Simulator.h"

#include "frontend/DesktopHost.h"
#include "frontend/Recorder.h"
#include "game/Kinds.h"
#include "game/core/GameAssets.h"
#include "game/core/Parameters.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerBackend.h"
#include "platform/audio/OfflineSink.h"
#include "platform/core/Registry.h"
#include "platform/host/HostBridge.h"
#include "platform/input/EventInput.h"
#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiInput.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <unordered_map>

namespace frontend {

using nlohmann::ordered_json;
using platform::Vec2;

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
    void setBusVolume(platform::AudioBus bus, float volume) override { inner_->setBusVolume(bus, volume); }

  private:
    struct Music {
        bool playing = false;
        std::string name;
    };
    Report report_;
    std::unique_ptr<platform::AudioBackend> inner_;
    std::unordered_map<SourceId, Music> music_;
};

namespace {

// The host of `--host script`: takes every call and answers nothing; the script plays the host.
class ScriptHost final : public platform::HostActivity {
  public:
    bool call(std::string_view, const std::vector<std::string>&) override { return true; }
};

double roundTime(double t) {
    return std::round(t * 1e6) / 1e6;
}

bool registerKindsOnce() {
    static bool done = [] {
        game::registerGameKinds();
        return true;
    }();
    return done;
}

}  // namespace

// The simulator's input: the script's strokes, taps and keys (the scripted backend) and its raw
// touches, which go through the engine's event input as a window's pointer events do. Each
// frame's input is shown to `observe` (the recorder) as it was delivered.
class SimInput final : public platform::ScriptedInput {
  public:
    void poll(platform::InputFrame& frame) override {
        ScriptedInput::poll(frame);
        raw_.clear();
        events.poll(raw_);
        for (platform::Touch& t : raw_.touches) {
            bool taken = std::any_of(frame.touches.begin(), frame.touches.end(),
                                     [&](const platform::Touch& s) { return s.fingerId == t.fingerId; });
            if (!taken) frame.touches.push_back(t);
        }
        // Keys a window fed in (the script's own `key` lines arrive through the scripted backend).
        for (std::string& k : raw_.keys)
            if (std::find(frame.keys.begin(), frame.keys.end(), k) == frame.keys.end())
                frame.keys.push_back(std::move(k));
        if (observe) observe(frame);
    }

    platform::EventInput events;
    std::function<void(const platform::InputFrame&)> observe;
    // Fingers down once every queued raw event has been delivered: what a `touch` line may do.
    std::vector<int> down;

  private:
    platform::InputFrame raw_;
};

Simulator::Simulator(const SimOptions& options, std::ostream& out)
    : options_(options), out_(out), dt_(options.dt) {
    registerKindsOnce();
    // The scene is this game's context: everything set below belongs to it alone, so several
    // simulators can live side by side in one process.
    scene_ = std::make_unique<platform::Scene>();
    scene_->random().reseed(options_.seed);
    platform::Screen::setSize(*scene_, options_.screenWidth, options_.screenHeight);
    platform::Screen::setSafeArea(
        *scene_, {options_.safeArea[0], options_.safeArea[1], options_.safeArea[2], options_.safeArea[3]});
    // The real time to the millisecond, so that a recorded run names its exact start.
    clockStart_ = platform::TimePoint::fromLocal(options_.clock ? *options_.clock
                                                                : platform::SystemClock().now().toLocal());
    clock_.set(clockStart_);
    platform::setClock(*scene_, options_.realClock ? static_cast<platform::Clock*>(&systemClock_) : &clock_);
    if (options_.host == HostMode::Standalone)
        game::Parameters::setEmbeddedInJava(*scene_, false);
    else
        game::Parameters::setEmbeddedInJava(*scene_, true);

    // With --quiet nothing of these lines is even built: the frame loop stays free of allocations.
    const bool chatty = !options_.quiet;
    scene_->setLogSink([this, chatty](std::string_view line) {
        if (chatty) emit("log", std::string(line));
        // Trouble with the settings file costs the player's progress: it is said on standard
        // error too, quiet or not, each distinct message once.
        if (line.substr(0, 10) == "settings: " && settingsWarnings_.insert(std::string(line)).second)
            std::fprintf(stderr, "farmhop: %.*s\n", static_cast<int>(line.size()), line.data());
    });
    // After the log is ours: a settings file that cannot be read is reported as a log line.
    platform::settings(*scene_) = options_.settingsPath.empty()
                                      ? platform::SettingsStore()
                                      : platform::SettingsStore::open(options_.settingsPath, scene_.get());
    for (const auto& [key, value] : options_.startSettings) platform::settings(*scene_).setInt(key, value);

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
    simInput();
    // Touches press the buttons under them, as in a window.
    scene_->service<platform::UiInput>();
}

Simulator::~Simulator() {
    {
        // A store given with --settings keeps what the run wrote, as the game on a phone would.
        // (Nothing in the game writes settings while it is torn down.)
        if (!options_.settingsPath.empty()) platform::settings(*scene_).flush();
        platform::settings(*scene_).waitForWrites();
    }
    scene_.reset();  // its clock, settings and every other per-game value go with it
    desktopHost_.reset();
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
        case HostMode::Jvm:
            break;  // the front end has installed the Java host's backend on the bridge
    }
}

bool Simulator::start(std::string* error) {
    // However often the game saves within a frame, the file is written at most once, after it.
    platform::settings(*scene_).setCoalescing(true);
    installHost();
    // The shipped scene is read through the game's assets (a folder, an archive, a package); a
    // scene named on the command line is a file, relative to the working folder.
    const std::filesystem::path folder = platform::Resources::of(*scene_).assetDir();
    std::string path;
    if (!options_.scene.empty())
        path = std::filesystem::path(options_.scene).is_absolute() || folder.empty()
                   ? options_.scene
                   : std::filesystem::absolute(options_.scene).string();
    else
        path = folder.empty() ? std::string("scenes/game.json") : (folder / "scenes" / "game.json").string();
    platform::SceneLoadResult result;
    scene_->loadScene([&](platform::Scene& s) {
        result = options_.sceneFiles ? platform::loadSceneFile(s, path, *options_.sceneFiles)
                                     : platform::loadSceneFile(s, path);
    });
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
    offline_ = nullptr;
    if (backend) backend->setGame(scene_.get());  // its lines are this game's
    audio_->setInner(std::move(backend));
}

bool Simulator::renderSoundTo(const std::string& path, std::string* error) {
    auto file = platform::WaveWriter::open(path, kOfflineRate, error);
    if (!file) return false;
    auto mixer = std::make_unique<platform::MixerBackend>(kOfflineRate);
    mixer->synthesize(platform::Resources::of(*scene_), "audio/synth",
                      [this](const std::string& line) { scene_->log("sound: " + line); });
    auto sink = std::make_unique<platform::OfflineSink>(mixer->mixer(), std::move(file));
    platform::OfflineSink* offline = sink.get();
    mixer->setSink(std::move(sink));
    setAudioBackend(std::move(mixer));
    // The settings the scene's audio holds (volume, mute, buses) go to the new backend.
    auto& audio = scene_->service<platform::AudioSystem>();
    audio.setMasterVolume(audio.masterVolume());
    audio.setMuted(audio.muted());
    for (platform::AudioBus bus : {platform::AudioBus::Effects, platform::AudioBus::Music})
        audio.setBusVolume(bus, audio.busVolume(bus));
    offline_ = offline;
    return true;
}

bool Simulator::finishSound(std::string* error) {
    if (!offline_) return true;
    platform::WaveWriter* file = offline_->file();
    return !file || file->finish(error);
}

void Simulator::syncClock() {
    if (!options_.realClock) clock_.set(clockNow());
}

void Simulator::frame() {
    syncClock();
    // Offline sound is rendered up to the time the frame stands for before the frame runs, so
    // that what the frame plays starts at the frame's own time.
    if (offline_) offline_->renderUntilSeconds(scene_->time() + static_cast<double>(dt_));
    if (!frameObserver_) {
        scene_->frame(dt_);
        platform::settings(*scene_).writePending();
        syncClock();
        return;
    }
    if (beforeFrame_) beforeFrame_();
    auto begin = std::chrono::steady_clock::now();
    scene_->frame(dt_);
    platform::settings(*scene_).writePending();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    syncClock();
    frameObserver_(took);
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
    if (recorder_) recorder_->clockForward(seconds);
    clockOffset_ += seconds;
    syncClock();
}

void Simulator::stroke(Vec2 from, Vec2 to, int frames) {
    int span = simInput().stroke(from, to, frames);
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
    runFrames(simInput().cancel(at));
}

void Simulator::key(const std::string& name) {
    keys({name});
}

SimInput& Simulator::simInput() {
    // A front end may have put a backend of its own in place (a window's event input); the
    // script's input then takes its place again, as the scripted backend always has.
    auto& service = scene_->service<platform::Input>();
    if (auto* mine = dynamic_cast<SimInput*>(service.backend())) return *mine;
    auto input = std::make_unique<SimInput>();
    SimInput& ref = *input;
    ref.observe = [this](const platform::InputFrame& f) {
        if (recorder_) recorder_->frame(dt_, f);
    };
    service.setBackend(std::move(input));
    return ref;
}

platform::EventInput& Simulator::eventInput() {
    return simInput().events;
}

bool Simulator::setSafeArea(platform::Screen::Insets insets) {
    if (!platform::Screen::setSafeArea(*scene_, insets)) return false;
    options_.safeArea[0] = insets.left;
    options_.safeArea[1] = insets.top;
    options_.safeArea[2] = insets.right;
    options_.safeArea[3] = insets.bottom;
    return true;
}

bool Simulator::setScreenSize(int width, int height) {
    if (!platform::Screen::setSize(*scene_, width, height)) return false;
    if (width == options_.screenWidth && height == options_.screenHeight) return true;
    options_.screenWidth = width;
    options_.screenHeight = height;
    if (recorder_) recorder_->screen(width, height);
    return true;
}

platform::TimePoint Simulator::clockNow() const {
    if (options_.realClock) return systemClock_.now();
    return clockStart_ + platform::Duration::fromSeconds(scene_->time() + clockOffset_);
}

void Simulator::keys(const std::vector<std::string>& names) {
    SimInput& input = simInput();
    for (const std::string& name : names) input.key(0, name);
    runFrames(1);
}

std::string Simulator::touch(platform::TouchPhase phase, Vec2 at, int fingerId) {
    SimInput& input = simInput();
    auto held = std::find(input.down.begin(), input.down.end(), fingerId);
    bool isDown = held != input.down.end();
    std::string finger = "finger " + std::to_string(fingerId);
    switch (phase) {
        case platform::TouchPhase::Began:
            if (isDown) return finger + " is already down";
            input.down.push_back(fingerId);
            input.events.pointerDown(fingerId, at);
            break;
        case platform::TouchPhase::Moved:
            if (!isDown) return finger + " is not down";
            input.events.pointerMove(fingerId, at);
            break;
        case platform::TouchPhase::Stationary:
            if (!isDown) return finger + " is not down";
            break;  // what a finger that is down and not mentioned does anyway
        case platform::TouchPhase::Ended:
            if (!isDown) return finger + " is not down";
            input.down.erase(held);
            input.events.pointerUp(fingerId, at);
            break;
        case platform::TouchPhase::Cancelled:
            if (!isDown) return finger + " is not down";
            input.down.erase(held);
            input.events.pointerCancel(fingerId);
            break;
    }
    return {};
}

std::string Simulator::soundName(const std::string& clip) const {
    if (const game::GameAssets* assets = game::GameAssets::loaded(*scene_))
        for (const auto& record : assets->soundAudioClipArray)
            if (record.audioClip.name == clip) return game::soundName(record.Enum);
    return clip;
}

void Simulator::hostMessage(const std::string& method, const std::string& arg) {
    if (recorder_) recorder_->hostMessage(method, arg);
    auto& bridge = scene_->service<platform::HostBridge>();
    bridge.deliver(bridge.messageTarget(), method, arg);
}

platform::PressResult Simulator::pressResult(const std::string& name) {
    auto r = platform::pressButtonNamed(*scene_, name);
    // Only presses that fired change the run; the others are not part of its replay.
    if (r == platform::PressResult::Pressed && recorder_) recorder_->press(name);
    return r;
}

std::string Simulator::press(const std::string& name) {
    auto r = pressResult(name);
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
    if (recorder_) recorder_->call(path, kindName, opName, arg);
    scene_->guard(target, opName.c_str(), [&] { op->invoke(*target, value); });
    return {};
}

void Simulator::emit(const char* key, ordered_json value) {
    if (options_.quiet && std::string_view(key) != "dump" && std::string_view(key) != "result" &&
        std::string_view(key) != "error" && std::string_view(key) != "layout")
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

}  // namespace frontend
