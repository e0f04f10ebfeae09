#include "frontend/WindowApp.h"

#include "backends/gl/LooksIcon.h"
#include "backends/gl/PngFile.h"
#include "backends/gl/UiRenderer.h"
#include "backends/gl/WorldRenderer.h"
#include "backends/glfw/GlfwWindow.h"
#include "backends/openal/OpenAlSink.h"
#include "frontend/Autopilot.h"
#include "frontend/Recorder.h"
#include "frontend/SaveNotice.h"
#include "frontend/Simulator.h"
#include "frontend/SoundSettings.h"
#include "platform/audio/AudioSystem.h"
#include "platform/clock/Clock.h"
#include "platform/core/Scene.h"
#include "platform/host/HostBridge.h"
#include "platform/input/EventInput.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Screen.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <GLES3/gl3.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <streambuf>
#include <thread>

namespace frontend {

namespace {

using Clock = std::chrono::steady_clock;
// As early as static initialisation allows: start-up is measured from here.
const Clock::time_point kProcessStart = Clock::now();

// The longest frame time the game is given: a stall (a dragged window, a slow disk) must not
// make a runner jump across a lane in one frame.
constexpr float kMaxFrameTime = 1.f / 15.f;

// The game's wall clock follows game time and is moved on to the system's whenever it has fallen
// this far behind (a pause, stalled frames), so that a recording can replay every value it read.
constexpr double kClockCatchUp = 0.05;

// A frame that would look exactly like the one on the screen is not drawn. After this many such
// frames in a row the game rests: it runs this many frames a second (its longest frame time,
// so game time keeps up with the clock), waiting for input between them, which wakes it at once.
constexpr int kFramesBeforeRest = 30;
constexpr double kRestingFps = 15.0;

// Where the window was and how large, kept in the settings when it closes and used at the next
// launch (a --size given wins over the size).
constexpr const char* kWindowXKey = "WINDOW_X";
constexpr const char* kWindowYKey = "WINDOW_Y";
constexpr const char* kWindowWidthKey = "WINDOW_WIDTH";
constexpr const char* kWindowHeightKey = "WINDOW_HEIGHT";

// The sizes of the window's icon, in pixels: what desktops pick from for title bars, task bars
// and switchers.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128};

// A player's terminal: a short line for each run the autopilot ends and for each problem, the
// state lines asked for (--dump-on-exit, --dump-on-pause) as they are; every other line of the
// simulator's stream only with --events.
class TerminalLines final : public std::streambuf {
  public:
    explicit TerminalLines(std::ostream& out) : out_(out) {}

  protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return 0;
        if (c != '\n') {
            line_.push_back(static_cast<char>(c));
            return c;
        }
        emit();
        line_.clear();
        return c;
    }
    int sync() override {
        out_.flush();
        return 0;
    }

  private:
    void emit() {
        auto j = nlohmann::json::parse(line_, nullptr, false);
        if (j.is_discarded() || !j.is_object() || j.contains("dump")) {
            out_ << line_ << '\n';
        } else if (const auto r = j.find("result"); r != j.end() && r->is_object()) {
            const std::string death = r->value("death", "none");
            out_ << "farmhop: run " << r->value("run", 0) << ": " << r->value("rows", 0) << " rows, "
                 << r->value("coins", 0) << " coins, "
                 << (death == "runner"  ? "hit by a runner"
                     : death == "water" ? "into the water"
                                        : "still going")
                 << " after " << fmt::format("{:.1f}", r->value("seconds", 0.0)) << " s\n";
        } else if (const auto e = j.find("error"); e != j.end()) {
            std::cerr << "farmhop: " << (e->is_object() ? e->value("text", e->dump()) : e->dump()) << '\n';
        }
    }
    std::ostream& out_;
    std::string line_;
};

// Thrown from the frame hook when the window closes while a script or the autopilot drives the
// frames: it unwinds out of their loops, which know nothing of windows.
struct WindowClosed {};

// With FARMHOP_REPORT_STARTUP set, how long each step of the start took, said in one line with
// the first drawn frame (the window benchmark and the window tests read that line).
class StartupTrace {
  public:
    StartupTrace() : on_(std::getenv("FARMHOP_REPORT_STARTUP") != nullptr), last_(kProcessStart) {}
    bool on() const { return on_; }
    void mark(const char* step) {
        if (!on_) return;
        auto now = Clock::now();
        steps_ += (steps_.empty() ? "" : ", ") + std::string(step) + " " + ms(now - last_) + peak();
        last_ = now;
    }
    const std::string& steps() const { return steps_; }

