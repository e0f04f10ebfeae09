// An offscreen OpenGL ES 3.0 context for benchmarks: Mesa's surfaceless EGL, no display needed.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <string>

namespace bench_support {

// An offscreen GL ES 3.0 context with a 1280x720 framebuffer, made once; empty `problem` when ready.
struct Offscreen {
    // Set by the first step that fails. The early returns then skip the later steps, so test this
    // before making any GL call.
    std::string problem;
    int width = 1280, height = 720;

    Offscreen() {
        // This is an extension function, so its address is looked up at run time. A null result
        // becomes EGL_NO_DISPLAY and ends in the same failure as a refused display.
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay display = getDisplay
                                 ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                 : EGL_NO_DISPLAY;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
            problem = "no surfaceless EGL display";
            return;
        }
        // eglCreateContext makes a context for the API bound on this thread, so this comes first.
        eglBindAPI(EGL_OPENGL_ES_API);
        // No pbuffer is ever created. The surface type is named because EGL otherwise looks for
        // window configs, which a display without windows need not offer.
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        // The call can succeed with zero matches and leave `config` unset, hence the test of
        // `count`.
        if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
            problem = "no OpenGL ES 3 config";
            return;
        }
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
        // With no surface there is no default framebuffer to draw into, so the one built below
        // stays bound.
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            problem = "no OpenGL ES 3 context";
            return;
        }
        GLuint fbo, color, depth;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            problem = "incomplete framebuffer";
    }
    // The first call runs the constructor and makes the context current on the calling thread
    // alone. A failure is kept too: later calls return the same `problem` without retrying.
    static Offscreen& get() {
        static Offscreen o;
        return o;
    }
};

}  // namespace bench_support
