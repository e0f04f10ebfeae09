// GlfwWindow: the desktop window the game is played in. It opens a resizable, high-DPI aware
// window with an OpenGL ES 3.0 context (a desktop GL 3.3 core context where ES is not offered),
// vsync on, and reports what the person does through WindowEvents: the left mouse button as a
// finger in framebuffer pixels with the origin at the bottom-left (the screen the game sees),
// keys, focus, minimising and size changes.
//
// GLFW is process-wide: one window at a time. Nothing here knows the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GLFWwindow;

namespace glfwbackend {

enum class PointerAction { Down, Move, Up };

class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    // x, y in framebuffer pixels, origin bottom-left. Moves arrive only while the button is down.
    virtual void onPointer(PointerAction, float x, float y) = 0;
    // A key went down (repeats included, flagged). `key` is a GLFW key code.
    virtual void onKey(int key, bool repeat) = 0;
    virtual void onFocus(bool focused) = 0;
    virtual void onIconify(bool iconified) = 0;
    virtual void onFramebufferSize(int width, int height) = 0;
    // What the window showed was lost (uncovered, say): the next frame must be drawn.
    virtual void onRefresh() {}
};

// A rectangle of the desktop in screen coordinates: a window's (its drawing area) or a display's
// work area (the display less its panels and docks).
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct WindowPlacement {
    ScreenRect rect;
    bool positioned = false;  // false: the place is the window system's choice
};

// Where a window of `wanted`'s size goes among the displays' work areas (the primary first):
// at `wanted`'s place when `hasPlace` and enough of its top shows on some display to grab it
// there, moved as little as takes it wholly onto that display; when it had a place but that is
// off every display now, centred on the primary one. A window larger than the work area it lands
// on is fitted to it, its shape kept (and centred there when it had no place of its own).
WindowPlacement placeWindow(const ScreenRect& wanted, bool hasPlace,
                            const std::vector<ScreenRect>& workAreas);

// A picture for the window's icon: straight-alpha RGBA rows, top row first.
struct WindowIcon {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct WindowConfig {
    std::string title = "farmhop";
    // Window size in screen coordinates; 0: a 9:16 window that fits the primary display. A size
    // larger than the primary display's work area is fitted to it, unless `exactSize` (a
    // screenshot of that size is wanted).
    int width = 0;
    int height = 0;
    bool exactSize = false;
    bool fullscreen = false;
    bool visible = true;
};

// What the connected gamepads hold now (all of them together, through GLFW's gamepad mappings):
// the d-pad or the left stick pushed past halfway, the south face button (A) and Start.
struct PadButtons {
    bool up = false, down = false, left = false, right = false, a = false, start = false;
    bool operator==(const PadButtons&) const = default;
};
// The buttons that went down between two looks: each press acts once, however long it is held.
inline PadButtons pressedSince(const PadButtons& before, const PadButtons& now) {
    return {now.up && !before.up,       now.down && !before.down, now.left && !before.left,
            now.right && !before.right, now.a && !before.a,       now.start && !before.start};
}

class GlfwWindow {
  public:
    // Whether a display to open windows on is there at all ($DISPLAY or $WAYLAND_DISPLAY).
    static bool displayAvailable();

    // Opens the window and makes its context current. Null with *error set to one message when
    // GLFW, the display or every kind of context fails.
    static std::unique_ptr<GlfwWindow> open(const WindowConfig& config, WindowEvents& events,
                                            std::string* error);
    ~GlfwWindow();
    GlfwWindow(const GlfwWindow&) = delete;
    GlfwWindow& operator=(const GlfwWindow&) = delete;

    bool shouldClose() const;
    void requestClose();
    // Delivers the events that arrived (to WindowEvents), without waiting / waiting at most
    // `seconds` for one.
    void pollEvents();
    void waitEvents(double seconds);
    void swapBuffers();

    // The refresh rate of the display the window is on (of the primary one), 60 when unknown.
    double refreshRate() const;
    int framebufferWidth() const;
    int framebufferHeight() const;
    // "OpenGL ES 3.2 Mesa ..." and the like, and whether the context is ES or the desktop fallback.
    const std::string& contextVersion() const { return version_; }
    bool isEs() const { return es_; }

    // Sets the window size in screen coordinates (tests and --size).
    void setSize(int width, int height);
    // The work areas of the connected displays, the primary first.
    static std::vector<ScreenRect> workAreas();
    // Where the window is and how large, in a window (while it fills the screen: where it was
    // before and will be again).
    ScreenRect windowedRect() const;
    // Moves and sizes the window (a full-screen one: where it goes when it leaves full screen).
    void setWindowedRect(const WindowPlacement& placement);
    // Shows a window opened hidden.
    void show();
    // The pictures the desktop picks the icon from (several sizes; it takes the nearest).
    void setIcon(const std::vector<WindowIcon>& pictures);
    // The gamepads as they are now; a pad plugged in or out is simply there or not at the next look.
    static PadButtons gamepads();
    // Full screen on the primary display, or back to the window it was (its size and place).
    void toggleFullscreen();

    // Reads the current back buffer (before the swap) as RGBA rows, top row first.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;

  private:
    GlfwWindow() = default;
    static void cursorCallback(GLFWwindow*, double, double);
    static void buttonCallback(GLFWwindow*, int, int, int);
    static void keyCallback(GLFWwindow*, int, int, int, int);
    static void focusCallback(GLFWwindow*, int);
    static void iconifyCallback(GLFWwindow*, int);
    static void framebufferCallback(GLFWwindow*, int, int);
    static void refreshCallback(GLFWwindow*);
    // Window coordinates (origin top-left) to framebuffer pixels (origin bottom-left).
    void toPixels(double wx, double wy, float& x, float& y) const;

    GLFWwindow* window_ = nullptr;
    WindowEvents* events_ = nullptr;
    bool buttonDown_ = false;
    bool es_ = true;
    std::string version_;
    ScreenRect windowed_;  // the window's own place and size while it fills the screen
};

}  // namespace glfwbackend
