// Renderer: anything the renderer draws (meshes, sprites, canvases of world space) carries one.
// Draw order: by the position of its sorting layer in the list of sorting layers, then by
// sortingOrder within that layer, lowest first.
//
// The list of sorting layers is process-wide configuration: each layer has a name and a numeric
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

// The running game's sorting layers in their configured order.
const std::vector<SortingLayer>& sortingLayers();
// Replaces the list. Rejected (false, logged, nothing changes) when it is empty or repeats a
// name or an identifier.
bool setSortingLayers(std::vector<SortingLayer> layers);
// Position of the layer of that name in the list, or -1.
int sortingLayerIndex(std::string_view name);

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
