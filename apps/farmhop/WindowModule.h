// The window lives in a module of its own (farmhop-window.so, beside the executable) with the
// renderers, the window system and the sound device: farmhop loads it, and through it their
// libraries, only when a window is about to open. `version`, `sim`, `soak` and a `play` without
// a display load none of them.
#pragma once

#include "frontend/WindowApp.h"

#include <string>

namespace farmhop_app {

// frontend::runWindow through the module: -1 with the reason in *whyNot when there is no display
// or the module cannot be loaded (the caller then plays headless), else the window's exit status.
int runWindowModule(const frontend::WindowOptions& options, std::string* whyNot);

}  // namespace farmhop_app
