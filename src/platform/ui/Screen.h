// Screen: the size of the screen in pixels, set by the front end (the window, or the simulator's
// --screen option) and read by layout and overlays. Process-wide; 1080 x 1920 until set.
#pragma once

namespace platform {

class Screen {
  public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;

    static int width() { return width_; }
    static int height() { return height_; }
    // Rejected (false, logged, nothing changes) unless both are positive.
    static bool setSize(int width, int height);

  private:
    static inline int width_ = kDefaultWidth;
    static inline int height_ = kDefaultHeight;
};

}  // namespace platform
