/*
 * Opens a GLFW window with an OpenGL context, places it on the displays and passes its input on to
 * a WindowEvents object. Opening starts GLFW, settles a size, tries several kinds of context in
 * turn, and only then hooks up the callbacks. Those callbacks are plain functions that find their
 * object through the window's user pointer, and they run while events are polled or waited for.
 * Two coordinate systems meet here: window positions and sizes are in screen coordinates with y
 * growing downward, while pointer events are sent in framebuffer pixels with y growing upward. The
 * last windowed rectangle is kept so that leaving full screen can restore it.
 */
#include "backends/glfw/GlfwWindow.h"

#define GLFW_INCLUDE_ES3
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace glfwbackend {

namespace {

// Reading the error also clears it in GLFW, so a second call without a new failure gives "no
// reason given". The text is copied because GLFW owns the string and may replace it at the next
// error.
std::string lastGlfwError() {
    const char* text = nullptr;
    int code = glfwGetError(&text);
    if (code == GLFW_NO_ERROR) return "no reason given";
    return text ? std::string(text) : "GLFW error " + std::to_string(code);
}

// Null until open() has stored the pointer, which is why each callback checks the result before
// using it.
GlfwWindow* self(GLFWwindow* w) {
    return static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w));
}

}  // namespace

bool GlfwWindow::displayAvailable() {
    // A variable that is set but empty counts as not set.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Returns null on failure, with the reason in `error` if the caller passed one. The address of
// `events` is kept for the callbacks, so that object must outlive the window.
std::unique_ptr<GlfwWindow> GlfwWindow::open(const WindowConfig& config, WindowEvents& events,
                                             std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return nullptr;
    };
    if (!glfwInit()) return fail("the window system could not start: " + lastGlfwError());

    // Without a primary monitor this stays null, and a full-screen request opens an ordinary
    // window.
    GLFWmonitor* monitor = config.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    int width = config.width, height = config.height;
    const std::vector<ScreenRect> areas = workAreas();
    if (width <= 0 || height <= 0) {
        // A phone-shaped window that fits the display: 9:16, most of the usable height.
        width = 540, height = 960;
        if (!areas.empty() && areas.front().height > 0) {
            // Integer arithmetic throughout: a usable height of 1080 gives 1080 * 85 / 100 = 918,
            // and a width of 918 * 9 / 16 = 516. The floor of 320 makes the narrowest result 180
            // wide.
            height = std::max(320, areas.front().height * 85 / 100);
            width = height * 9 / 16;
        }
    }
    // Larger than the display: fitted to it (and then centred on it).
    const WindowPlacement windowed = config.exactSize ? WindowPlacement{{0, 0, width, height}, false}
                                                      : placeWindow({0, 0, width, height}, false, areas);
    width = windowed.rect.width;
    height = windowed.rect.height;
    // Full screen takes the monitor's current mode as its size. `windowed` keeps the size worked
    // out above, for the return to a window.
    if (monitor) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
            width = mode->width;
            height = mode->height;
        }
    }

    // OpenGL ES 3.0 first, through the native context API (GLX on X11 is much faster under
    // Mesa than EGL); then ES through EGL; then desktop GL 3.3 core, which runs the same
    // shaders as GLSL 3.30.
    struct Attempt {
        int api, creation, major, minor;
        bool es;
    };
    const Attempt attempts[] = {
        {GLFW_OPENGL_ES_API, GLFW_NATIVE_CONTEXT_API, 3, 0, true},
        {GLFW_OPENGL_ES_API, GLFW_EGL_CONTEXT_API, 3, 0, true},
        {GLFW_OPENGL_API, GLFW_NATIVE_CONTEXT_API, 3, 3, false},
    };
    GLFWwindow* w = nullptr;
    std::string reasons;
    bool es = true;
    for (const Attempt& a : attempts) {
        // Hints persist between window creations, so each attempt starts from the defaults and
        // inherits nothing from the one before.
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CLIENT_API, a.api);
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, a.creation);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, a.major);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, a.minor);
        if (!a.es) {
            glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
            glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        }
        glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
        glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
        glfwWindowHint(GLFW_VISIBLE, config.visible ? GLFW_TRUE : GLFW_FALSE);
        glfwWindowHint(GLFW_DEPTH_BITS, 24);
        w = glfwCreateWindow(width, height, config.title.c_str(), monitor, nullptr);
        if (w) {
            es = a.es;
            break;
        }
        if (!reasons.empty()) reasons += "; ";
        // Taken straight after the failure, so each attempt contributes its own reason and the
        // final message lists them in the order tried.
        reasons += lastGlfwError();
    }
    if (!w) {
        // No GlfwWindow exists yet whose destructor would shut GLFW down, so it is done here.
        glfwTerminate();
        return fail("no OpenGL ES 3.0 or OpenGL 3.3 context could be made: " + reasons);
    }

    // From here on the destructor owns both the native window and GLFW's shutdown.
    std::unique_ptr<GlfwWindow> out(new GlfwWindow());
    out->window_ = w;
    out->events_ = &events;
    out->es_ = es;
    out->windowed_ = windowed.rect;
    if (!monitor && windowed.positioned) glfwSetWindowPos(w, windowed.rect.x, windowed.rect.y);
    if (monitor || !windowed.positioned) {
        // Where the window goes when it leaves full screen: centred on the primary display.
        const ScreenRect area =
            areas.empty() ? ScreenRect{0, 0, windowed.rect.width, windowed.rect.height} : areas.front();
        // A 516 x 918 window on a 1920 x 1080 area at the origin gets x = (1920 - 516) / 2 = 702
        // and y = (1080 - 918) / 2 = 81.
        out->windowed_.x = area.x + (area.width - windowed.rect.width) / 2;
        out->windowed_.y = area.y + (area.height - windowed.rect.height) / 2;
    }
    // The object lives on the heap, so this address stays valid when the unique_ptr is handed to
    // the caller. It is set before the callbacks are registered, since they look it up.
    glfwSetWindowUserPointer(w, out.get());
    // The swap interval and the version query below both act on the current context, so this has
    // to come first.
    glfwMakeContextCurrent(w);
    glfwSwapInterval(1);
    if (const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION))) out->version_ = v;
    glfwSetCursorPosCallback(w, cursorCallback);
    glfwSetMouseButtonCallback(w, buttonCallback);
    glfwSetKeyCallback(w, keyCallback);
    glfwSetWindowFocusCallback(w, focusCallback);
    glfwSetWindowIconifyCallback(w, iconifyCallback);
    glfwSetFramebufferSizeCallback(w, framebufferCallback);
    glfwSetWindowRefreshCallback(w, refreshCallback);
    return out;
}