  private:
    // The process's peak memory so far, where the system tells it.
    static std::string peak() {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0) {
                char buf[48];
                std::snprintf(buf, sizeof buf, " (peak %.1f MB)",
                              std::strtod(line.c_str() + 6, nullptr) / 1024.0);
                return buf;
            }
        return {};
    }
    static std::string ms(Clock::duration d) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f ms", std::chrono::duration<double, std::milli>(d).count());
        return buf;
    }
    bool on_;
    Clock::time_point last_;
    std::string steps_;
};

// The engine's name of a key (see platform/input/Input.h), or empty for keys the game has no name for.
std::string keyName(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return std::string(1, static_cast<char>('a' + (key - GLFW_KEY_A)));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return std::string(1, static_cast<char>('0' + (key - GLFW_KEY_0)));
    switch (key) {
        case GLFW_KEY_SPACE:
            return "space";
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER:
            return "enter";
        case GLFW_KEY_ESCAPE:
            return "escape";
        case GLFW_KEY_TAB:
            return "tab";
        case GLFW_KEY_BACKSPACE:
            return "backspace";
        case GLFW_KEY_UP:
            return "up";
        case GLFW_KEY_DOWN:
            return "down";
        case GLFW_KEY_LEFT:
            return "left";
        case GLFW_KEY_RIGHT:
            return "right";
        default:
            return {};
    }
}

class App final : public glfwbackend::WindowEvents {
  public:
    explicit App(const WindowOptions& options) : options_(options) {
        interactive_ = !options.scripted && !options.sim.bot;
    }

    int run(std::string* whyNot);

    // --- window events ----------------------------------------------------------------------
    void onPointer(glfwbackend::PointerAction action, float x, float y) override {
        if (!events_) return;
        platform::Vec2 p{x, y};
        switch (action) {
            case glfwbackend::PointerAction::Down:
                events_->pointerDown(kMouseFinger, p);
                break;
            case glfwbackend::PointerAction::Move:
                events_->pointerMove(kMouseFinger, p);
                break;
            case glfwbackend::PointerAction::Up:
                events_->pointerUp(kMouseFinger, p);
                break;
        }
    }
    void onKey(int key, bool repeat) override {
        if (key == GLFW_KEY_ESCAPE) {
            window_->requestClose();
            return;
        }
        if (!events_ || repeat) return;
        for (const KeyBinding& b : keys_)
            if (b.key == key) b.action();
        if (std::string name = keyName(key); !name.empty()) events_->keyPressed(std::move(name));
    }
    void onFocus(bool focused) override {
        focused_ = focused;
        // A finger held while the window lost focus would never lift.
        if (!focused && events_) events_->pointerCancel(kMouseFinger);
        followPause();
    }
    void onIconify(bool iconified) override {
        iconified_ = iconified;
        pausedShown_ = false;  // what a minimised window showed is not kept
        mustDraw_ = true;
        followPause();
    }
    void onRefresh() override { mustDraw_ = true; }
    void onFramebufferSize(int width, int height) override {
        if (width <= 0 || height <= 0) return;
        // A recording notes it: touches are in these pixels. Before the game there is nothing to size.
        if (sim_) sim_->setScreenSize(width, height);
    }

  private:
    static constexpr int kMouseFinger = 0;
    static constexpr int kKeyFinger = 1;  // strokes made by keys; the oldest finger is the one the game reads

    struct KeyBinding {
        int key;
        std::function<void()> action;
    };

