// The simulator's `layout` report: where the user interface is on the screen now, as the hit test
// and the renderer see it. The window and the phone's library print the same report, so a test
// can check the layout of any front end at any screen size without reading pixels.
#include "frontend/Simulator.h"

#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenAnchor.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiTree.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace frontend {

namespace {

// Hundredths of a pixel are plenty, and keep the lines short.
double pixels(float v) {
    return std::round(static_cast<double>(v) * 100.0) / 100.0;
}

std::string pathOf(const platform::Object& o) {
    std::string path = o.name();
    for (const platform::Object* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

}  // namespace

nlohmann::ordered_json Simulator::layoutState() {
    using nlohmann::ordered_json;
    platform::applyScreenLayout(*scene_);
    const platform::Screen::Insets in = platform::Screen::safeArea(*scene_);
    ordered_json out;
    out["screen"] = {{"width", platform::Screen::width(*scene_)},
                     {"height", platform::Screen::height(*scene_)}};
    out["safe_area"] = {{"left", pixels(in.left)},
                        {"top", pixels(in.top)},
                        {"right", pixels(in.right)},
                        {"bottom", pixels(in.bottom)}};
    platform::UiTree tree;
    tree.collect(*scene_);
    ordered_json elements = ordered_json::array();
    for (const platform::UiElement& e : tree.elements()) {
        const bool button = e.object->getComponent<platform::Button>() != nullptr;
        if (!button && !e.object->getComponent<platform::ScreenAnchor>()) continue;
        ordered_json item = {{"path", pathOf(*e.object)},
                             {"x", pixels(e.rect.x)},
                             {"y", pixels(e.rect.y)},
                             {"width", pixels(e.rect.width)},
                             {"height", pixels(e.rect.height)}};
        if (button) item["interactable"] = e.interactable;
        elements.push_back(std::move(item));
    }
    out["elements"] = std::move(elements);
    return out;
}

void Simulator::printLayout() {
    emit("layout", layoutState());
}

}  // namespace frontend
