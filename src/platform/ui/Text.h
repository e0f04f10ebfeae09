// Text: a text label of the user interface. The renderer draws `text`; game code sets it.
#pragma once

#include "platform/core/Component.h"

#include <string>

namespace platform {

class Text : public Component {
public:
    static void bind(KindBuilder<Text>& k) {
        k.name("Text");
        k.field<&Text::text>("text");
    }

    std::string text;
};

}  // namespace platform
