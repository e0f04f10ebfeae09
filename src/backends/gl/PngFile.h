// Writing a drawn frame as a PNG file (the screenshot mode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gl {

// RGBA rows, top row first. Returns an empty string, or what went wrong with the file.
std::string writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace gl
