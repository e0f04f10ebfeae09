// ScreenAnchor: keeps a user-interface element at the screen's edges when the screen is not the
// shape its canvas's layout was made for. A canvas with a reference resolution lays its screens out
// for a box of that size, scaled so that the box fits the screen whole and placed at the canvas's
// pivot (centred); everything inside keeps that size and place, so on a taller or a wider screen
// there is room beside the box. An element with a ScreenAnchor is moved, and stretched where its
// anchors differ, by how far the screen's edges lie beyond the box's:
//   anchorMin = anchorMax = (1, 1)   keeps its distance to the top-right corner (a corner panel);
//   anchorMin = anchorMax = (0.5, 1) stays centred, at its distance below the top edge;
//   anchorMin (0, 0), anchorMax (1, 1) keeps its margins to all four edges (a full-screen layer
//                                      or tap target covers the whole screen).
// Anchors are fractions of the box; with safeArea the screen's edges are those of its safe area
// (Screen::safeArea), so nothing anchored there sits under a notch or a system bar.
//
// The element's own Transform (its local position) and RectTransform (its sizeDelta) are changed,
// by the difference from what was applied before, so world positions of the element (where a
// coin flies to) are where it is drawn, and whatever else moves it still does. An anchored element
// inside another one moves with its parent and only by the rest of its own shift. Nothing moves
// on a screen of the reference shape with no insets. The layout is applied at every frame's input
// stage (UiLayout), before touches meet the buttons.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

class UiLayout;

class ScreenAnchor final : public Component {
  public:
    ~ScreenAnchor() override;

    static void bind(KindBuilder<ScreenAnchor>& k) {
        k.name("ScreenAnchor");
        k.field<&ScreenAnchor::anchorMin>("anchorMin");
        k.field<&ScreenAnchor::anchorMax>("anchorMax");
        k.field<&ScreenAnchor::safeArea>("safeArea");
    }

    Vec2 anchorMin{0.5f, 0.5f};  // fractions of the reference box
    Vec2 anchorMax{0.5f, 0.5f};
    bool safeArea = false;  // the safe area's edges instead of the screen's

    // How far the element's pivot and its size differ from the layout made for the reference box,
    // on the screen as it is now; canvas units.
    struct Shift {
        Vec2 position{0.f, 0.f};
        Vec2 size{0.f, 0.f};
    };
    Shift target() const;
    // What the layout has applied so far.
    const Shift& applied() const { return applied_; }

    void onCreate() override;
    void onDestroy() override;

  private:
    friend class UiLayout;
    Shift applied_;
    UiLayout* registry_ = nullptr;  // set while listed
    size_t slot_ = 0;               // index in the registry's list
};

}  // namespace platform
