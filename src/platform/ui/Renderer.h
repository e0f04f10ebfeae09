// Renderer: anything the renderer draws (meshes, sprites, canvases of world space) carries one.
// Draw order: by the position of its sorting layer in the list of sorting layers, then by
// sortingOrder within that layer, lowest first.
//
// Each game has its own list of sorting layers: each layer has a name and a numeric
// identifier (unique; "Default" has 0). It starts as the single "Default" layer.
#pragma once

#include "platform/core/Component.h"

#include <string>
#include <vector>

namespace platform {

struct SortingLayer {
    std::string name;
    int32_t id = 0;
    bool operator==(const SortingLayer&) const = default;
};

// A game's sorting layers in their configured order.
const std::vector<SortingLayer>& sortingLayers(const Context& game);
// Replaces the list. Rejected (false, logged, nothing changes) when it is empty or repeats a
// name or an identifier.
bool setSortingLayers(const Context& game, std::vector<SortingLayer> layers);
// Position of the layer of that name in the list, or -1.
int sortingLayerIndex(const Context& game, std::string_view name);

class Renderer final : public Component {
  public:
    static void bind(KindBuilder<Renderer>& k) {
        k.name("Renderer");
        k.field<&Renderer::sortingLayerName>("sortingLayerName");
        k.field<&Renderer::sortingOrder>("sortingOrder");
    }

    std::string sortingLayerName = "Default";
    int32_t sortingOrder = 0;  // order within the sorting layer
};

}  // namespace platform
