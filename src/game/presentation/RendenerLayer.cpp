/*
 * Resolves a configured list position to a sorting-layer identifier once, at creation, and writes
 * it to the Renderer on the same object. A LayerId changed afterwards is not applied here.
 */
#include "game/presentation/RendenerLayer.h"

#include "platform/core/Scene.h"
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
        scene().log(fmt::format("RendenerLayer on {}: the object has no Renderer; draw order unchanged",
                                object().path()));
        return;
    }
    const auto& layers = platform::sortingLayers(scene());
    // The sign is tested before the cast, since a negative LayerId would become a huge size_t.
    // With 3 layers, 0 to 2 pass and 3 is refused; an empty list refuses every position.
    if (LayerId < 0 || static_cast<size_t>(LayerId) >= layers.size()) {
        scene().log(fmt::format(
            "RendenerLayer on {}: LayerId {} is outside the {} sorting layers; draw order unchanged",
            object().path(), LayerId, layers.size()));
        return;
    }
    renderer->sortingOrder = layers[static_cast<size_t>(LayerId)].id;
}

}  // namespace game
