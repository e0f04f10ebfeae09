// Decimal numbers from text, the way std::from_chars reads them (no blanks, no '+', no hex; the
// whole text must be the number). The browser build's C++ library has no floating-point
// from_chars, so there the C library's strtod reads the checked text instead.
#pragma once

#include <string_view>

namespace platform {

// False (out unchanged) unless all of `text` is one decimal number that fits.
bool parseDecimal(std::string_view text, double& out);
bool parseDecimal(std::string_view text, float& out);

}  // namespace platform
