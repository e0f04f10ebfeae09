// Screen: the size of the screen in pixels, set by the front end (the window, or the simulator's
// --screen option) and read by layout and overlays, and its safe area: the insets from each edge
// that a notch, rounded corners or the system's bars may cover (the browser's safe-area insets, or
// what a phone's host passes on). One per game; 1080 x 1920 with no insets until set.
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

    // Pixels from each edge that may be covered.
    struct Insets {
        float left = 0.f;
        float top = 0.f;
        float right = 0.f;
        float bottom = 0.f;
        bool operator==(const Insets&) const = default;
    };
    static Insets safeArea(const Context& game) { return size(game).insets; }
    // Rejected (false, logged, nothing changes) unless each inset is a finite number, 0 or more.
    // Insets wider than the screen are kept as given; the layout stops at the screen's middle.
    static bool setSafeArea(const Context& game, Insets insets);

    struct Size {
        int width = kDefaultWidth;
        int height = kDefaultHeight;
        Insets insets;
    };

  private:
    static Size& size(const Context& game);
};

}  // namespace platform
