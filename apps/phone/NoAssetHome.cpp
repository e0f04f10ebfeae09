// The phone library has no asset folder of its own: its host always names where the assets are
// (the package's asset manager, a folder or an archive). This definition takes the place of the
// engine's (src/platform/resources/AssetHome.cpp), so no path of the machine that built the
// library is compiled into it.
#include "platform/resources/Assets.h"

namespace platform {

std::filesystem::path builtInAssetDir() {
    return {};
}

}  // namespace platform
