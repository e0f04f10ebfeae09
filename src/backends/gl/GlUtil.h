// Small OpenGL ES 3.0 helpers shared by the renderers: shader programs built with errors that
// say which shader failed and why, and a check that a context is current at all.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace gl {

// True when a GL context is current on this thread (GL answers a version string).
bool hasCurrentContext();

// Compiles and links a program from GLSL ES 3.00 sources. Returns the program, or 0 with
// `error` set to one message naming `name`, the stage and the driver's log.
GLuint buildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::string* error);

// The first GL error since the last check as text ("GL_INVALID_ENUM" ...), or empty.
std::string takeGlError();

}  // namespace gl
