// The page's touches, mouse and keys into the engine's event input. Touches and the mouse arrive
// in CSS pixels from the canvas's top-left corner (the events' target coordinates); they go on in
// canvas pixels from its bottom-left corner, the game's screen coordinates.
#pragma once

#include "platform/input/EventInput.h"

#include <functional>
#include <string>

namespace web {

class WebInput {
  public:
    // Listens on the canvas found by `canvasSelector` ("#canvas") and, for keys and the mouse
    // button's release, on the window. `events` must outlive this object.
    WebInput(platform::EventInput& events, std::string canvasSelector);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // The canvas's size in CSS pixels and in its own pixels, for the conversion (the page may
    // resize it at any time).
    void setCanvasSize(double cssWidth, double cssHeight, int pixelWidth, int pixelHeight);

    // The game's name of a key from the browser's KeyboardEvent.key ("ArrowUp" is "up", "M" is
    // "m"); empty for keys the game has no name for.
    static std::string keyName(std::string_view browserKey);

    platform::Vec2 toScreen(double targetX, double targetY) const;
    platform::EventInput& events() { return events_; }
    // A key went down: the arrows and WASD swipe from the middle of the screen and space and
    // enter tap there, as in the desktop window; every named key also reaches the game and
    // then keyListener.
    void keyDown(std::string name);

    std::function<void(const std::string&)> keyListener;
    bool mouseDown = false;

  private:
    platform::EventInput& events_;
    std::string canvas_;
    double scaleX_ = 1.0, scaleY_ = 1.0;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
};

}  // namespace web
