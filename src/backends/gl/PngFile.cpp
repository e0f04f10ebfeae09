/*
 * Refuses a buffer too small for the given size, then has stb_image_write encode it and turns a
 * failure into a message.
 */
#include "backends/gl/PngFile.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace gl {

std::string writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return "no picture to write to " + path;
    // Cleared so that an older failure is not given as the reason.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))
        return "cannot write the PNG file " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    return {};
}

}  // namespace gl