    void bindKeys();
    // A stroke of the key finger from the screen centre by (dx, dy) pixels: down now, up at once,
    // so the frame loop turns it into a began frame and an ended frame.
    void keyStroke(float dx, float dy) {
        platform::Vec2 c{static_cast<float>(platform::Screen::width(sim_->scene())) * 0.5f,
                         static_cast<float>(platform::Screen::height(sim_->scene())) * 0.5f};
        events_->pointerDown(kKeyFinger, c);
        events_->pointerUp(kKeyFinger, c + platform::Vec2{dx, dy});
    }
    // Sound holds while the game does (in the background or minimised) and goes on with it.
    // A run in play also opens its own pause, so the person comes back to the pause screen, not
    // into the middle of traffic (through the simulator, so that a recording replays it).
    void followPause() {
        if (!sim_ || !interactive_) return;
        const bool away = !focused_ || iconified_;
        if (away) sim_->call("*", "RunPause", "Pause", nullptr);
        sim_->scene().service<platform::AudioSystem>().setPaused(away);
    }
    void toggleMute() {
        sound_.muted = !sound_.muted;
        sound_.save(platform::settings(sim_->scene()));
        sound_.apply(sim_->scene().service<platform::AudioSystem>());
    }
    // Through the simulator, so that a recording replays it: the overlay holds the key that
    // clears the stored chain.
    void toggleDiagnostics() {
        if (platform::Object* d = sim_->scene().find("Diagnostics")) {
            const std::string on = d->activeSelf() ? "false" : "true";
            if (!sim_->call("Diagnostics", "ActiveSwitch", "SetActive", &on).empty())
                d->setActive(on == "true");
        }
    }
    // The state line, out at once: whoever watches the window's output sees the pause as it
    // happens.
    void printDumpNow() {
        sim_->printDump();
        printFrameCounts();
        std::cout.flush();
    }
    // With the state lines the window is asked for: how many frames ran and how many of them
    // were drawn (the rest looked the same as the one on the screen).
    void printFrameCounts() {
        std::cout << "{\"window\":{\"frames\":" << framesRun_ << ",\"drawn\":" << framesDrawn_ << "}}\n";
    }
    // Draws the frame when it differs from the one on the screen (or always); false when it was
    // not drawn.
    bool draw(bool always);
    bool resting() const { return unchangedFrames_ >= kFramesBeforeRest; }
    void present();
    // Holds the frame loop to `fps` frames a second at most (the display's rate when 0).
    void pace(Clock::time_point frameStart, double fps);
    void reportRunEnd(const std::string& result);
    // A gamepad as the keys: the d-pad or the left stick hops, A taps, Start pauses.
    void pollGamepads() {
        const glfwbackend::PadButtons now = glfwbackend::GlfwWindow::gamepads();
        const glfwbackend::PadButtons pressed = glfwbackend::pressedSince(pad_, now);
        pad_ = now;
        const float d = 200.f;
        if (pressed.up) keyStroke(0, d);
        if (pressed.down) keyStroke(0, -d);
        if (pressed.left) keyStroke(-d, 0);
        if (pressed.right) keyStroke(d, 0);
        if (pressed.a) keyStroke(0, 0);
        if (pressed.start) events_->keyPressed("p");
    }
    int playInteractive();
    bool writeScreenshot();
    // The window where it was last time (its place and size from the settings), then shown.
    void placeAsRemembered(SimOptions& sim);
    void rememberPlace();
    // The window's icon: the player as the game draws it, painted on a worker thread once the
    // scene has a player, and handed to the window when ready.
    void updateIcon();

    WindowOptions options_;
    bool interactive_ = true;
    std::unique_ptr<glfwbackend::GlfwWindow> window_;
    std::unique_ptr<Simulator> sim_;
    gl::WorldRenderer world_;
    gl::UiRenderer ui_;
    platform::EventInput* events_ = nullptr;  // the simulator's, so that a recording sees the window's input
    RecordingFile recording_;
    std::vector<KeyBinding> keys_;
    SoundSettings sound_;
    SaveNotice saveNotice_;
    bool focused_ = true;
    bool iconified_ = false;
    bool closed_ = false;
    bool firstFrameReported_ = false;
    StartupTrace trace_;
    bool pausedShown_ = false;  // the "Paused" notice is on the screen
    Clock::time_point nextBotFrame_{};
    glfwbackend::PadButtons pad_;
    std::unique_ptr<TerminalLines> terminalBuf_;
    std::unique_ptr<std::ostream> terminal_;
    bool paused_ = false;
    bool remembersPlace_ = false;
    std::future<std::vector<glfwbackend::WindowIcon>> icon_;
    bool iconDone_ = false;
    int iconLooks_ = 0;  // frames until the scene is looked at for a player again
    // What the screen shows: the digest of the frame drawn last (unknown until the first, and
    // whenever it was drawn over or lost).
    bool mustDraw_ = true;
    uint64_t shownDigest_ = 0;
    int unchangedFrames_ = 0;
    int64_t framesRun_ = 0, framesDrawn_ = 0;
};

