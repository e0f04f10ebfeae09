// The user interface as touches meet it: layout in screen pixels, draw order across canvases,
// the hit test's topmost-target rule, and touches that click buttons through UiInput.
#include "platform/core/Scene.h"
#include "platform/input/EventInput.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiTree.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

struct ScreenSize {
    ScreenSize(Scene& s, int w, int h) : game(s), w0(Screen::width(s)), h0(Screen::height(s)) {
        Screen::setSize(s, w, h);
    }
    ~ScreenSize() { Screen::setSize(game, w0, h0); }
    Scene& game;
    int w0, h0;
};

class Presses : public Component {
  public:
    static void bind(KindBuilder<Presses>& k) {
        k.name("UiHitTestPresses");
        k.op<&Presses::Hit>("Hit");
    }
    void Hit() { ++count; }
    int count = 0;
};

// A portrait layout of 1080 x 1920 units, centred like the game's: a full-screen backdrop with a
// button on it, and a second canvas drawn above the first.
struct UiHitTest : ::testing::Test {
    Scene scene;
    Object& canvasObject = scene.createObject("Canvas");
    Canvas& canvas = canvasObject.addComponent<Canvas>();
    Object& root = child(canvasObject, "Root", {-540, -960}, {1080, 1920}, {0, 0});

