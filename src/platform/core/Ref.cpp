#include "platform/core/Ref.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform {

std::string demangledName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                               std::free);
    std::string name = status == 0 && out ? out.get() : mangled;
    for (const char* prefix : {"platform::", "game::"}) {
        for (size_t at; (at = name.find(prefix)) != std::string::npos;)
            name.erase(at, std::char_traits<char>::length(prefix));
    }
    return name;
}

}  // namespace platform
