// Screen anchors: elements of a layout made for a reference box that keep to the screen's corners
// and edges (or its safe area) on screens of any shape, while the rest stays centred in the box.
#include "platform/core/Scene.h"
#include "platform/input/EventInput.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenAnchor.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

namespace platform {
// Found by argument lookup: failures print the rectangles.
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
}  // namespace platform

using namespace platform;

namespace {

bool near(const Rect& a, const Rect& b) {
    const float e = 1e-3f;
    return std::abs(a.x - b.x) < e && std::abs(a.y - b.y) < e && std::abs(a.width - b.width) < e &&
           std::abs(a.height - b.height) < e;
}

// A canvas laid out for a 100 x 200 box, the way the game's screens are: a box root with its pivot
// at its lower-left corner, centred on the canvas. In it a corner badge kept inside the safe
// area's top-right corner, a full-screen layer with a badge of its own at its top-right, and a
// centred element with no anchor.
struct AnchorScene {
    Scene scene;
    RectTransform* corner = nullptr;
    RectTransform* layer = nullptr;
    RectTransform* inner = nullptr;
    RectTransform* middle = nullptr;

    RectTransform& element(const char* name, Object& parent, Vec2 at, Vec2 size) {
        Object& o = scene.createObject(name, &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.sizeDelta = size;
        rt.setAnchoredPosition(at);
        return rt;
    }
    static void anchor(RectTransform& rt, Vec2 min, Vec2 max, bool safe) {
        auto& a = rt.object().addComponent<ScreenAnchor>();
        a.anchorMin = min;
        a.anchorMax = max;
        a.safeArea = safe;
    }

    AnchorScene() {
        Object& canvas = scene.createObject("Canvas");
        canvas.addComponent<Canvas>().referenceResolution = {100.f, 200.f};
        canvas.addComponent<RectTransform>().sizeDelta = {100.f, 200.f};
        RectTransform& box = element("Box", canvas, {-50.f, -100.f}, {100.f, 200.f});
        box.pivot = {0.f, 0.f};
        corner = &element("Corner", box.object(), {90.f, 190.f}, {10.f, 10.f});
        anchor(*corner, {1.f, 1.f}, {1.f, 1.f}, true);
        layer = &element("Layer", box.object(), {50.f, 100.f}, {100.f, 200.f});
        anchor(*layer, {0.f, 0.f}, {1.f, 1.f}, false);
        inner = &element("Inner", layer->object(), {40.f, 90.f}, {10.f, 10.f});
        anchor(*inner, {1.f, 1.f}, {1.f, 1.f}, false);
        middle = &element("Middle", box.object(), {50.f, 100.f}, {20.f, 20.f});
    }
    void layout() { scene.service<UiLayout>().apply(); }
};

TEST(ScreenAnchorTest, CornersKeepTheirMarginsLayersCoverTheScreenAndTheRestStaysCentred) {
    struct Case {
        int width, height;
        Screen::Insets insets;
        float scale;  // pixels per canvas unit: the box fits the screen whole
    };
    const Case cases[] = {
        {100, 200, {}, 1.f},                       // the reference shape: nothing moves
        {50, 100, {}, 0.5f},                       // the same shape, smaller
        {400, 200, {}, 1.f},                       // wider: room left and right of the box
        {100, 500, {}, 1.f},                       // taller: room above and below
        {300, 900, {}, 3.f},                       // taller and larger
        {200, 800, {10.f, 40.f, 20.f, 0.f}, 2.f},  // a notch at the top, a rounded corner at the right
    };
    for (const Case& c : cases) {
        AnchorScene s;
        Screen::setSize(s.scene, c.width, c.height);
        Screen::setSafeArea(s.scene, c.insets);
        s.layout();
        const float w = static_cast<float>(c.width) / c.scale, h = static_cast<float>(c.height) / c.scale;
        const std::string shape = std::to_string(c.width) + "x" + std::to_string(c.height);
        // The badge's 5-unit margins count from the safe area's corner.
        const Rect corner{w - 15.f - c.insets.right / c.scale, h - 15.f - c.insets.top / c.scale, 10.f, 10.f};
        EXPECT_TRUE(near(s.corner->canvasRect(), corner)) << shape << ": " << s.corner->canvasRect();
        EXPECT_TRUE(near(s.layer->canvasRect(), {0.f, 0.f, w, h})) << shape << ": " << s.layer->canvasRect();
        // Anchored inside an anchored layer: moved once, not twice.
        EXPECT_TRUE(near(s.inner->canvasRect(), {w - 15.f, h - 15.f, 10.f, 10.f}))
            << shape << ": " << s.inner->canvasRect();
        EXPECT_TRUE(near(s.middle->canvasRect(), {w / 2.f - 10.f, h / 2.f - 10.f, 20.f, 20.f}))
            << shape << ": " << s.middle->canvasRect();
    }
}

TEST(ScreenAnchorTest, AtTheReferenceShapeNothingIsWrittenAndResizingBackRestoresTheLayout) {
    AnchorScene s;
    Screen::setSize(s.scene, 100, 200);
    s.layout();
    // Exactly the data's numbers: the default screen's game is not disturbed by a rounding.
    EXPECT_EQ(s.corner->localPosition(), (Vec3{90.f, 190.f, 0.f}));
    EXPECT_EQ(s.layer->sizeDelta, (Vec2{100.f, 200.f}));
    for (auto [w, h] : {std::pair{333, 200}, {100, 777}, {1234, 567}, {100, 200}}) {
        Screen::setSize(s.scene, w, h);
        s.layout();
    }
    EXPECT_NEAR(s.corner->localPosition().x, 90.f, 1e-3f);
    EXPECT_NEAR(s.corner->localPosition().y, 190.f, 1e-3f);
    EXPECT_NEAR(s.layer->sizeDelta.x, 100.f, 1e-3f);
    EXPECT_NEAR(s.layer->sizeDelta.y, 200.f, 1e-3f);
}

TEST(ScreenAnchorTest, AMoveMadeByOtherCodeIsKeptAndTheShiftAppliedOnTopOfIt) {
    AnchorScene s;
    Screen::setSize(s.scene, 400, 200);  // the corner is 150 units right of its place in the box
    s.layout();
    EXPECT_NEAR(s.corner->localPosition().x, 240.f, 1e-3f);
    s.corner->setLocalPosition({230.f, 180.f, 0.f});  // an animation nudges it
    Screen::setSize(s.scene, 100, 200);
    s.layout();
    EXPECT_NEAR(s.corner->localPosition().x, 80.f, 1e-3f);
    EXPECT_NEAR(s.corner->localPosition().y, 180.f, 1e-3f);
}

TEST(ScreenAnchorTest, InsetsThatAreNegativeOrNotNumbersAreRefusedAndCrossingOnesMeetHalfway) {
    Context game;
    LogCapture logs;
    const Screen::Insets fine{1.f, 2.f, 3.f, 4.f};
    ASSERT_TRUE(Screen::setSafeArea(game, fine));
    EXPECT_FALSE(Screen::setSafeArea(game, {-1.f, 0.f, 0.f, 0.f}));
    EXPECT_FALSE(Screen::setSafeArea(game, {0.f, NAN, 0.f, 0.f}));
    EXPECT_FALSE(Screen::setSafeArea(game, {0.f, 0.f, INFINITY, 0.f}));
    EXPECT_EQ(Screen::safeArea(game), fine);
    EXPECT_EQ(logs.lines().size(), 3u);

    AnchorScene s;
    Screen::setSize(s.scene, 100, 200);
    Screen::setSafeArea(s.scene, {80.f, 0.f, 60.f, 0.f});  // 140 of 100 pixels: the safe area's edges cross
    s.layout();
    const Rect r = s.corner->canvasRect();
    // The badge's right edge, 5 units in from a safe area's edge that shrank to a line at x 60.
    EXPECT_NEAR(r.x + r.width, 55.f, 1e-3f) << r;
}

// A window resized between two frames: the first touch after it meets the buttons where they are
// drawn now, however the scene's services were made.
TEST(ScreenAnchorTest, TheFirstTouchAfterAResizePressesTheButtonAtItsNewPlace) {
    AnchorScene s;
    auto backend = std::make_unique<EventInput>();
    EventInput& events = *backend;
    s.scene.service<Input>().setBackend(std::move(backend));
    s.scene.service<UiInput>();
    auto& button = s.corner->object().addComponent<Button>();
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });
    Screen::setSize(s.scene, 100, 200);
    testing_support::runFrames(s.scene, 1);
    Screen::setSize(s.scene, 400, 200);  // the badge moves 150 pixels right
    events.pointerDown(0, {390.f, 190.f});
    testing_support::runFrames(s.scene, 1);
    events.pointerUp(0, {390.f, 190.f});
    testing_support::runFrames(s.scene, 1);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
