// JSON pointer tokens (RFC 6901): the one escaping that error places in scene and settings
// files both use, so a key holding '~' or '/' names the same place everywhere.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Appends "/token" to a pointer, with '~' written as "~0" and '/' as "~1".
inline void appendPointerToken(std::string& pointer, std::string_view token) {
    pointer += '/';
    for (const char c : token) {
        if (c == '~')
            pointer += "~0";
        else if (c == '/')
            pointer += "~1";
        else
            pointer += c;
    }
}

}  // namespace platform