// Merges all connected gamepads into one set of held buttons: a direction counts if any pad's
// D-pad or left stick gives it. This is the state at the moment of the call, not a list of new
// presses.
PadButtons GlfwWindow::gamepads() {
    PadButtons held;
    for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
        GLFWgamepadstate s;
        // Joysticks for which GLFW has no gamepad mapping are skipped, as their axes and buttons
        // have no known layout.
        if (!glfwJoystickIsGamepad(jid) || !glfwGetGamepadState(jid, &s)) continue;
        const float x = s.axes[GLFW_GAMEPAD_AXIS_LEFT_X], y = s.axes[GLFW_GAMEPAD_AXIS_LEFT_Y];
        // The stick must pass half of its travel, so slight drift is ignored. A diagonal push can
        // hold two directions at once.
        held.up |= s.buttons[GLFW_GAMEPAD_BUTTON_DPAD_UP] == GLFW_PRESS ||
                   y < -0.5f;  // the stick's y grows downward
        held.down |= s.buttons[GLFW_GAMEPAD_BUTTON_DPAD_DOWN] == GLFW_PRESS || y > 0.5f;
        held.left |= s.buttons[GLFW_GAMEPAD_BUTTON_DPAD_LEFT] == GLFW_PRESS || x < -0.5f;
        held.right |= s.buttons[GLFW_GAMEPAD_BUTTON_DPAD_RIGHT] == GLFW_PRESS || x > 0.5f;
        held.a |= s.buttons[GLFW_GAMEPAD_BUTTON_A] == GLFW_PRESS;
        held.start |= s.buttons[GLFW_GAMEPAD_BUTTON_START] == GLFW_PRESS;
    }
    return held;
}

