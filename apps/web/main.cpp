// The browser build's entry: the game as the simulator runs it, stepped on the page's animation
// frame with the real frame time, fed by the page's touches, mouse and keys, its settings in the
// browser's storage, and the desktop host (or, on request, the page's own script) as its host.
// The page (index.html, farmhop.js) talks to it through the few functions exported below.
#include "backends/gl/UiFont.h"
#include "backends/gl/UiRenderer.h"
#include "backends/gl/WorldRenderer.h"
#include "backends/openal/OpenAlSink.h"
#include "backends/web/WebInput.h"
#include "backends/web/WebStorage.h"
#include "frontend/SaveNotice.h"
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "frontend/SoundSettings.h"
#include "game/flow/CanvasStatusManager.h"
#include "game/flow/GameStatusManager.h"
#include "game/world/CarMovement.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Synth.h"
#include "platform/host/HostBridge.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/resources/Resources.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenAnchor.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiTree.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr const char* kCanvas = "#canvas";
// Frame times above this (a stall, a tab coming back) are cut to it, so the world never jumps.
constexpr double kMaxFrameSeconds = 0.1;
// The mixer's rate, which the audio context is asked to run at (the browser resamples to the
// device): the mixer is made at start, the context only at the first gesture.
constexpr int kSoundRate = 48000;

// Hands each line the simulator prints (one JSON object) to the page.
EM_JS(void, farmhop_page_line, (const char* line), { Module.farmhopLine(UTF8ToString(line)); });
EM_JS(void, farmhop_page_first_frame, (), { Module.farmhopFirstFrame(); });
// A run is in play (or no longer): the page keeps the screen awake meanwhile.
EM_JS(void, farmhop_page_in_run, (int inRun), { Module.farmhopInRun(!!inRun); });
// Tells the page that the game can open its sound when the player's first gesture comes; whether
// one came already, before the game was loaded.
EM_JS(int, farmhop_page_sound_ready, (), { return Module.farmhopSoundReady() ? 1 : 0; });
// A number from the page's address (?NAME=VALUE), or `fallback` where it has none or no number.
EM_JS(double, farmhop_page_number, (const char* name, double fallback), {
    const v = parseFloat(new URLSearchParams(location.search).get(UTF8ToString(name)));
    return Number.isFinite(v) ? v : fallback;
});

// The page's safe-area inset at one side (0 left, 1 top, 2 right, 3 bottom) in CSS pixels: what
// the browser's env(safe-area-inset-*) gives a page that covers the display's cutout
// (viewport-fit=cover), read from a hidden element padded by them.
EM_JS(double, farmhop_page_inset, (int side), {
    let probe = Module.farmhopInsetProbe;
    if (!probe) {
        probe = document.createElement('div');
        probe.style.cssText =
            'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
            'padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) ' +
            'env(safe-area-inset-bottom,0px) env(safe-area-inset-left,0px)';
        document.body.appendChild(probe);
        Module.farmhopInsetProbe = probe;
    }
    const style = getComputedStyle(probe);
    const v =
        parseFloat([ style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom ][side]);
    return Number.isFinite(v) && v > 0 ? v : 0;
});

// The drawing buffer. At the full pixel ratio of a phone (3: a 1170x2532 buffer on a 390x844
// screen) every frame shades nine pixels per CSS pixel, where the eye sees no difference past
// about two: the ratio is capped at kMaxPixelRatio, and the buffer at kMaxBufferPixels (a little
// over a 1280x720 screen's), below which a large window draws at a smaller scale, never under
// kMinPixelRatio, and the browser stretches it. Antialiasing only below kAntialiasBelowRatio:
// on a screen of smaller pixels than that the stair steps are already finer than the eye's
// grain, and multisampling costs a software renderer a third of its frame.
constexpr double kMaxPixelRatio = 2.0;
constexpr double kMaxBufferPixels = 1280.0 * 720.0 * 1.25;
constexpr double kMinPixelRatio = 0.5;
constexpr double kAntialiasBelowRatio = 1.5;