void App::placeAsRemembered(SimOptions& sim) {
    remembersPlace_ = !options_.scripted;
    if (!remembersPlace_) return;
    const platform::SettingsStore& store = platform::settings(sim_->scene());
    // What a damaged or hand-edited file holds is checked: an absurd value is no place.
    auto value = [&](const char* key, int lo, int hi, int& out) {
        if (!store.hasKey(key)) return false;
        const int v = store.getInt(key);
        if (v < lo || v > hi) return false;
        out = v;
        return true;
    };
    glfwbackend::ScreenRect r = window_->windowedRect();
    glfwbackend::ScreenRect kept = r;
    const bool hasSize =
        value(kWindowWidthKey, 64, 16384, kept.width) && value(kWindowHeightKey, 64, 16384, kept.height);
    const bool hasPlace =
        value(kWindowXKey, -100000, 100000, kept.x) && value(kWindowYKey, -100000, 100000, kept.y);
    if (hasSize && options_.width <= 0) r.width = kept.width, r.height = kept.height;
    if (hasPlace) r.x = kept.x, r.y = kept.y;
    if (hasSize || hasPlace) {
        window_->setWindowedRect(glfwbackend::placeWindow(r, hasPlace, glfwbackend::GlfwWindow::workAreas()));
        sim.screenWidth = window_->framebufferWidth();
        sim.screenHeight = window_->framebufferHeight();
        sim_->setScreenSize(sim.screenWidth, sim.screenHeight);
    }
}

void App::rememberPlace() {
    if (!remembersPlace_ || !window_ || !sim_) return;
    const glfwbackend::ScreenRect r = window_->windowedRect();
    if (r.width <= 0 || r.height <= 0) return;
    platform::SettingsStore& store = platform::settings(sim_->scene());
    store.setInt(kWindowXKey, r.x);
    store.setInt(kWindowYKey, r.y);
    store.setInt(kWindowWidthKey, r.width);
    store.setInt(kWindowHeightKey, r.height);
    store.flush();
}

