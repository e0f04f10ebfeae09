// Image: shows a picture (a Sprite, by name) tinted by a colour in the rectangle of the object's
// RectTransform. An empty sprite draws a plain rectangle of the colour.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UiTypes.h"

namespace platform {

class Image final : public Component {
  public:
    static void bind(KindBuilder<Image>& k) {
        k.name("Image");
        k.field<&Image::sprite>("sprite");
        k.field<&Image::color>("color");
    }

    Sprite sprite;
    Color color = Color::white();
};

}  // namespace platform