// The ratio of buffer pixels to CSS pixels for a canvas of cssWidth x cssHeight on a screen of
// pixel ratio `device` (?renderScale=R on the page's address sets it instead).
double renderRatio(double cssWidth, double cssHeight, double device) {
    const double forced = farmhop_page_number("renderScale", 0.0);
    if (forced > 0.0) return std::clamp(forced, 0.1, 4.0);
    double r = std::min(device, kMaxPixelRatio);
    const double area = cssWidth * cssHeight;
    if (area > 0.0 && area * r * r > kMaxBufferPixels) r = std::sqrt(kMaxBufferPixels / area);
    return std::max(r, std::min(device, kMinPixelRatio));
}

class PageLines final : public std::streambuf {
  protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return 0;
        if (c == '\n') {
            farmhop_page_line(line_.c_str());
            line_.clear();
        } else {
            line_ += static_cast<char>(c);
        }
        return c;
    }

  private:
    std::string line_;
};

struct Page {
    PageLines lines;
    std::ostream out{&lines};
    std::unique_ptr<frontend::Simulator> sim;
    std::unique_ptr<web::WebInput> input;
    gl::WorldRenderer world;
    gl::UiRenderer ui;
    frontend::SoundSettings soundSettings;
    frontend::SaveNotice saveNotice;
    platform::MixerBackend* sound = nullptr;    // owned by the simulator's audio
    backends::OpenAlSink* soundSink = nullptr;  // the sound's device, from the first gesture on
    bool soundTried = false;                    // the device was asked for (once)
    std::optional<nlohmann::json> synthData;    // the clip descriptions, until every clip is made
    size_t nextClip = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    double lastFrameMs = 0;
    bool drawn = false;
    bool paused = false;  // the main loop stands still: hidden, held or without its context
    bool hidden = false;
    bool held = false;
    bool contextLost = false;  // the browser took the WebGL context away; it may give it back
    bool inRun = false;        // a run in play on the game's canvas, as the page was last told
    gl::UiRendererOptions uiOptions;
    platform::Ref<game::GameStatusManager> gameStatus;
    platform::Ref<game::CanvasStatusManager> canvasStatus;
    int width = 0, height = 0;  // canvas pixels
    bool antialias = false;     // the context multisamples
    std::string reply;          // the text the last exported call returned
};

Page* page = nullptr;

// Follows the canvas's CSS size at the render ratio: the drawing buffer, the game's screen size
// and the touch conversion change together.
void fitCanvas() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = renderRatio(cssWidth, cssHeight, emscripten_get_device_pixel_ratio());
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    if (width != page->width || height != page->height) {
        page->width = width;
        page->height = height;
        emscripten_set_canvas_element_size(kCanvas, width, height);
        if (page->sim) platform::Screen::setSize(page->sim->scene(), width, height);
    }
    page->input->setCanvasSize(cssWidth, cssHeight, width, height);
    // The insets in the buffer's pixels; the page's canvas covers the whole viewport.
    const double sx = cssWidth > 0 ? width / cssWidth : 1.0, sy = cssHeight > 0 ? height / cssHeight : 1.0;
    const platform::Screen::Insets insets{
        static_cast<float>(farmhop_page_inset(0) * sx), static_cast<float>(farmhop_page_inset(1) * sy),
        static_cast<float>(farmhop_page_inset(2) * sx), static_cast<float>(farmhop_page_inset(3) * sy)};
    if (!(insets == platform::Screen::safeArea(page->sim->scene()))) page->sim->setSafeArea(insets);
}

void draw() {
    const gl::Viewport viewport{0, 0, page->width, page->height};
    glViewport(0, 0, page->width, page->height);
    gl::drawWorld(page->world, page->ui, page->sim->scene(), viewport);
    page->ui.draw(page->sim->scene(), page->width, page->height);
    if (const std::string* notice =
            page->saveNotice.update(platform::settings(page->sim->scene()), emscripten_get_now() / 1000.0))
        page->ui.drawBanner(*notice, page->width, page->height);
}

