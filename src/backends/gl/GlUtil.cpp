/*
 * Builds shader programs and turns GL failures into readable text. buildProgram checks for a
 * context, compiles the vertex shader, then the fragment shader, and links the two. The first step
 * that fails ends the build, deletes the GL objects made so far and leaves one message in `error`,
 * which may be null. On success the caller owns the returned program and `error` is left
 * untouched. takeGlError stands apart from this path and reads GL's own error flags.
 */
#include "backends/gl/GlUtil.h"

#include <vector>

namespace gl {

namespace {

std::string infoLog(GLuint id, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports counts the terminating zero, so 1 means an empty log just as 0 does.
    if (length <= 1) return "(no log)";
    std::vector<char> text(static_cast<size_t>(length));
    if (program)
        glGetProgramInfoLog(id, length, nullptr, text.data());
    else
        glGetShaderInfoLog(id, length, nullptr, text.data());
    std::string s(text.data());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

GLuint compile(GLenum stage, const char* source, const char* name, std::string* error) {
    const char* stageName = stage == GL_VERTEX_SHADER ? "vertex" : "fragment";
    GLuint shader = glCreateShader(stage);
    if (!shader) {
        if (error) *error = std::string(name) + ": cannot create a " + stageName + " shader";
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (error)
            *error = std::string(name) + ": the " + stageName +
                     " shader failed to compile: " + infoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool hasCurrentContext() {
    return glGetString(GL_VERSION) != nullptr;
}

GLuint buildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::string* error) {
    if (!hasCurrentContext()) {
        if (error) *error = std::string(name) + ": no current GL context";
        return 0;
    }
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, name, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, name, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Linking is over, so the shaders are given up here whatever its result. GL keeps an attached
    // shader until its program is deleted, so neither return below has to free them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (error) *error = std::string(name) + ": the program failed to link: " + infoLog(program, true);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

std::string takeGlError() {
    // GL can hold several errors at once; the first one read is the one returned. The loop after
    // it stops at 16 reads, so it ends even if glGetError keeps reporting an error.
    GLenum e = glGetError();
    // Drain the rest so the next check starts clean.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    switch (e) {
        case GL_NO_ERROR:
            return {};
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        default:
            return "GL error " + std::to_string(e);
    }
}

}  // namespace gl
