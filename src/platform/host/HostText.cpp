/*
 * Quotes a text for a log line, writing control bytes, quotes and backslashes as hex, so a newline
 * becomes \x0a, and stops after 120 bytes.
 */
#include "platform/host/HostText.h"

#include <fmt/format.h>

namespace platform::hostdetail {

namespace {
constexpr size_t kMaxShown = 120;
}

std::string shown(std::string_view text) {
    std::string out = "\"";
    size_t count = 0;
    for (const char ch : text) {
        if (count++ == kMaxShown) {
            out += fmt::format("\"... ({} bytes)", text.size());
            return out;
        }
        // Where char is signed, bytes from 0x80 would be negative, pass the test below and be
        // escaped.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\')
            out += fmt::format("\\x{:02x}", c);
        else
            out += ch;
    }
    return out + "\"";
}

}  // namespace platform::hostdetail