void App::updateIcon() {
    if (iconDone_ || options_.scripted) return;
    if (icon_.valid()) {
        if (icon_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        window_->setIcon(icon_.get());
        iconDone_ = true;
        return;
    }
    if (iconLooks_-- > 0) return;
    iconLooks_ = 30;
    platform::Scene& scene = sim_->scene();
    const platform::TagId tag = scene.findTag("Player");
    if (tag == platform::Scene::kNoTag || scene.tagged(tag).empty()) return;
    const platform::Object* player = scene.tagged(tag).front();
    // The chick itself, without what floats over it.
    const platform::Object* model = player->findChild("Model");
    gl::IconModel looks = gl::iconModel(model ? *model : *player, world_.palette());
    if (looks.boxes.empty()) return;
    icon_ = std::async(std::launch::async, [looks = std::move(looks)] {
        std::vector<glfwbackend::WindowIcon> out;
        for (int size : kIconSizes) out.push_back({size, size, gl::paintIcon(looks, size)});
        return out;
    });
}

void App::bindKeys() {
    // The window's keys. Each one also reaches the game by its engine name.
    const float d = 200.f;
    keys_ = {
        {GLFW_KEY_UP, [this, d] { keyStroke(0, d); }},
        {GLFW_KEY_W, [this, d] { keyStroke(0, d); }},
        {GLFW_KEY_DOWN, [this, d] { keyStroke(0, -d); }},
        {GLFW_KEY_S, [this, d] { keyStroke(0, -d); }},
        {GLFW_KEY_LEFT, [this, d] { keyStroke(-d, 0); }},
        {GLFW_KEY_A, [this, d] { keyStroke(-d, 0); }},
        {GLFW_KEY_RIGHT, [this, d] { keyStroke(d, 0); }},
        {GLFW_KEY_D, [this, d] { keyStroke(d, 0); }},
        {GLFW_KEY_SPACE, [this] { keyStroke(0, 0); }},
        {GLFW_KEY_ENTER, [this] { keyStroke(0, 0); }},
        {GLFW_KEY_KP_ENTER, [this] { keyStroke(0, 0); }},
        {GLFW_KEY_F, [this] { toggleDiagnostics(); }},
        {GLFW_KEY_N, [this] { toggleMute(); }},
        {GLFW_KEY_F11, [this] { window_->toggleFullscreen(); }},
    };
}

bool App::draw(bool always) {
    const int w = window_->framebufferWidth(), h = window_->framebufferHeight();
    glViewport(0, 0, w, h);
    // The screens' new pictures and glyphs are made on worker threads while the world is drawn.
    ui_.prepare(sim_->scene(), w, h);
    world_.prepare(sim_->scene(), gl::Viewport{0, 0, w, h});
    const std::string* notice = nullptr;
    {
        const double now = std::chrono::duration<double>(Clock::now() - kProcessStart).count();
        notice = saveNotice_.update(platform::settings(sim_->scene()), now);
    }
    uint64_t digest = world_.frameDigest() * 0x9e3779b97f4a7c15ull ^ ui_.frameDigest();
    digest = digest * 0x9e3779b97f4a7c15ull ^ std::hash<std::string>{}(notice ? *notice : std::string());
    digest = digest * 0x9e3779b97f4a7c15ull ^ (static_cast<uint64_t>(w) << 32 | static_cast<uint32_t>(h));
    if (!always && !mustDraw_ && digest == shownDigest_) {
        ++unchangedFrames_;
        return false;
    }
    gl::drawWorld(world_, ui_, sim_->scene(), gl::Viewport{0, 0, w, h});
    if (!firstFrameReported_) trace_.mark("world drawn");
    ui_.draw(sim_->scene(), w, h);
    if (notice) ui_.drawBanner(*notice, w, h);
    if (!firstFrameReported_) trace_.mark("screens drawn");
    shownDigest_ = digest;
    mustDraw_ = false;
    unchangedFrames_ = 0;
    return true;
}

void App::present() {
    if (closed_) return;
    if (!firstFrameReported_) trace_.mark("first game frame");
    ++framesRun_;
    if (draw(false)) {
        window_->swapBuffers();
        ++framesDrawn_;
    }
    updateIcon();
    if (!firstFrameReported_) {
        firstFrameReported_ = true;
        if (trace_.on()) {
            const gl::UiBakeStats& b = ui_.bakeStats();
            trace_.mark("first frame drawn");
            std::fprintf(
                stderr,
                "farmhop: first frame drawn %.1f ms after start (%s; %d pictures and %d glyphs made, "
                "waited for %.1f ms)\n",
                std::chrono::duration<double, std::milli>(Clock::now() - kProcessStart).count(),
                trace_.steps().c_str(), b.pictures, b.glyphs, b.waitSeconds * 1e3);
        }
    }
    window_->pollEvents();
    if (window_->shouldClose()) {
        closed_ = true;
        throw WindowClosed{};
    }
    // The attract mode plays in real time: each frame of 1/60 s of game time takes that long.
    if (options_.sim.bot) {
        const auto now = Clock::now();
        const auto frame =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.sim.dt));
        if (nextBotFrame_ == Clock::time_point{} || now - nextBotFrame_ > std::chrono::milliseconds(250))
            nextBotFrame_ = now;
        nextBotFrame_ += frame;
        std::this_thread::sleep_until(nextBotFrame_);
    }
}