// The keys the window knows besides the game's own: n mutes and unmutes (kept in the settings),
// f shows the diagnostics.
void onKey(const std::string& name) {
    if (name == "n") {
        page->soundSettings.muted = !page->soundSettings.muted;
        page->soundSettings.save(platform::settings(page->sim->scene()));
        page->soundSettings.apply(page->sim->scene().service<platform::AudioSystem>());
    } else if (name == "f") {
        if (platform::Object* d = page->sim->scene().find("Diagnostics")) d->setActive(!d->activeSelf());
    }
}

// Makes the next clip of the sound and hands it to the device. Making all of them takes longer
// than the first frame may (a few hundred milliseconds of wasm), so the page opens silent and
// makes one clip per frame after its first; a clip asked for before it exists plays nothing.
void makeNextClip() {
    if (!page->sound || !page->synthData) return;
    const auto& clips = platform::Resources::of(page->sim->scene()).clips();
    if (page->nextClip >= clips.size()) {
        page->synthData.reset();
        return;
    }
    platform::SynthResult made =
        platform::synthesizeClips(*page->synthData, {clips[page->nextClip++]}, "audio/synth.json");
    for (const std::string& e : made.errors) page->sim->scene().log("sound: " + e);
    page->sound->addClips(made.clips);
}

// Opens the sound device: Emscripten's OpenAL makes the page's audio context here. Called at the
// player's first touch, click or key (a context made then starts at once; made before, it would
// wait suspended, and making it costs the first frame some 40 ms), or at start when one came
// before the game was loaded. Asked once: a device that does not open leaves the game silent.
void startSound() {
    if (!page->sound || page->soundTried) return;
    page->soundTried = true;
    std::string why;
    auto sink = backends::OpenAlSink::open(&why, backends::OpenAlSink::Pull::Pump, kSoundRate);
    if (sink && sink->sampleRate() != kSoundRate) {
        why = "the audio device mixes at " + std::to_string(sink->sampleRate()) + " Hz, not " +
              std::to_string(kSoundRate);
        sink.reset();
    }
    if (!sink) {
        page->sim->scene().log("sound: " + why + "; the game plays on without sound");
        return;
    }
    sink->start(page->sound->mixer());
    page->soundSink = sink.get();
    page->sound->setSink(std::move(sink));
}

// Whether a run is in play: the game's status is the player's turn on the game's own canvas (not
// its pause screen, nor the title or the lose screen).
bool runInPlay() {
    platform::Scene& scene = page->sim->scene();
    if (!page->gameStatus) page->gameStatus = frontend::firstInScene<game::GameStatusManager>(scene);
    if (!page->canvasStatus) page->canvasStatus = frontend::firstInScene<game::CanvasStatusManager>(scene);
    const auto is = [](game::StatusManager* m, std::string_view name) {
        game::EventableStatus* s = m ? m->CurrentState() : nullptr;
        return s && s->kind().name() == name;
    };
    return is(page->gameStatus.get(), "PlayerStatus") && is(page->canvasStatus.get(), "GameCanvasStatus");
}

void step() {
    const double now = emscripten_get_now();
    double dt = page->lastFrameMs > 0 ? (now - page->lastFrameMs) / 1000.0 : 1.0 / 60.0;
    page->lastFrameMs = now;
    dt = std::clamp(dt, 1e-4, kMaxFrameSeconds);
    fitCanvas();
    page->sim->setFrameTime(static_cast<float>(dt));
    page->sim->runFrames(1);
    draw();
    if (page->soundSink) page->soundSink->pump();
    if (const bool inRun = runInPlay(); inRun != page->inRun) {
        page->inRun = inRun;
        farmhop_page_in_run(inRun ? 1 : 0);
    }
    if (page->drawn) makeNextClip();
    if (!page->drawn) {
        page->drawn = true;
        farmhop_page_first_frame();
    }
}

