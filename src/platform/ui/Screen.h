// Screen: the size of the screen in pixels, set by the front end (the window, or the simulator's
// --screen option) and read by layout and overlays. One per game; 1080 x 1920 until set.
#pragma once

namespace platform {

class Context;

class Screen {
  public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;

    static int width(const Context& game) { return size(game).width; }
    static int height(const Context& game) { return size(game).height; }
    // Rejected (false, logged, nothing changes) unless both are positive.
    static bool setSize(const Context& game, int width, int height);

    struct Size {
        int width = kDefaultWidth;
        int height = kDefaultHeight;
    };

  private:
    static Size& size(const Context& game);
};

}  // namespace platform