void App::pace(Clock::time_point frameStart, double fps) {
    if (fps <= 0.0) return;
    const auto until =
        frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    // Input wakes a resting game at once; a drawing one waits out its frame.
    while (Clock::now() < until && !window_->shouldClose()) {
        const double left = std::chrono::duration<double>(until - Clock::now()).count();
        if (resting()) {
            window_->waitEvents(left);
            break;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
}

// The end of a run a person played, as the host hears it ("ROWS,COINS"), in words.
void App::reportRunEnd(const std::string& result) {
    const auto comma = result.find(',');
    if (comma == std::string::npos) return;
    const nlohmann::ordered_json state = sim_->dumpState();
    const bool died = state["game_state"] == "LoseStatus";
    const bool water = died && state["player"].is_object() && state["player"].value("in_water", false);
    std::cout << "farmhop: run over: " << result.substr(0, comma) << " rows, " << result.substr(comma + 1)
              << " coins, "
              << (!died   ? "quit"
                  : water ? "into the water"
                          : "hit by a runner")
              << std::endl;
}

int App::playInteractive() {
    const platform::SystemClock wallClock;
    auto last = Clock::now();
    const double fps = options_.maxFps > 0 ? options_.maxFps : window_->refreshRate();
    while (!window_->shouldClose()) {
        const auto frameStart = Clock::now();
        if (iconified_ || !focused_) {
            // Nothing advances while the game is hidden or in the background; it resumes where
            // it was, without a jump, when the person comes back.
            if (!paused_) {
                paused_ = true;
                // A game left in the background may be ended from there: its saves are written.
                platform::settings(sim_->scene()).waitForWrites();
                if (options_.dumpOnPause) printDumpNow();
            }
            if (!pausedShown_ && !iconified_) {
                draw(true);
                ui_.drawNotice("Paused", window_->framebufferWidth(), window_->framebufferHeight());
                window_->swapBuffers();
                ++framesDrawn_;
                pausedShown_ = true;
                mustDraw_ = true;  // the notice goes with the next frame
            }
            window_->waitEvents(0.25);
            last = Clock::now();
            continue;
        }
        pollGamepads();
        pausedShown_ = false;
        if (paused_) {
            paused_ = false;
            if (options_.dumpOnPause) printDumpNow();
        }
        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        sim_->setFrameTime(std::clamp(dt, 1e-4f, kMaxFrameTime));
        // Only forward: a system clock set back leaves the game's running on from where it was.
        if (double behind = (wallClock.now() - sim_->clockNow()).totalSeconds(); behind >= kClockCatchUp)
            sim_->advanceClock(behind);
        try {
            sim_->runFrames(1);
        } catch (const WindowClosed&) {
            break;
        }
        pace(frameStart, resting() ? std::min(fps, kRestingFps) : fps);
    }
    return 0;
}

bool App::writeScreenshot() {
    draw(true);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!window_->readPixels(rgba, w, h)) {
        std::fprintf(stderr, "farmhop: could not read the drawn frame back for %s\n",
                     options_.screenshot.c_str());
        return false;
    }
    if (std::string err = gl::writePng(options_.screenshot, w, h, rgba); !err.empty()) {
        std::fprintf(stderr, "farmhop: %s\n", err.c_str());
        return false;
    }
    return true;
}

int App::run(std::string* whyNot) {
    glfwbackend::WindowConfig config;
    config.width = options_.width;
    config.height = options_.height;
    config.fullscreen = options_.fullscreen;
    // Shown once it stands where it was left last time (the settings say where).
    config.visible = options_.scripted;
    config.exactSize = options_.scripted;
    std::string error;
    trace_.mark("to main");
    // Real sound for a person and for the attract mode (scripted runs stay silent and repeatable),
    // made on a thread of its own while the window opens: opening the device and synthesizing the
    // clips takes tens of milliseconds and needs nothing of the game but its asset folder, which
    // the window's game keeps at the default. What it has to say (no device, a bad clip
    // description) goes to the terminal: the window's game log is not shown.
    std::future<std::unique_ptr<platform::AudioBackend>> sound;
    if (interactive_ || options_.sim.bot)
        sound = std::async(std::launch::async, [] {
            platform::Resources resources;
            backends::AudioOptions audio;
            audio.say = [](const std::string& line) { std::fprintf(stderr, "farmhop: %s\n", line.c_str()); };
            return backends::openAudio(resources, audio);
        });
    window_ = glfwbackend::GlfwWindow::open(config, *this, &error);
    if (!window_) {
        if (whyNot) *whyNot = error;
        return -1;
    }
    trace_.mark("window and context");
    if (std::string err = world_.init(); !err.empty())
        std::fprintf(stderr, "farmhop: the world cannot be drawn: %s\n", err.c_str());
    trace_.mark("world renderer");
    if (std::string err = ui_.init(); !err.empty())
        std::fprintf(stderr, "farmhop: the screens cannot be drawn: %s\n", err.c_str());
    else if (!ui_.warning().empty())
        std::fprintf(stderr, "farmhop: %s\n", ui_.warning().c_str());
    trace_.mark("screens renderer");

    SimOptions sim = options_.sim;
    sim.screenWidth = window_->framebufferWidth();
    sim.screenHeight = window_->framebufferHeight();
    if (interactive_) {
        sim.quiet = !options_.events;
        sim.dt = 1.f / 60.f;
        sim.clock.reset();  // a person plays on the real clock
    }
    if (!options_.scripted) {
        if (options_.sim.bot) sim.quiet = !options_.events;
        std::fprintf(stderr, "farmhop: seed %llu (--seed %llu plays this farm again)\n",
                     static_cast<unsigned long long>(sim.seed), static_cast<unsigned long long>(sim.seed));
    }
    std::ostream* out = &std::cout;
    if (!options_.scripted && !options_.events) {
        terminalBuf_ = std::make_unique<TerminalLines>(std::cout);
        terminal_ = std::make_unique<std::ostream>(terminalBuf_.get());
        out = terminal_.get();
    }
    std::ifstream scriptFile;
    if (options_.scripted && options_.sim.script != "-") {
        scriptFile.open(options_.sim.script);
        if (!scriptFile) {
            std::fprintf(stderr, "farmhop: cannot open the script '%s'\n", options_.sim.script.c_str());
            return 2;
        }
    }
    sim_ = std::make_unique<Simulator>(sim, *out);
    if (interactive_ && !options_.events)
        sim_->scene().service<platform::HostBridge>().observeCalls([this](const platform::HostCallRecord& r) {
            if (r.method == "runEnded" && r.args.size() == 1) reportRunEnd(r.args.front());
        });
    placeAsRemembered(sim);
    window_->show();
    trace_.mark("game made");
    if (sound.valid()) {
        sim_->setAudioBackend(sound.get());
        trace_.mark("waited for sound");
    }
    if (options_.beforeStart && !options_.beforeStart(*sim_, sim)) return 1;
    // Before the recording notes the settings: a --volume it stores is part of where the run began.
    sound_ = SoundSettings::load(platform::settings(sim_->scene()), options_.volume);
    sound_.apply(sim_->scene().service<platform::AudioSystem>());
    recording_.prepare(*sim_, sim);
    if (!sim_->start(&error)) {
        std::fprintf(stderr, "farmhop: the game could not start:\n%s\n", error.c_str());
        return 1;
    }
    trace_.mark("scene loaded");
    // A person's frames never wait for the disk: the settings are written on a thread of their
    // own (a scripted window stays in step with its script).
    if (interactive_) platform::settings(sim_->scene()).setBackgroundWrites(true);
    if (std::string err = recording_.begin(*sim_); !err.empty()) {
        std::fprintf(stderr, "farmhop: %s\n", err.c_str());
        return 2;
    }
    if (interactive_) {
        events_ = &sim_->eventInput();
        bindKeys();
    }
    followPause();
    sim_->setFrameHooks(nullptr, [this](double) { present(); });

    int status = 0;
    try {
        if (interactive_)
            status = playInteractive();
        else if (options_.sim.bot) {
            Autopilot bot(*sim_);
            bot.play(options_.sim.runs);
        } else
            status = sim_->runScript(options_.sim.script == "-" ? std::cin : scriptFile);
    } catch (const WindowClosed&) {
    }
    if (!options_.screenshot.empty() && !writeScreenshot()) status = status ? status : 1;
    if (options_.dumpOnExit) {
        sim_->printDump();
        printFrameCounts();
    }
    status = recording_.finish(*sim_, status);
    // The window's own, after what the game's state and its recording show.
    rememberPlace();
    sim_.reset();
    return status;
}

}  // namespace

int runWindow(const WindowOptions& options, std::string* whyNot) {
    if (!glfwbackend::GlfwWindow::displayAvailable()) {
        if (whyNot) *whyNot = "no display (neither X nor Wayland)";
        return -1;
    }
    App app(options);
    return app.run(whyNot);
}

}  // namespace frontend

// The window module's one entry point, looked up by name when farmhop loads it (see
// apps/farmhop/WindowModule.cpp): the same as frontend::runWindow.
extern "C" __attribute__((visibility("default"))) int farmhop_run_window(
    const frontend::WindowOptions* options, std::string* whyNot) {
    return frontend::runWindow(*options, whyNot);
}