void GlfwWindow::toggleFullscreen() {
    // GLFW reports a monitor only for a full-screen window, so this doubles as the test for the
    // current mode.
    if (glfwGetWindowMonitor(window_)) {
        glfwSetWindowMonitor(window_, nullptr, windowed_.x, windowed_.y, windowed_.width, windowed_.height,
                             GLFW_DONT_CARE);
        return;
    }
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    // With no monitor or no mode to switch to, the window stays as it is.
    if (!mode) return;
    // Must be saved before the switch: once the window is full screen, its live position and size
    // are those of the monitor.
    windowed_ = windowedRect();
    glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}

// The primary display comes first, because open() and placeWindow() use the front entry as their
// default. The list may be empty, and callers have to allow for that.
std::vector<ScreenRect> GlfwWindow::workAreas() {
    std::vector<ScreenRect> out;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    auto add = [&](GLFWmonitor* m) {
        ScreenRect r;
        glfwGetMonitorWorkarea(m, &r.x, &r.y, &r.width, &r.height);
        // Displays that report no usable area are left out, so later divisions and clamps can rely
        // on positive sizes.
        if (r.width > 0 && r.height > 0) out.push_back(r);
    };
    if (primary) add(primary);
    for (int i = 0; i < count; ++i)
        if (monitors[i] != primary) add(monitors[i]);
    return out;
}

// In full screen this gives the remembered rectangle, otherwise the live one.
ScreenRect GlfwWindow::windowedRect() const {
    if (glfwGetWindowMonitor(window_)) return windowed_;
    ScreenRect r;
    glfwGetWindowPos(window_, &r.x, &r.y);
    glfwGetWindowSize(window_, &r.width, &r.height);
    return r;
}

void GlfwWindow::setWindowedRect(const WindowPlacement& placement) {
    const ScreenRect& r = placement.rect;
    // While full screen, the new rectangle is only remembered, and toggleFullscreen() applies it
    // on the way out. Without a position in the placement, the old one is kept.
    if (glfwGetWindowMonitor(window_)) {
        windowed_.width = r.width, windowed_.height = r.height;
        if (placement.positioned) windowed_.x = r.x, windowed_.y = r.y;
        return;
    }
    glfwSetWindowSize(window_, r.width, r.height);
    if (placement.positioned) glfwSetWindowPos(window_, r.x, r.y);
}

void GlfwWindow::show() {
    glfwShowWindow(window_);
}

void GlfwWindow::setIcon(const std::vector<WindowIcon>& pictures) {
    std::vector<GLFWimage> images;
    // GLFW reads width * height * 4 bytes through a bare pointer, so a picture whose buffer has
    // another size is skipped; 16 x 16 needs exactly 1024 bytes.
    for (const WindowIcon& p : pictures)
        if (p.width > 0 && p.height > 0 &&
            p.rgba.size() == static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4)
            images.push_back({p.width, p.height, const_cast<unsigned char*>(p.rgba.data())});
    // Calling GLFW with no images would reset the window to its default icon. The pixels are
    // copied during the call, so `pictures` need not outlive it.
    if (!images.empty()) glfwSetWindowIcon(window_, static_cast<int>(images.size()), images.data());
}

