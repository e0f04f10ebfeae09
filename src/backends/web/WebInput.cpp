// Registration of the html5 event callbacks. A handled touch or mouse event is consumed (the
// callbacks return true; a touchcancel, which cannot be, excepted), so the page neither scrolls
// nor zooms under the game and the browser makes no mouse events of its own out of a touch.
#include "backends/web/WebInput.h"

#include <emscripten/html5.h>

#include <cctype>
#include <cmath>

namespace web {
namespace {

// The mouse and the keys' strokes are fingers too, with ids no touch identifier of a page uses.
constexpr int kMouseFinger = -1;
constexpr int kKeyFinger = -2;
// How far a key's swipe goes, in screen pixels.
constexpr float kKeySwipe = 200.f;

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& input = *static_cast<WebInput*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const platform::Vec2 at =
            input.toScreen(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
        const int id = static_cast<int>(t.identifier);
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                input.events().pointerDown(id, at);
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE:
                input.events().pointerMove(id, at);
                break;
            case EMSCRIPTEN_EVENT_TOUCHEND:
                input.events().pointerUp(id, at);
                break;
            default:
                input.events().pointerCancel(id);
                break;
        }
    }
    // A touchcancel cannot be cancelled (the browser ended the touch itself): claiming it would
    // only make the browser complain on its console.
    return type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? EM_FALSE : EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& input = *static_cast<WebInput*>(self);
    const platform::Vec2 at =
        input.toScreen(static_cast<double>(e->targetX), static_cast<double>(e->targetY));
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0 || input.mouseDown) return EM_FALSE;
            input.mouseDown = true;
            input.events().pointerDown(kMouseFinger, at);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (input.mouseDown) input.events().pointerMove(kMouseFinger, at);
            return EM_FALSE;
        default:  // mouseup, heard on the window so that a release outside the canvas counts
            if (e->button != 0 || !input.mouseDown) return EM_FALSE;
            input.mouseDown = false;
            input.events().pointerUp(kMouseFinger, at);
            return EM_FALSE;
    }
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
    auto& input = *static_cast<WebInput*>(self);
    if (e->repeat || e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    std::string name = WebInput::keyName(e->key);
    if (name.empty()) return EM_FALSE;
    input.keyDown(std::move(name));
    return EM_TRUE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* self) {
    // Fingers and the button held while the page lost focus will never report their release.
    auto& input = *static_cast<WebInput*>(self);
    if (input.mouseDown) {
        input.mouseDown = false;
        input.events().pointerCancel(kMouseFinger);
    }
    return EM_FALSE;
}

// Hands every event the input hears to `self`, or (nullptr) stops them all: one list for both, so
// no callback is left behind when the input goes.
void listen(const char* canvas, WebInput* self) {
    const bool on = self != nullptr;
    emscripten_set_touchstart_callback(canvas, self, EM_TRUE, on ? onTouch : nullptr);
    emscripten_set_touchmove_callback(canvas, self, EM_TRUE, on ? onTouch : nullptr);
    emscripten_set_touchend_callback(canvas, self, EM_TRUE, on ? onTouch : nullptr);
    emscripten_set_touchcancel_callback(canvas, self, EM_TRUE, on ? onTouch : nullptr);
    emscripten_set_mousedown_callback(canvas, self, EM_TRUE, on ? onMouse : nullptr);
    emscripten_set_mousemove_callback(canvas, self, EM_TRUE, on ? onMouse : nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on ? onMouse : nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on ? onKey : nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on ? onBlur : nullptr);
}

}  // namespace

WebInput::WebInput(platform::EventInput& events, std::string canvasSelector)
    : events_(events), canvas_(std::move(canvasSelector)) {
    listen(canvas_.c_str(), this);
}

WebInput::~WebInput() {
    listen(canvas_.c_str(), nullptr);
}

void WebInput::keyDown(std::string name) {
    struct Stroke {
        std::string_view key;
        float dx, dy;
    };
    static constexpr Stroke kStrokes[] = {
        {"up", 0.f, kKeySwipe},    {"w", 0.f, kKeySwipe},  {"down", 0.f, -kKeySwipe}, {"s", 0.f, -kKeySwipe},
        {"left", -kKeySwipe, 0.f}, {"a", -kKeySwipe, 0.f}, {"right", kKeySwipe, 0.f}, {"d", kKeySwipe, 0.f},
        {"space", 0.f, 0.f},       {"enter", 0.f, 0.f},
    };
    for (const Stroke& s : kStrokes) {
        if (name != s.key) continue;
        // Down now and up at once: the event input makes a began frame and an ended frame of it.
        const platform::Vec2 centre{pixelWidth_ * 0.5f, pixelHeight_ * 0.5f};
        events_.pointerDown(kKeyFinger, centre);
        events_.pointerUp(kKeyFinger, centre + platform::Vec2{s.dx, s.dy});
        break;
    }
    events_.keyPressed(name);
    if (keyListener) keyListener(name);
}

void WebInput::setCanvasSize(double cssWidth, double cssHeight, int pixelWidth, int pixelHeight) {
    scaleX_ = cssWidth > 0 ? pixelWidth / cssWidth : 1.0;
    scaleY_ = cssHeight > 0 ? pixelHeight / cssHeight : 1.0;
    pixelWidth_ = pixelWidth;
    pixelHeight_ = pixelHeight;
}

platform::Vec2 WebInput::toScreen(double targetX, double targetY) const {
    return {static_cast<float>(targetX * scaleX_), static_cast<float>(pixelHeight_ - targetY * scaleY_)};
}

std::string WebInput::keyName(std::string_view key) {
    struct Named {
        std::string_view browser, game;
    };
    static constexpr Named kNamed[] = {
        {" ", "space"},        {"Enter", "enter"},         {"Escape", "escape"},
        {"Tab", "tab"},        {"Backspace", "backspace"}, {"ArrowUp", "up"},
        {"ArrowDown", "down"}, {"ArrowLeft", "left"},      {"ArrowRight", "right"},
    };
    for (const Named& n : kNamed)
        if (key == n.browser) return std::string(n.game);
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
        return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))));
    return {};
}

}  // namespace web
