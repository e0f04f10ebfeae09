// Text: a text label of the user interface. The renderer draws `text` in the rectangle of the
// object's RectTransform with the font size, colour and alignment below; game code sets `text`.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UiTypes.h"

#include <string>

namespace platform {

class Text final : public Component {
  public:
    static void bind(KindBuilder<Text>& k) {
        k.name("Text");
        k.field<&Text::text>("text");
        k.field<&Text::fontSize>("fontSize");
        k.field<&Text::color>("color");
        k.field<&Text::alignment>("alignment");
    }

    std::string text;
    int32_t fontSize = 14;  // pixels of the canvas
    Color color = Color::black();
    TextAnchor alignment = TextAnchor::UpperLeft;
};

}  // namespace platform
