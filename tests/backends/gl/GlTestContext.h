// A GL context for the renderer tests: one hidden GLFW window with an OpenGL ES 3.0 context, and
// an offscreen framebuffer of a chosen size to draw into and read back.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Creates the context on first use; false (with the reason) when there is no display or no ES
// 3.0 driver.
bool glContext(std::string* why);
// Drops the current context from this thread (the next glContext makes it current again).
void releaseGlContext();

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // bottom row first, as GL reads
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

class OffscreenTarget {
  public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    void bind() const;
    Pixels read() const;
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_, height_;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

// Writes the pixels as a PNG (top row first) into the tests' shots folder; returns the path.
std::string writeShot(const Pixels& p, const std::string& name);

}  // namespace testing_support
