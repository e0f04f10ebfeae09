// Screen: the size of the screen in pixels, set by the front end (the window, or the simulator's
// --screen option) and read by layout and overlays. One per game (the current context's); 1080 x
// 1920 until set.
#pragma once

namespace platform {

class Screen {
  public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;

    static int width() { return size().width; }
    static int height() { return size().height; }
    // Rejected (false, logged, nothing changes) unless both are positive.
    static bool setSize(int width, int height);

    struct Size {
        int width = kDefaultWidth;
        int height = kDefaultHeight;
    };

  private:
    static Size& size();
};

}  // namespace platform