bool createContext() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    // Chosen once, by the screen the page opens on (?antialias=0 or 1 on the address decides).
    const double aa = farmhop_page_number("antialias", -1.0);
    page->antialias = aa >= 0.0 ? aa > 0.0 : emscripten_get_device_pixel_ratio() < kAntialiasBelowRatio;
    attributes.antialias = page->antialias ? EM_TRUE : EM_FALSE;
    // The test screenshots read the canvas after the frame.
    attributes.preserveDrawingBuffer = EM_FALSE;
    page->gl = emscripten_webgl_create_context(kCanvas, &attributes);
    if (page->gl <= 0) return false;
    emscripten_webgl_make_context_current(page->gl);
    return true;
}

}  // namespace

extern "C" {

// window.farmhop.state(): the simulator's dump as JSON text.
EMSCRIPTEN_KEEPALIVE const char* farmhop_state() {
    page->reply = page->sim->dumpState().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return page->reply.c_str();
}

// window.farmhop.layout(): the canvas's size, its safe area, every button on the screen now (active,
// under a canvas) and every element kept at the screen's edges (the score, lives and coins, the
// full-screen layers), each with its rectangle in CSS pixels from the canvas's top-left corner,
// front-most last.
EMSCRIPTEN_KEEPALIVE const char* farmhop_layout() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double sx = cssWidth / page->width, sy = cssHeight / page->height;
    platform::applyScreenLayout(page->sim->scene());
    platform::UiTree tree;
    tree.collect(page->sim->scene());
    nlohmann::json buttons = nlohmann::json::array(), anchored = nlohmann::json::array();
    for (const platform::UiElement& e : tree.elements()) {
        const nlohmann::json rect = {{"name", e.object->name()},
                                     {"x", e.rect.x * sx},
                                     {"y", (page->height - e.rect.y - e.rect.height) * sy},
                                     {"width", e.rect.width * sx},
                                     {"height", e.rect.height * sy}};
        if (e.object->getComponent<platform::ScreenAnchor>()) anchored.push_back(rect);
        if (!e.object->getComponent<platform::Button>()) continue;
        buttons.push_back(rect);
        buttons.back()["interactable"] = e.interactable;
    }
    const platform::Screen::Insets in = platform::Screen::safeArea(page->sim->scene());
    const nlohmann::json safeArea = {
        {"left", in.left * sx}, {"top", in.top * sy}, {"right", in.right * sx}, {"bottom", in.bottom * sy}};
    const nlohmann::json layout = {{"width", page->width},          {"height", page->height},
                                   {"cssWidth", cssWidth},          {"cssHeight", cssHeight},
                                   {"antialias", page->antialias},  {"safeArea", safeArea},
                                   {"buttons", std::move(buttons)}, {"anchored", std::move(anchored)}};
    page->reply = layout.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return page->reply.c_str();
}

// window.farmhop.look(): what a player sees around the animal: the game time, its position, what a hop
// forward, left or right would meet ("free", "water", "blocked", "runner"; as the hop's ray and a look
// straight down at the cell find it) and where every runner is, with its speed along z (units per
// second). For a web host's helpers and bots.
EMSCRIPTEN_KEEPALIVE const char* farmhop_look() {
    platform::Scene& scene = page->sim->scene();
    auto players = scene.findWithTag("Player");
    nlohmann::json out = {{"t", scene.time()}, {"player", nullptr}};
    if (!players.empty()) {
        const platform::Vec3 at = players.front()->transform().position();
        auto& physics = scene.service<platform::PhysicsWorld>();
        const auto meets = [&](float dx, float dz) -> const char* {
            platform::RaycastHit hit;
            if (physics.raycast(at, {dx, 0.f, dz}, 1.f, hit)) {
                // A runner's collider may sit on a part of its model: the tag is on the runner.
                for (const platform::Object* o = hit.object(); o; o = o->parent())
                    if (o->compareTag("Car")) return "runner";
                if (hit.compareTag("Water")) return "water";
                if (!hit.compareTag("Treasure")) return "blocked";
            }
            const platform::Vec3 cell{std::round(at.x + dx), 5.f, std::round(at.z + dz)};
            if (physics.raycast(cell, {0.f, -1.f, 0.f}, 10.f, hit) && hit.compareTag("Water")) return "water";
            return "free";
        };
        out["player"] = {{"x", at.x}, {"z", at.z}};
        out["forward"] = meets(1.f, 0.f);
        out["left"] = meets(0.f, 1.f);
        out["right"] = meets(0.f, -1.f);
    }
    nlohmann::json runners = nlohmann::json::array();
    for (platform::Object* runner : scene.findWithTag("Car")) {
        const platform::Vec3 at = runner->transform().position();
        const auto* move = runner->getComponent<game::CarMovement>();
        const float vz = move ? move->Speed * (move->IsToLeft ? 1.f : -1.f) : 0.f;
        runners.push_back({{"x", at.x}, {"z", at.z}, {"vz", vz}});
    }
    out["runners"] = std::move(runners);
    page->reply = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return page->reply.c_str();
}

