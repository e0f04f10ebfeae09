// Host text shown in log lines: control bytes escaped so a message cannot forge log lines, and
// long texts cut short.
#pragma once

#include <string>
#include <string_view>

namespace platform::hostdetail {

std::string shown(std::string_view text);

}  // namespace platform::hostdetail
