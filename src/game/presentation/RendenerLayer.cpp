/*
 * Looks up one configured sorting layer at creation and writes its identifier to the renderer,
 * leaving the renderer untouched when either lookup fails.
 */
#include "game/presentation/RendenerLayer.h"

#include "platform/log/Log.h"
#include "platform/ui/Renderer.h"

#include <fmt/format.h>

namespace game {

void RendenerLayer::bind(platform::KindBuilder<RendenerLayer>& k) {
    k.name("RendenerLayer");
    k.field<&RendenerLayer::LayerId>("LayerId");
}

void RendenerLayer::onCreate() {
    auto* renderer = getComponent<platform::Renderer>();
    if (renderer == nullptr) {
        platform::log(fmt::format("RendenerLayer on {}: the object has no Renderer; draw order unchanged",
                                  object().path()));
        return;
    }
    const auto& layers = platform::sortingLayers();
    // With three layers, positions 0 to 2 pass; an empty list rejects every LayerId.
    if (LayerId < 0 || static_cast<size_t>(LayerId) >= layers.size()) {
        platform::log(fmt::format(
            "RendenerLayer on {}: LayerId {} is outside the {} sorting layers; draw order unchanged",
            object().path(), LayerId, layers.size()));
        return;
    }
    // The layer's id is stored, not its position in the list.
    renderer->sortingOrder = layers[static_cast<size_t>(LayerId)].id;
}

}  // namespace game
