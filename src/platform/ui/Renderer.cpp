/*
 * Keeps a list of sorting layers for each game and looks layers up by name. A new list is checked
 * in full before it replaces the old one, so a rejected list leaves the game's layers untouched.
 */
#include "platform/ui/Renderer.h"

#include "platform/core/Context.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace platform {

namespace {
// Each game has its own list, "Default" (id 0) until set.
const PerGame<std::vector<SortingLayer>> gameLayers([] { return std::vector<SortingLayer>{{"Default", 0}}; });

std::vector<SortingLayer>& layers(const Context& game) {
    return gameLayers.in(game);
}
}  // namespace

const std::vector<SortingLayer>& sortingLayers(const Context& game) {
    return layers(game);
}

bool setSortingLayers(const Context& game, std::vector<SortingLayer> next) {
    if (next.empty()) {
        game.log("Renderer.cpp setSortingLayers: the list of sorting layers is empty; kept the old list");
        return false;
    }
    // Each layer is compared with the earlier ones only, which covers every pair once. With ids 0,
    // 5, 5 the clash is reported for layer 2 against layer 1.
    for (size_t i = 0; i < next.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            if (next[i].name == next[j].name || next[i].id == next[j].id) {
                game.log(fmt::format(
                    "Renderer.cpp setSortingLayers: layer {} (\"{}\", id {}) repeats the name or id of "
                    "layer {} (\"{}\", id {}); kept the old list",
                    i, next[i].name, next[i].id, j, next[j].name, next[j].id));
                return false;
            }
        }
    // Positions obtained earlier from sortingLayerIndex() may now point at another layer or past
    // the end, so look them up again.
    layers(game) = std::move(next);
    return true;
}

int sortingLayerIndex(const Context& game, std::string_view name) {
    const auto& l = layers(game);
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace platform
