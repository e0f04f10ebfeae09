#include "WindowModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace farmhop_app {

namespace {

using RunWindow = int (*)(const frontend::WindowOptions*, std::string*);

bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// The module beside the running executable.
std::filesystem::path modulePath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "farmhop-window.so";
    return self.parent_path() / "farmhop-window.so";
}

}  // namespace

int runWindowModule(const frontend::WindowOptions& options, std::string* whyNot) {
    auto fail = [&](std::string reason) {
        if (whyNot) *whyNot = std::move(reason);
        return -1;
    };
    if (!displayAvailable()) return fail("no display (neither X nor Wayland)");
    const std::filesystem::path path = modulePath();
    // Every symbol resolved now: a module that does not fit this executable is said at once,
    // not as a crash halfway through a frame. Kept loaded until the process ends: the window's
    // libraries may leave threads and exit handlers behind.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* err = dlerror();
        return fail("the window module could not be loaded: " + std::string(err ? err : path.string()));
    }
    auto run = reinterpret_cast<RunWindow>(dlsym(module, "farmhop_run_window"));
    if (!run) return fail("the window module " + path.string() + " has no farmhop_run_window");
    return run(&options, whyNot);
}

}  // namespace farmhop_app