// window.farmhop.sendMessage(target, method, arg): a host message, delivered in the next frame as a
// phone host's would be; an empty target is the game's message receiver.
EMSCRIPTEN_KEEPALIVE void farmhop_send_message(const char* target, const char* method, const char* arg) {
    auto& bridge = page->sim->scene().service<platform::HostBridge>();
    if (target[0] == '\0')
        bridge.postToReceiver(method, arg);
    else
        bridge.post(target, method, arg);
}

// window.farmhop.frames(): frames the game has run (it stops counting while the page is hidden).
EMSCRIPTEN_KEEPALIVE double farmhop_frames() {
    return static_cast<double>(page->sim->scene().frameCount());
}

// window.farmhop.press(name): clicks a button by name, as the simulator's `press`; "" or the reason.
EMSCRIPTEN_KEEPALIVE const char* farmhop_press(const char* name) {
    page->reply = page->sim->press(name);
    return page->reply.c_str();
}

// window.farmhop.call(path, kind, operation[, arg]): the simulator's `call`; "" or the problem.
EMSCRIPTEN_KEEPALIVE const char* farmhop_call(const char* path, const char* kind, const char* op,
                                              const char* arg, int hasArg) {
    const std::string text = arg;
    page->reply = page->sim->call(path, kind, op, hasArg ? &text : nullptr);
    return page->reply.c_str();
}

namespace {
// The game runs while the page is visible and no one on the page holds it.
void applyPause() {
    const bool paused = page->hidden || page->held || page->contextLost;
    if (paused == page->paused) return;
    page->paused = paused;
    page->sim->scene().service<platform::AudioSystem>().setPaused(paused);
    if (paused) {
        platform::settings(page->sim->scene()).flush();
        platform::settings(page->sim->scene()).waitForWrites();
        emscripten_pause_main_loop();
    } else {
        page->lastFrameMs = 0;
        emscripten_resume_main_loop();
    }
}
}  // namespace

// The browser took the WebGL context (a GPU reset, too many contexts, a test): every GL object is
// gone. The game stands still rather than play on unseen; the run stays as it was.
EM_BOOL onContextLost(int, const void*, void*) {
    page->contextLost = true;
    page->world.contextLost();
    page->ui.contextLost();
    applyPause();
    return EM_TRUE;  // prevents the default: the browser may give the context back
}

// The context is back, empty: the renderers make their objects again and the game goes on.
EM_BOOL onContextRestored(int, const void*, void*) {
    emscripten_webgl_make_context_current(page->gl);
    if (const std::string problem = page->world.init(); !problem.empty())
        std::fprintf(stderr, "farmhop: the world cannot be drawn again: %s\n", problem.c_str());
    if (const std::string problem = page->ui.init(page->uiOptions); !problem.empty())
        std::fprintf(stderr, "farmhop: the screens cannot be drawn again: %s\n", problem.c_str());
    page->sim->scene().log("page: the drawing context was lost and is back");
    page->contextLost = false;
    applyPause();
    return EM_TRUE;
}

// The page hides (another tab, a locked phone) or shows again: the game stops between frames and
// its settings are written, as a phone app's are when it goes to the background.
EMSCRIPTEN_KEEPALIVE void farmhop_set_hidden(int hidden) {
    page->hidden = hidden != 0;
    // A run in play opens its own pause: the player comes back to the pause screen.
    if (page->hidden) page->sim->call("*", "RunPause", "Pause", nullptr);
    applyPause();
}