// Fits a wanted rectangle to the displays. A remembered place is kept if enough of the window's
// top shows on some display; otherwise the window is centred on the first one. A window with no
// place that already fits comes back unpositioned, leaving the choice to the window system.
WindowPlacement placeWindow(const ScreenRect& wanted, bool hasPlace,
                            const std::vector<ScreenRect>& workAreas) {
    WindowPlacement out{wanted, hasPlace};
    if (workAreas.empty() || wanted.width <= 0 || wanted.height <= 0) return out;
    // Enough of the window's top (where a title bar is grabbed) on a display to take it back.
    constexpr int kGrabWidth = 100, kGrabHeight = 40;
    const ScreenRect* area = &workAreas.front();
    bool onScreen = false;
    if (hasPlace) {
        long best = 0;
        for (const ScreenRect& a : workAreas) {
            // The width shared with this display, zero or negative when they lie side by side. For
            // a window 800 wide at x = 1850 on a display ending at 1920 it is 70, under the 100
            // needed, so that display is passed over.
            const int w = std::min(wanted.x + wanted.width, a.x + a.width) - std::max(wanted.x, a.x);
            const int topH = std::min(wanted.y + std::min(wanted.height, kGrabHeight), a.y + a.height) -
                             std::max(wanted.y, a.y);
            if (w < std::min(wanted.width, kGrabWidth) || topH < std::min(wanted.height, kGrabHeight))
                continue;
            const int h = std::min(wanted.y + wanted.height, a.y + a.height) - std::max(wanted.y, a.y);
            const long shown = static_cast<long>(w) * static_cast<long>(h);
            // The display showing the largest part of the window wins; on a tie the earlier one
            // stays.
            if (!onScreen || shown > best) area = &a, best = shown, onScreen = true;
        }
    }
    const bool fitted = wanted.width > area->width || wanted.height > area->height;
    if (fitted) {
        // The smaller ratio keeps the proportions and makes both sides fit: 1600 x 1200 on 1280 x
        // 720 gives min(0.8, 0.6) = 0.6, so 960 x 720.
        const double s = std::min(static_cast<double>(area->width) / wanted.width,
                                  static_cast<double>(area->height) / wanted.height);
        // Clamped after rounding so that no side exceeds the area, which also keeps the bounds of
        // the position clamps below in order.
        out.rect.width = std::clamp(static_cast<int>(std::lround(wanted.width * s)), 1, area->width);
        out.rect.height = std::clamp(static_cast<int>(std::lround(wanted.height * s)), 1, area->height);
    }
    if (onScreen) {  // all of it on the display it is on
        // An 800 wide window at x = 1800 on a 1920 wide display at the origin moves to x = 1120.
        out.rect.x = std::clamp(wanted.x, area->x, area->x + area->width - out.rect.width);
        out.rect.y = std::clamp(wanted.y, area->y, area->y + area->height - out.rect.height);
    } else if (hasPlace || fitted) {
        out.rect.x = area->x + (area->width - out.rect.width) / 2;
        out.rect.y = area->y + (area->height - out.rect.height) / 2;
        out.positioned = true;
    }
    return out;
}

// A window that is not full screen has no monitor of its own in GLFW, so the primary one's rate is
// used, and 60 if none is known.
double GlfwWindow::refreshRate() const {
    GLFWmonitor* monitor = glfwGetWindowMonitor(window_);
    if (!monitor) monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode && mode->refreshRate > 0 ? mode->refreshRate : 60.0;
}

GlfwWindow::~GlfwWindow() {
    if (window_) glfwDestroyWindow(window_);
    // Ends GLFW for the whole process, including any other window made through it.
    glfwTerminate();
}

bool GlfwWindow::shouldClose() const {
    return glfwWindowShouldClose(window_);
}

void GlfwWindow::requestClose() {
    glfwSetWindowShouldClose(window_, GLFW_TRUE);
}

void GlfwWindow::pollEvents() {
    glfwPollEvents();
}