    Object& child(Object& parent, std::string name, Vec2 at, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
        Object& o = scene.createObject(std::move(name), &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.sizeDelta = size;
        rt.pivot = pivot;
        o.transform().setLocalPosition({at.x, at.y, 0.f});
        return o;
    }
    Presses& listenTo(Object& buttonObject) {
        auto& b = buttonObject.addComponent<Button>();
        auto& p = buttonObject.addComponent<Presses>();
        EXPECT_EQ(b.onClick.addBinding(p, *kindOf<Presses>().findOperation("Hit")), "");
        return p;
    }
    Object* hitObject(Vec2 p) { return uiHitTest(scene, p).target; }
    Button* hitButton(Vec2 p) { return uiHitTest(scene, p).button; }

    void SetUp() override {
        canvas.referenceResolution = {1080, 1920};
        canvasObject.addComponent<RectTransform>().pivot = {0.5f, 0.5f};
    }
};

TEST_F(UiHitTest, TheLayoutFitsTheReferenceSizeCentredOnAnyScreen) {
    Object& button = child(root, "Button", {540, 760}, {520, 160});
    struct Case {
        int w, h;
        Rect expected;  // the button in screen pixels
    };
    for (Case c : {Case{1080, 1920, {280, 680, 520, 160}},    // the reference size itself
                   Case{540, 960, {140, 340, 260, 80}},       // half: a high-DPI window at half
                   Case{1280, 720, {542.5f, 255, 195, 60}},   // landscape: height decides, centred
                   Case{1080, 3840, {280, 1640, 520, 160}}})  // a tall screen: width decides
    {
        ScreenSize size(scene, c.w, c.h);
        UiTree tree;
        tree.collect(scene);
        const UiElement* e = nullptr;
        for (const auto& el : tree.elements())
            if (el.object == &button) e = &el;
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->rect.x, c.expected.x, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(e->rect.y, c.expected.y, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(e->rect.width, c.expected.width, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(e->rect.height, c.expected.height, 0.01f) << c.w << "x" << c.h;
        // The walk agrees with the rectangle a RectTransform reports for itself.
        Rect own = button.getComponent<RectTransform>()->canvasRect();
        EXPECT_NEAR(own.x * e->scale, e->rect.x, 0.01f);
        EXPECT_NEAR(own.y * e->scale, e->rect.y, 0.01f);
    }
}

TEST_F(UiHitTest, TheTopmostTargetTakesTheTouchAndOnlyAnInteractableButtonIsPressed) {
    ScreenSize size(scene, 1080, 1920);
    Object& backdrop = child(root, "Backdrop", {540, 960}, {1080, 1920});
    backdrop.addComponent<Image>();
    Object& ok = child(backdrop, "Ok", {0, -200}, {520, 160});
    listenTo(ok);
    Object& label = child(ok, "Label", {0, 0}, {520, 160});
    label.addComponent<Text>().text = "OK";
    Object& icon = child(ok, "Icon", {-200, 0}, {80, 80});
    icon.addComponent<Image>();

    EXPECT_EQ(hitButton({540, 760}), ok.getComponent<Button>());  // through its label: text catches nothing
    EXPECT_EQ(hitButton({340, 760}), ok.getComponent<Button>());  // a picture on the button is the button
    EXPECT_EQ(hitObject({340, 760}), &icon);
    EXPECT_EQ(hitButton({540, 1500}), nullptr);  // the backdrop swallows the touch
    EXPECT_EQ(hitObject({540, 1500}), &backdrop);
    EXPECT_EQ(hitButton({0, 0}), nullptr);  // the rectangle's edge is inside: the backdrop again
    EXPECT_EQ(hitObject({-1, 0}), nullptr);

    // A later sibling lies on top, even when it is a disabled button: it takes the touch itself.
    Object& cover = child(backdrop, "Cover", {0, -200}, {600, 200});
    auto& coverButton = cover.addComponent<Button>();
    EXPECT_EQ(hitButton({540, 760}), &coverButton);
    coverButton.interactable = false;
    EXPECT_EQ(hitObject({540, 760}), &cover);
    EXPECT_EQ(hitButton({540, 760}), nullptr);
    // A group that lets raycasts through makes it invisible to touches.
    cover.addComponent<CanvasGroup>().blocksRaycasts = false;
    EXPECT_EQ(hitButton({540, 760}), ok.getComponent<Button>());
    // So does hiding it.
    cover.setActive(false);
    EXPECT_EQ(hitObject({540, 760}), &ok);
    // A group that switches interaction off above the button: hit, but not pressable.
    backdrop.addComponent<CanvasGroup>().interactable = false;
    EXPECT_EQ(hitObject({540, 760}), &ok);
    EXPECT_EQ(hitButton({540, 760}), nullptr);
}

TEST_F(UiHitTest, CanvasesStackBySortingOrderWhateverTheirSceneOrder) {
    ScreenSize size(scene, 1080, 1920);
    Object& low = child(root, "Low", {540, 960}, {400, 400});
    listenTo(low);
    Object& holder = scene.createObject("Holder");
    // A second canvas, later in scene order.
    Object& overlayCanvas = scene.createObject("Overlay");
    auto& overlay = overlayCanvas.addComponent<Canvas>();
    overlay.referenceResolution = {1080, 1920};
    overlayCanvas.addComponent<RectTransform>().pivot = {0.f, 0.f};
    Object& high = child(overlayCanvas, "High", {540, 960}, {200, 200});
    listenTo(high);

    EXPECT_EQ(hitObject({540, 960}), &high);  // same order: scene order, the later canvas on top
    // Scene order is the place in the hierarchy, not the order of creation: a canvas made last
    // under a root that comes before the overlay lies under it.
    Object& late = scene.createObject("Late", &holder);
    late.addComponent<Canvas>().referenceResolution = {1080, 1920};
    child(late, "Sheet", {0, 0}, {1080, 1920}).addComponent<Image>();
    EXPECT_EQ(hitObject({540, 960}), &high);
    late.setParent(nullptr);  // now the last root: on top
    EXPECT_EQ(hitObject({540, 960}), late.findChild("Sheet"));
    scene.destroy(late);
    overlay.sortingOrder = -1;
    EXPECT_EQ(hitObject({540, 960}), &low);
    UiTree tree;
    tree.collect(scene);
    ASSERT_FALSE(tree.elements().empty());
    EXPECT_EQ(tree.elements().front().object, &overlayCanvas);  // drawn first, underneath
    canvasObject.setActive(false);
    EXPECT_EQ(hitObject({540, 960}), &high);
}

// The hit test starts from the canvases the scene lists; what it meets must follow the canvases
// and the objects under them as they come, go, hide and show during a game.
TEST_F(UiHitTest, CanvasesThatComeAndGoDuringAGameAreMetAsTheyAreNow) {
    ScreenSize size(scene, 1080, 1920);
    Object& ok = child(root, "Ok", {540, 960}, {400, 400});
    listenTo(ok);
    Button* okButton = ok.getComponent<Button>();

    // A button under a deactivated parent is not there; it is again once the parent shows.
    root.setActive(false);
    EXPECT_EQ(hitObject({540, 960}), nullptr);
    root.setActive(true);
    EXPECT_EQ(hitButton({540, 960}), okButton);

    // A dialog canvas made from a template at run time lies on top; the template is never hit.
    Object& dialogTemplate = scene.createTemplate("Dialog");
    auto& dialogCanvas = dialogTemplate.addComponent<Canvas>();
    dialogCanvas.referenceResolution = {1080, 1920};
    dialogCanvas.sortingOrder = 5;
    dialogTemplate.addComponent<RectTransform>().pivot = {0.f, 0.f};
    Object& shade = child(dialogTemplate, "Shade", {540, 960}, {1080, 1920});
    shade.addComponent<Image>();
    EXPECT_EQ(hitButton({540, 960}), okButton);
    Object& dialog = scene.instantiate(dialogTemplate, nullptr);
    EXPECT_EQ(hitObject({540, 960}), dialog.findChild("Shade"));
    EXPECT_EQ(hitButton({540, 960}), nullptr);

    // Hidden or destroyed, it lets the touch through to the canvas below.
    dialog.setActive(false);
    EXPECT_EQ(hitButton({540, 960}), okButton);
    dialog.setActive(true);
    scene.destroy(dialog);
    EXPECT_EQ(hitButton({540, 960}), okButton);
    scene.frame(1.f / 60.f);  // the dialog's memory goes; the list must not keep it
    EXPECT_EQ(hitButton({540, 960}), okButton);

    // A canvas inside another one draws in its place; when the outer canvas goes, the inner one
    // becomes a root of its own at its own sorting order.
    Object& outer = scene.createObject("Outer");
    outer.addComponent<Canvas>().sortingOrder = 10;
    Object& inner = scene.createObject("Inner", &outer);
    auto& innerCanvas = inner.addComponent<Canvas>();
    innerCanvas.referenceResolution = {1080, 1920};
    innerCanvas.sortingOrder = -10;
    Object& cover = child(inner, "Cover", {0, 0}, {1080, 1920});
    cover.addComponent<Image>();
    EXPECT_EQ(hitObject({540, 960}), &cover);
    scene.destroy(*outer.getComponent<Canvas>());
    EXPECT_EQ(hitButton({540, 960}), okButton);  // drawn first now, under the game's canvas
    UiTree tree;
    tree.collect(scene);
    ASSERT_FALSE(tree.elements().empty());
    EXPECT_EQ(tree.elements().front().object, &inner);

    // A canvas whose object is destroyed with the whole tree takes its buttons with it.
    scene.destroy(canvasObject);
    EXPECT_EQ(hitObject({540, 960}), &cover);
    scene.frame(1.f / 60.f);
    tree.collect(scene);
    for (const UiElement& e : tree.elements()) EXPECT_NE(e.object, &ok);
}

// Touches through the window's input path: a finger that goes down and lifts on a button clicks
// it once, and that stroke is not also seen as a gesture.
struct UiInputTest : UiHitTest {
    EventInput* events = nullptr;
    Presses* presses = nullptr;
    void SetUp() override {
        UiHitTest::SetUp();
        auto backend = std::make_unique<EventInput>();
        events = backend.get();
        scene.service<Input>().setBackend(std::move(backend));
        scene.service<UiInput>();
        presses = &listenTo(child(root, "Button", {540, 760}, {520, 160}));
    }
    TouchPhase frameAndPhase() {
        scene.frame(1.f / 60.f);
        auto& input = scene.service<Input>();
        return input.touchCount() ? input.touch(0).phase : TouchPhase::Stationary;
    }
};

TEST_F(UiInputTest, ADownAndUpOnTheButtonClicksOnceAndIsNoGesture) {
    ScreenSize size(scene, 1080, 1920);
    events->pointerDown(0, {540, 760});
    EXPECT_EQ(frameAndPhase(), TouchPhase::Began);
    events->pointerMove(0, {560, 780});
    EXPECT_EQ(frameAndPhase(), TouchPhase::Moved);
    events->pointerUp(0, {560, 780});
    EXPECT_EQ(frameAndPhase(), TouchPhase::Cancelled);  // claimed by the button
    EXPECT_EQ(presses->count, 1);
    EXPECT_EQ(scene.service<UiInput>().clicks(), 1);

    // A press and release that both arrive between two frames still click.
    events->pointerDown(0, {540, 760});
    events->pointerUp(0, {540, 760});
    frameAndPhase();
    EXPECT_EQ(frameAndPhase(), TouchPhase::Cancelled);
    EXPECT_EQ(presses->count, 2);
}

TEST_F(UiInputTest, SlidingOffTheButtonOrStartingBesideItClicksNothing) {
    ScreenSize size(scene, 1080, 1920);
    events->pointerDown(0, {540, 760});
    frameAndPhase();
    events->pointerUp(0, {540, 1200});  // a swipe up off the button: a gesture, not a click
    EXPECT_EQ(frameAndPhase(), TouchPhase::Ended);
    events->pointerDown(0, {540, 1200});
    frameAndPhase();
    events->pointerUp(0, {540, 760});  // ends on it, but began elsewhere
    EXPECT_EQ(frameAndPhase(), TouchPhase::Ended);
    events->pointerDown(0, {540, 760});
    frameAndPhase();
    events->pointerCancel(0);
    EXPECT_EQ(frameAndPhase(), TouchPhase::Cancelled);
    EXPECT_EQ(presses->count, 0);
}

}  // namespace