// window.farmhop.hold(true|false): a web host (a dialog of its own) or a test stops the game
// between frames and lets it go on; input that arrives meanwhile waits for the next frame.
EMSCRIPTEN_KEEPALIVE void farmhop_hold(int held) {
    page->held = held != 0;
    applyPause();
}

// The player's first touch, click or key: the sound starts.
EMSCRIPTEN_KEEPALIVE void farmhop_start_sound() {
    startSound();
}

// Writes the settings now (the page is going away).
EMSCRIPTEN_KEEPALIVE void farmhop_flush() {
    platform::settings(page->sim->scene()).flush();
    platform::settings(page->sim->scene()).waitForWrites();
}

}  // extern "C"

int main(int argc, char** argv) {
    page = new Page;  // lives as long as the page
    frontend::SimOptions options;
    // A person plays: the real local clock, as in the window.
    options.realClock = true;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const std::string error = frontend::parseSimOptions(args, options); !error.empty()) {
        std::fprintf(stderr, "farmhop: page options: %s\n", error.c_str());
        options = {};
    }
    page->sim = std::make_unique<frontend::Simulator>(options, page->out);
    // After the simulator has made its store, and with its log in place: a stored entry that
    // cannot be trusted is reported through the page.
    platform::settings(page->sim->scene()) =
        platform::SettingsStore::open(std::make_shared<web::LocalStorageMedium>(), &page->sim->scene());

    // The engine's mixer, streamed through Emscripten's OpenAL into Web Audio (no threads here:
    // the page refills the stream every frame) from the player's first gesture on (startSound);
    // until then it has no device and nothing is heard. The clips are made after the first frame.
    {
        auto sound = std::make_unique<platform::MixerBackend>(kSoundRate);
        page->sound = sound.get();
        std::string error;
        page->synthData = platform::Resources::of(page->sim->scene()).loadData("audio/synth", &error);
        if (!page->synthData)
            page->sim->scene().log(
                "sound: " + (error.empty() ? std::string("no clip descriptions (audio/synth)") : error) +
                "; every clip stays silent");
        page->sim->setAudioBackend(std::move(sound));
    }

    auto events = std::make_unique<platform::EventInput>();
    page->input = std::make_unique<web::WebInput>(*events, kCanvas);
    page->input->keyListener = onKey;
    page->sim->scene().service<platform::Input>().setBackend(std::move(events));

    if (!createContext()) {
        std::fprintf(stderr, "farmhop: this browser offers no WebGL 2 context\n");
        return 1;
    }
    fitCanvas();
    // A renderer that cannot start is reported and the game still runs (state(), the host).
    if (const std::string problem = page->world.init(); !problem.empty())
        std::fprintf(stderr, "farmhop: the world cannot be drawn: %s\n", problem.c_str());
    gl::UiRendererOptions& ui = page->uiOptions;
    // The page carries the default faces, cut to the game's glyphs, under /fonts.
    for (std::string& file : ui.fontFiles) file = "/fonts/" + file.substr(file.rfind('/') + 1);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_TRUE, onContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_TRUE, onContextRestored);
    if (const std::string problem = page->ui.init(ui); !problem.empty())
        std::fprintf(stderr, "farmhop: the screens cannot be drawn: %s\n", problem.c_str());
    else if (!page->ui.warning().empty())
        std::fprintf(stderr, "farmhop: %s\n", page->ui.warning().c_str());
    std::string error;
    if (!page->sim->start(&error)) {
        std::fprintf(stderr, "farmhop: the game could not start:\n%s\n", error.c_str());
        return 1;
    }
    page->soundSettings = frontend::SoundSettings::load(platform::settings(page->sim->scene()), std::nullopt);
    page->soundSettings.apply(page->sim->scene().service<platform::AudioSystem>());
    if (farmhop_page_sound_ready()) startSound();
    emscripten_set_main_loop(step, 0, EM_FALSE);
    return 0;
}
