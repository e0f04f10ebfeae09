// The built-in asset folder, on its own in this file so that a program without one (the phone
// library) links its own definition instead (apps/phone/NoAssetHome.cpp) and no path is compiled
// into it.
#include "platform/resources/Assets.h"

namespace platform {

std::filesystem::path builtInAssetDir() {
#ifdef FARMHOP_ASSET_DIR
    return FARMHOP_ASSET_DIR;
#else
    return "assets";
#endif
}

}  // namespace platform
