#include "platform/ui/Gui.h"

namespace platform {

void Gui::drawFrame() {
    labels_.clear();
    lastPassFrame_ = static_cast<long long>(scene_.frameCount());
    // Collect first: an onGui that creates or destroys objects must not disturb the walk.
    drawList_.clear();
    scene_.forEachObject([&](Object& o) {
        if (!o.activeInHierarchy()) return;
        for (auto& c : o.components())
            if (c->started() && !c->destroyed()) drawList_.emplace_back(c.get());
    });
    for (auto& ref : drawList_) {
        Component* c = ref.get();
        if (!c || !c->object().activeInHierarchy()) continue;
        scene_.guard(c, "onGui", [&] { c->onGui(); });
    }
    drawList_.clear();
}

void Gui::label(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
    labels_.push_back(GuiLabel{rect, std::string(text), style});
}

}  // namespace platform