// Returns at the first event or after the given time, whichever comes first. Callbacks run inside
// this call.
void GlfwWindow::waitEvents(double seconds) {
    glfwWaitEventsTimeout(seconds);
}

void GlfwWindow::swapBuffers() {
    glfwSwapBuffers(window_);
}

int GlfwWindow::framebufferWidth() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return w;
}

int GlfwWindow::framebufferHeight() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return h;
}

void GlfwWindow::setSize(int width, int height) {
    glfwSetWindowSize(window_, width, height);
}

// Scales to framebuffer pixels and flips y. With a 540 x 960 window and a 1080 x 1920 framebuffer,
// (100, 200) becomes (200, 1520). A window side of zero uses a scale of 1, avoiding a division by
// zero.
void GlfwWindow::toPixels(double wx, double wy, float& x, float& y) const {
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window_, &ww, &wh);
    glfwGetFramebufferSize(window_, &fw, &fh);
    double sx = ww > 0 ? static_cast<double>(fw) / ww : 1.0;
    double sy = wh > 0 ? static_cast<double>(fh) / wh : 1.0;
    x = static_cast<float>(wx * sx);
    y = static_cast<float>((wh - wy) * sy);
}

void GlfwWindow::cursorCallback(GLFWwindow* w, double wx, double wy) {
    GlfwWindow* s = self(w);
    // Moves are reported only during a drag; hovering sends nothing.
    if (!s || !s->buttonDown_) return;
    float x = 0, y = 0;
    s->toPixels(wx, wy, x, y);
    s->events_->onPointer(PointerAction::Move, x, y);
}

void GlfwWindow::buttonCallback(GLFWwindow* w, int button, int action, int) {
    GlfwWindow* s = self(w);
    if (!s || button != GLFW_MOUSE_BUTTON_LEFT) return;
    double wx = 0, wy = 0;
    // GLFW's button callback carries no position, so the cursor is asked for it.
    glfwGetCursorPos(w, &wx, &wy);
    float x = 0, y = 0;
    s->toPixels(wx, wy, x, y);
    // The flag pairs the events: a second press without a release, or a release without a press,
    // is dropped.
    if (action == GLFW_PRESS && !s->buttonDown_) {
        s->buttonDown_ = true;
        s->events_->onPointer(PointerAction::Down, x, y);
    } else if (action == GLFW_RELEASE && s->buttonDown_) {
        s->buttonDown_ = false;
        s->events_->onPointer(PointerAction::Up, x, y);
    }
}

void GlfwWindow::keyCallback(GLFWwindow* w, int key, int, int action, int) {
    GlfwWindow* s = self(w);
    // Releases are not passed on; presses and repeats are, told apart by the flag. The key is
    // GLFW's own code.
    if (!s || action == GLFW_RELEASE) return;
    s->events_->onKey(key, action == GLFW_REPEAT);
}

void GlfwWindow::focusCallback(GLFWwindow* w, int focused) {
    if (GlfwWindow* s = self(w)) s->events_->onFocus(focused == GLFW_TRUE);
}

void GlfwWindow::iconifyCallback(GLFWwindow* w, int iconified) {
    if (GlfwWindow* s = self(w)) s->events_->onIconify(iconified == GLFW_TRUE);
}

void GlfwWindow::framebufferCallback(GLFWwindow* w, int width, int height) {
    if (GlfwWindow* s = self(w)) s->events_->onFramebufferSize(width, height);
}

void GlfwWindow::refreshCallback(GLFWwindow* w) {
    if (GlfwWindow* s = self(w)) s->events_->onRefresh();
}

// Needs the window's context to be current and reads the framebuffer bound for reading. The result
// is tightly packed RGBA with the top row first; false means an empty framebuffer or a GL error.
bool GlfwWindow::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    width = framebufferWidth();
    height = framebufferHeight();
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's rows start at the bottom.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends toward the middle. With a height of 5, rows 0 and 4 and rows 1 and
    // 3 change places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return true;
}

}  // namespace glfwbackend
