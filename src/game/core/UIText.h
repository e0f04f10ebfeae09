// Writes to the text label on its own scene object: sets it, or appends a string or a number.
// With no label on the object the writes do nothing.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

#include <string>

namespace game {

class UIText : public platform::Component {
  public:
    static void bind(platform::KindBuilder<UIText>& k);

    // The label, found on first use and cached while it lives; nullptr when there is none.
    platform::Text* text();

    void SetText(const std::string& T);
    void AddUpdateText(const std::string& T);
    // Appends the number in its shortest general form of up to seven significant digits, with a
    // point as the decimal mark whatever the locale (12.5 as "12.5", 3 as "3").
    void AddUpdateText(float T);

    static std::string formatFloat(float v);

  private:
    platform::Ref<platform::Text> _text;
};

}  // namespace game
