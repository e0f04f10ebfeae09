/*
 * Changes the label beside this component, looking it up lazily so that each write works without a
 * setup call.
 */
#include "game/core/UIText.h"

#include <fmt/format.h>

namespace game {

void UIText::bind(platform::KindBuilder<UIText>& k) {
    k.name("UIText");
    k.op<&UIText::SetText>("SetText");
    // The casts pick one overload each, since the bare name is ambiguous.
    k.op<static_cast<void (UIText::*)(const std::string&)>(&UIText::AddUpdateText)>("AddUpdateText");
    k.op<static_cast<void (UIText::*)(float)>(&UIText::AddUpdateText)>("AddUpdateText");
}

platform::Text* UIText::text() {
    if (!_text) _text = getComponent<platform::Text>();
    return _text.get();
}

void UIText::SetText(const std::string& T) {
    if (auto* label = text()) label->text = T;
}

void UIText::AddUpdateText(const std::string& T) {
    if (auto* label = text()) label->text += T;
}

void UIText::AddUpdateText(float T) {
    if (auto* label = text()) label->text += formatFloat(T);
}

std::string UIText::formatFloat(float v) {
    // Larger numbers switch to an exponent: 12345678 gives "1.234568e+07".
    return fmt::format("{:.7g}", v);
}

}  // namespace game
