#include "platform/core/Ref.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform {

std::string demangledName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                               std::free);
    std::string name = status == 0 && out ? out.get() : mangled;
    // The engine's own types read without their namespace; every other type keeps its full name.
    constexpr std::string_view kOwn = "platform::";
    for (size_t at; (at = name.find(kOwn)) != std::string::npos;) name.erase(at, kOwn.size());
    return name;
}

}  // namespace platform
