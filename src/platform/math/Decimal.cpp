// See Decimal.h. Both paths accept the same forms: [-]digits[.digits][e[+-]digits], and "inf" or
// "nan" as from_chars does (callers that want finite numbers check).
#include "platform/math/Decimal.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {
namespace {

template <class T>
bool parse(std::string_view text, T& out) {
    if (text.empty()) return false;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
#else
    // strtod also takes blanks, a '+' and hexadecimal: refuse what from_chars refuses first.
    const char first = text.front();
    if (first == '+' || first == ' ' || first == '\t' || first == '\n' || first == '\r' || first == '\f' ||
        first == '\v')
        return false;
    if (text.find_first_of("xXpP") != std::string_view::npos) return false;
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return false;
    out = static_cast<T>(value);
    return true;
#endif
}

}  // namespace

bool parseDecimal(std::string_view text, double& out) {
    return parse(text, out);
}

bool parseDecimal(std::string_view text, float& out) {
    return parse(text, out);
}

}  // namespace platform
