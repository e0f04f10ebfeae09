/*
 * Ties each target's name to its function and summary in one constant table, finds targets there
 * by name, and does the process set-up each target function asks for before using its input.
 */
#include "fuzz/FuzzTargets.h"

#include "game/Kinds.h"
#include "platform/log/Log.h"

#include <array>

namespace fuzz {

int hostMessages(const uint8_t* data, size_t size);
int sceneFile(const uint8_t* data, size_t size);
int catalogue(const uint8_t* data, size_t size);
int animation(const uint8_t* data, size_t size);
int settingsFile(const uint8_t* data, size_t size);
int simScript(const uint8_t* data, size_t size);

namespace {

// startGameForkServer compares against "host_messages" and "sim_script" literally, so renaming
// either only here loses its fork server.
constexpr std::array kTargets{
    Target{"host_messages", hostMessages,
           "host messages (any method, any argument bytes, any order) between frames of the game"},
    Target{"scene", sceneFile, "scene and template files through the scene loader, then a few frames"},
    Target{"catalogue", catalogue, "the catalogue data asset (GameAssets)"},
    Target{"animation", animation, "animator data (clips, states, transitions) loaded and played"},
    Target{"settings", settingsFile, "the settings file: open, read, write back, reopen"},
    Target{"sim_script", simScript, "simulator scripts, parsed and run for a bounded number of frames"},
};

}  // namespace

std::span<const Target> targets() {
    return kTargets;
}

// The match is exact, and the pointer leads into the constant table, so callers may keep it.
const Target* findTarget(std::string_view name) {
    for (const Target& t : kTargets)
        if (t.name == name) return &t;
    return nullptr;
}

void prepareProcess() {
    // The initialiser runs on the first call only, so targets can call this for every input.
    static bool done = [] {
        game::registerGameKinds();
        platform::setLogSink([](std::string_view) {});
        return true;
    }();
    (void)done;
}

}  // namespace fuzz
