// The browser build's entry: the game as the simulator runs it, stepped on the page's animation
// frame with the real frame time, fed by the page's touches, mouse and keys, its settings in the
// browser's storage, and the desktop host (or, on request, the page's own script) as its host.
// The page (index.html, farmhop.js) talks to it through the few functions exported below.
#include "backends/web/WebInput.h"
#include "backends/web/WebStorage.h"
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "platform/host/HostBridge.h"
#include "platform/input/Input.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Screen.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr const char* kCanvas = "#canvas";
// Frame times above this (a stall, a tab coming back) are cut to it, so the world never jumps.
constexpr double kMaxFrameSeconds = 0.1;

// Hands each line the simulator prints (one JSON object) to the page.
EM_JS(void, farmhop_page_line, (const char* line), { Module.farmhopLine(UTF8ToString(line)); });
EM_JS(void, farmhop_page_first_frame, (), { Module.farmhopFirstFrame(); });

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
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    double lastFrameMs = 0;
    bool drawn = false;
    bool paused = false;
    int width = 0, height = 0;  // canvas pixels
    std::string reply;          // the text the last exported call returned
};

Page* page = nullptr;

// Follows the canvas's CSS size at the device's pixel ratio: the drawing buffer, the game's
// screen size and the touch conversion change together.
void fitCanvas() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    if (width != page->width || height != page->height) {
        page->width = width;
        page->height = height;
        emscripten_set_canvas_element_size(kCanvas, width, height);
        platform::Screen::setSize(width, height);
    }
    page->input->setCanvasSize(cssWidth, cssHeight, width, height);
}

void draw() {
    glViewport(0, 0, page->width, page->height);
    glClearColor(0.55f, 0.80f, 0.42f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
    attributes.antialias = EM_TRUE;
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

// window.farmhop.sendMessage(target, method, arg): a host message, delivered in the next frame as a
// phone host's would be; an empty target is the game's message receiver.
EMSCRIPTEN_KEEPALIVE void farmhop_send_message(const char* target, const char* method, const char* arg) {
    auto& bridge = page->sim->scene().service<platform::HostBridge>();
    if (target[0] == '\0')
        bridge.postToReceiver(method, arg);
    else
        bridge.post(target, method, arg);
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

// The page hides (another tab, a locked phone) or shows again: the game stops between frames and
// its settings are written, as a phone app's are when it goes to the background.
EMSCRIPTEN_KEEPALIVE void farmhop_set_hidden(int hidden) {
    if (hidden == static_cast<int>(page->paused)) return;
    page->paused = hidden != 0;
    if (page->paused) {
        platform::settings().flush();
        emscripten_pause_main_loop();
    } else {
        page->lastFrameMs = 0;
        emscripten_resume_main_loop();
    }
}

// Writes the settings now (the page is going away).
EMSCRIPTEN_KEEPALIVE void farmhop_flush() {
    platform::settings().flush();
}

}  // extern "C"

int main(int argc, char** argv) {
    page = new Page;  // lives as long as the page
    frontend::SimOptions options;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const std::string error = frontend::parseSimOptions(args, options); !error.empty()) {
        std::fprintf(stderr, "farmhop: page options: %s\n", error.c_str());
        options = {};
    }
    page->sim = std::make_unique<frontend::Simulator>(options, page->out);
    // After the simulator has made its store, and with its log in place: a stored entry that
    // cannot be trusted is reported through the page.
    platform::settings() = platform::SettingsStore::open(std::make_shared<web::LocalStorageMedium>());

    auto events = std::make_unique<platform::EventInput>();
    page->input = std::make_unique<web::WebInput>(*events, kCanvas);
    page->sim->scene().service<platform::Input>().setBackend(std::move(events));

    if (!createContext()) {
        std::fprintf(stderr, "farmhop: this browser offers no WebGL 2 context\n");
        return 1;
    }
    fitCanvas();
    std::string error;
    if (!page->sim->start(&error)) {
        std::fprintf(stderr, "farmhop: the game could not start:\n%s\n", error.c_str());
        return 1;
    }
    emscripten_set_main_loop(step, 0, EM_FALSE);
    return 0;
}
