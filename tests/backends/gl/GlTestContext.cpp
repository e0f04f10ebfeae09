/*
 * Gives GL tests a shared hidden window with its context, framebuffers to draw into off screen,
 * and PNG output of what was read back. A glContext call must have succeeded on this thread before
 * an OffscreenTarget is made, used or destroyed, because its methods call GL on the current
 * context.
 */
#include "backends/gl/GlTestContext.h"

#include <GLFW/glfw3.h>
#include <stb_image_write.h>

#include <filesystem>

namespace testing_support {

namespace {
GLFWwindow* window = nullptr;
std::string glfwProblem;
}  // namespace

bool glContext(std::string* why) {
    // Tried once: afterwards either the window or a problem text is set, so later calls reuse the
    // window or report the same failure again.
    if (!window && glfwProblem.empty()) {
        // Set before glfwInit so that a failure of the initialisation itself leaves its reason
        // here.
        glfwSetErrorCallback([](int, const char* text) { glfwProblem = text ? text : "GLFW error"; });
        if (!glfwInit()) {
            if (glfwProblem.empty()) glfwProblem = "glfwInit failed";
        } else {
            glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
            glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
            window = glfwCreateWindow(64, 64, "farmhop gl tests", nullptr, nullptr);
            if (!window && glfwProblem.empty()) glfwProblem = "no window";
        }
    }
    if (!window) {
        if (why) *why = glfwProblem;
        return false;
    }
    glfwMakeContextCurrent(window);
    return true;
}

void releaseGlContext() {
    // With no window GLFW may not be initialised, and this call would then raise an error.
    if (window) glfwMakeContextCurrent(nullptr);
}

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

OffscreenTarget::~OffscreenTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
}

void OffscreenTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

Pixels OffscreenTarget::read() const {
    Pixels p;
    p.width = width_;
    p.height = height_;
    // The cast widens the whole product to size_t; 540 x 960 takes 2,073,600 bytes.
    p.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Rows must follow one another without padding, since Pixels::at steps width * 4 bytes per
    // row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;
}

std::string writeShot(const Pixels& p, const std::string& name) {
    std::filesystem::create_directories(FARMHOP_GL_SHOTS);
    std::string path = std::string(FARMHOP_GL_SHOTS) + "/" + name + ".png";
    // read() gives the bottom row first and PNG stores the top row first. The setting is global to
    // stb_image_write and stays on for later writes.
    stbi_flip_vertically_on_write(1);
    stbi_write_png(path.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4);
    return path;
}

}  // namespace testing_support
