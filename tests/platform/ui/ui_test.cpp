/*
 * Checks the UI layer by building small scenes in code, acting on them, and reading back results,
 * counters, labels and logged lines. Button tests go through a real binding to a counting
 * listener, so a press is judged both by what it returns and by what it fired. Overlay tests need
 * one scene frame before a Gui pass, since a component that has not started draws nothing. The
 * remaining tests cover rectangle layout, screen sizes, sorting layers, fields set from JSON and
 * nested canvas groups. Refused input is expected to leave the previous value in place.
 */
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace platform;
using testing_support::runFrames;

namespace {

// Collects the errors a field reports while it is set from scene data.
struct FakeLoad : LoadContext {
    // Kept as a list so that a test can check that success reports nothing, and count the reports
    // across several calls on one context.
    std::vector<std::string> errors;
    // No reference resolves here, so this context only suits fields that hold plain values, such
    // as colours, names and alignments.
    Object* resolveObject(const nlohmann::json&) override { return nullptr; }
    Component* resolveComponent(const nlohmann::json&, const KindInfo&) override { return nullptr; }
    void error(const std::string& problem) override { errors.push_back(problem); }
    void push(const std::string&) override {}
    void pop() override {}
};

// Listener whose only effect is a counter. Count is registered as an operation under its name,
// which is how the tests look it up to bind it to a button.
class Clicks : public Component {
  public:
    static void bind(KindBuilder<Clicks>& k) {
        k.name("UiTestClicks");
        k.op<&Clicks::Count>("Count");
    }
    void Count() { ++count; }
    int count = 0;
};

// The members are initialised in the order they are declared, and later ones use earlier ones: the
// scene comes first, then canvas, panel and button object, each the parent of the next. Reordering
// them would use references before they are bound.
struct UiButtonTest : ::testing::Test {
    Scene scene;
    Object& canvas = scene.createObject("Canvas");
    Object& panel = scene.createObject("Panel", &canvas);
    Object& ok = scene.createObject("OkButton", &panel);
    Button& button = ok.addComponent<Button>();
    Clicks& clicks = scene.createObject("Listener").addComponent<Clicks>();

    void SetUp() override {
        canvas.addComponent<Canvas>();
        // addBinding answers with a text that is empty on success. A failed assertion here keeps
        // the test body from running, so a broken binding is not mistaken for a button that
        // refuses to fire.
        ASSERT_EQ(button.onClick.addBinding(clicks, *kindOf<Clicks>().findOperation("Count")), "");
    }
};

// Each obstacle is removed before the next is set, so every refused press has a single cause.
TEST_F(UiButtonTest, PressFiresTheBoundListenersOnlyWhenInteractableAndActive) {
    EXPECT_TRUE(button.press());
    EXPECT_EQ(clicks.count, 1);

    button.interactable = false;
    EXPECT_FALSE(button.press());
    button.interactable = true;

    panel.setActive(false);  // an inactive ancestor hides the button
    EXPECT_FALSE(button.press());
    panel.setActive(true);

    auto& group = panel.addComponent<CanvasGroup>();
    group.interactable = false;
    EXPECT_FALSE(button.press());
    group.interactable = true;

    EXPECT_TRUE(button.press());
    // Five presses were tried and two succeeded; a count of 2 shows that the three refused ones
    // did not reach the listener.
    EXPECT_EQ(clicks.count, 2);
}

TEST_F(UiButtonTest, PressByNameSaysWhyNothingFired) {
    EXPECT_EQ(pressButtonNamed(scene, "OkButton"), PressResult::Pressed);
    EXPECT_EQ(pressButtonNamed(scene, "Nope"), PressResult::NotFound);
    EXPECT_EQ(pressButtonNamed(scene, "Panel"), PressResult::NotFound);  // no Button on it
    button.interactable = false;
    EXPECT_EQ(pressButtonNamed(scene, "OkButton"), PressResult::NotInteractable);
    // The button is now both inactive and not interactable. NotActive is the expected answer, so
    // inactivity takes precedence over the interactable flag.
    ok.setActive(false);
    EXPECT_EQ(pressButtonNamed(scene, "OkButton"), PressResult::NotActive);
    // A second, active button of the same name is the one pressed.
    Object& other = scene.createObject("OkButton", &canvas);
    other.addComponent<Button>().onClick.addBinding(clicks, *kindOf<Clicks>().findOperation("Count"));
    // The first OkButton is still inactive, so the search must go past it instead of reporting its
    // state. The count goes from 1, left by the first press, to 2.
    EXPECT_EQ(pressButtonNamed(scene, "OkButton"), PressResult::Pressed);
    EXPECT_EQ(clicks.count, 2);
}

TEST_F(UiButtonTest, ACopyUnderACanvasKeepsItsBindingsAndLocalPlace) {
    Object& tmpl = scene.createTemplate("Popup");
    tmpl.transform().setLocalPosition({10.f, 20.f, 0.f});
    auto& tb = tmpl.addComponent<Button>();
    // The listener lives outside the template, so the copy's binding must still point at this same
    // object and not at a duplicate.
    tb.onClick.addBinding(clicks, *kindOf<Clicks>().findOperation("Count"));
    Object& copy = scene.instantiate(tmpl, &canvas);
    EXPECT_EQ(copy.parent(), &canvas);
    // Placing the copy under the canvas keeps the template's local position unchanged.
    EXPECT_EQ(copy.transform().localPosition(), Vec3(10.f, 20.f, 0.f));
    EXPECT_TRUE(copy.getComponent<Button>()->press());
    EXPECT_EQ(clicks.count, 1);
    EXPECT_FALSE(tb.press());  // templates are never active
}

class Overlay : public Component {
  public:
    static void bind(KindBuilder<Overlay>& k) { k.name("UiTestOverlay"); }
    void onGui() override {
        // Thrown before the label call, so a failing overlay adds no label to the pass.
        if (fail) throw AbsentObject("absent label source");
        GuiStyle style;
        style.fontSize = 20;
        scene().service<Gui>().label({0.f, 0.f, 100.f, 20.f}, text, style);
    }
    std::string text = "hi";
    bool fail = false;
};

// Destroys another object from its overlay step, as a close button drawn in the overlay might.
class Closer : public Component {
  public:
    static void bind(KindBuilder<Closer>& k) { k.name("UiTestCloser"); }
    void onGui() override {
        // A later pass runs this step again after the object is gone, so the reference is tested
        // before it is dereferenced.
        if (victim) scene().destroy(*victim);
    }
    Ref<Object> victim;
};

TEST(UiGuiTest, APassDrawsTheLabelsOfActiveStartedComponentsAndReplacesTheLastOne) {
    // Declared before the scene, so it is destroyed after it.
    LogCapture logs;
    Scene scene;
    auto& a = scene.createObject("A").addComponent<Overlay>();
    auto& b = scene.createObject("B").addComponent<Overlay>();
    auto& c = scene.createObject("C").addComponent<Overlay>();
    a.text = "a";
    b.text = "b";
    c.text = "c";
    Gui& gui = scene.service<Gui>();

    gui.drawFrame();  // nothing has started yet
    EXPECT_TRUE(gui.labels().empty());

    // One frame starts the three components. Of these, b is then made inactive and c is made to
    // throw, which leaves a as the single source of labels.
    runFrames(scene, 1);
    b.object().setActive(false);
    c.fail = true;
    gui.drawFrame();
    ASSERT_EQ(gui.labels().size(), 1u);
    EXPECT_EQ(gui.labels()[0].text, "a");
    EXPECT_EQ(gui.labels()[0].style.fontSize, 20);
    EXPECT_TRUE(logs.contains("absent label source"));  // the failing one is logged, the pass goes on

    a.text = "a2";
    gui.drawFrame();
    // Still one label: a pass starts from an empty list and does not append to the previous one.
    ASSERT_EQ(gui.labels().size(), 1u);
    EXPECT_EQ(gui.labels()[0].text, "a2");
}

TEST(UiGuiTest, AnObjectDestroyedDuringThePassDrawsNothingAndThePassGoesOn) {
    Scene scene;
    // Created ahead of the victim so that its step runs first, while the victim and its child are
    // still waiting for their turn in the same pass.
    auto& closer = scene.createObject("Closer").addComponent<Closer>();
    Object& victim = scene.createObject("Victim");
    victim.addComponent<Overlay>().text = "victim";
    // The child is never named for destruction; its missing label shows that destroying a parent
    // also silences what is below it.
    scene.createObject("Child", &victim).addComponent<Overlay>().text = "child";
    scene.createObject("Last").addComponent<Overlay>().text = "last";
    closer.victim = &victim;
    runFrames(scene, 1);
    Gui& gui = scene.service<Gui>();
    gui.drawFrame();
    ASSERT_EQ(gui.labels().size(), 1u);
    EXPECT_EQ(gui.labels()[0].text, "last");
    runFrames(scene, 1);  // the memory goes; the next pass must not touch it
    gui.drawFrame();
    EXPECT_EQ(gui.labels().size(), 1u);
}

TEST(UiRectTransformTest, RectanglesFollowTheCanvasThePivotsAndStretchingAnchors) {
    Scene scene;
    Screen::setSize(scene, 1000, 2000);
    Object& canvasObject = scene.createObject("Canvas");
    canvasObject.addComponent<Canvas>().scaleFactor = 2.f;  // 500 x 1000 canvas units
    Object& bar = scene.createObject("Bar", &canvasObject);
    auto& barRt = bar.addComponent<RectTransform>();
    barRt.anchorMin = {0.f, 1.f};
    barRt.anchorMax = {1.f, 1.f};  // stretches across the top
    barRt.sizeDelta = {0.f, 100.f};
    barRt.setAnchoredPosition({0.f, 450.f});
    Object& icon = scene.createObject("Icon", &bar);
    auto& iconRt = icon.addComponent<RectTransform>();
    iconRt.pivot = {0.f, 0.f};
    iconRt.sizeDelta = {40.f, 40.f};
    iconRt.setAnchoredPosition({-250.f, -50.f});

    // The width is the full 500 of the canvas plus a sizeDelta of 0. The anchors meet vertically,
    // so the height is the sizeDelta of 100. An offset of 450 from the canvas middle at 500 puts
    // the bar's centre at 950, and half its height below that is 900.
    EXPECT_EQ(barRt.canvasRect(), (Rect{0.f, 900.f, 500.f, 100.f}));
    // The bar's centre is (250, 950); adding (-250, -50) gives (0, 900). With a pivot of (0, 0)
    // that point is the icon's lower left corner.
    EXPECT_EQ(iconRt.canvasRect(), (Rect{0.f, 900.f, 40.f, 40.f}));
    Screen::setSize(scene, Screen::kDefaultWidth, Screen::kDefaultHeight);
}

TEST(UiScreenTest, OnlyPositiveSizesAreTaken) {
    Context game;
    LogCapture logs;
    EXPECT_TRUE(Screen::setSize(game, 640, 480));
    EXPECT_FALSE(Screen::setSize(game, 0, 480));
    EXPECT_FALSE(Screen::setSize(game, 640, -1));
    // The last refused call had a valid width and a bad height; neither dimension may change when
    // one is bad. Each refusal logs one line.
    EXPECT_EQ(Screen::width(game), 640);
    EXPECT_EQ(Screen::height(game), 480);
    EXPECT_EQ(logs.lines().size(), 2u);
    Screen::setSize(game, Screen::kDefaultWidth, Screen::kDefaultHeight);
}

TEST(UiSortingLayerTest, TheListKeepsItsOrderAndRefusesRepeatsOrEmptiness) {
    Context game;
    LogCapture logs;
    auto before = sortingLayers(game);
    ASSERT_TRUE(setSortingLayers(game, {{"Default", 0}, {"Ground", 17}, {"Ui", -4}}));
    EXPECT_EQ(sortingLayers(game)[1], (SortingLayer{"Ground", 17}));
    // The index is the position in the list, not the layer's id: "Ui" has id -4 but index 2. A
    // name not in the list gives -1.
    EXPECT_EQ(sortingLayerIndex(game, "Ui"), 2);
    EXPECT_EQ(sortingLayerIndex(game, "Sky"), -1);
    // Three separate reasons for refusal: an empty list, a repeated id, and a repeated name. Each
    // logs one line and leaves the three layers set above.
    EXPECT_FALSE(setSortingLayers(game, {}));
    EXPECT_FALSE(setSortingLayers(game, {{"A", 1}, {"B", 1}}));
    EXPECT_FALSE(setSortingLayers(game, {{"A", 1}, {"A", 2}}));
    EXPECT_EQ(sortingLayers(game).size(), 3u);
    EXPECT_EQ(logs.lines().size(), 3u);
    setSortingLayers(game, before);
}

TEST(UiFieldTest, SceneDataSetsColoursSpritesAndAlignments) {
    struct Case {
        const char* field;
        const char* json;
        // Expected both as the return value and as the absence of reported errors, so a refusal
        // without a message fails too.
        bool ok;
    };
    const Case cases[] = {
        {"color", R"([0.5, 0.25, 0])", true},
        {"color", R"({"r": 1, "g": 0, "b": 0, "a": 0.5})", true},
        {"color", R"([1, 0])", false},
        {"color", R"([1, 2, 0])", false},
        {"color", R"({"r": 1, "g": 0})", false},
        {"color", R"("red")", false},
        {"alignment", R"("MiddleCenter")", true},
        {"alignment", R"("Middle")", false},
        {"alignment", R"(4)", false},
    };
    for (const auto& c : cases) {
        Scene scene;
        auto& text = scene.createObject("T").addComponent<Text>();
        // An untouched Text supplies the default values that a refused field must still have.
        Text before;
        FakeLoad ctx;
        bool ok = kindOf<Text>().findField(c.field)->fromJson(text, nlohmann::json::parse(c.json), ctx);
        EXPECT_EQ(ok, c.ok) << c.field << " " << c.json;
        EXPECT_EQ(ctx.errors.empty(), c.ok) << c.field << " " << c.json;
        if (!c.ok) {  // nothing half-set
            EXPECT_EQ(text.color, before.color);
            EXPECT_EQ(text.alignment, before.alignment);
        }
    }
    Scene scene;
    auto& text = scene.createObject("T").addComponent<Text>();
    auto& image = scene.createObject("I").addComponent<Image>();
    FakeLoad ctx;
    kindOf<Text>().findField("color")->fromJson(text, nlohmann::json::parse("[0.5, 0.25, 0]"), ctx);
    // Three numbers are enough for a colour; the alpha left out becomes 1.
    EXPECT_EQ(text.color, (Color{0.5f, 0.25f, 0.f, 1.f}));
    kindOf<Text>().findField("alignment")->fromJson(text, "LowerRight", ctx);
    EXPECT_EQ(text.alignment, TextAnchor::LowerRight);
    EXPECT_TRUE(kindOf<Image>().findField("sprite")->fromJson(image, "coin_en", ctx));
    EXPECT_EQ(image.sprite.name, "coin_en");
    // Null is accepted and clears the sprite set just before, whereas a number is refused.
    EXPECT_TRUE(kindOf<Image>().findField("sprite")->fromJson(image, nullptr, ctx));
    EXPECT_TRUE(image.sprite.empty());
    EXPECT_FALSE(kindOf<Image>().findField("sprite")->fromJson(image, 3, ctx));
    // The context is shared by all five calls above, so one error in total also shows that the
    // four accepted ones reported nothing.
    EXPECT_EQ(ctx.errors.size(), 1u);
}

TEST(UiCanvasGroupTest, AlphasMultiplyAndAnyClosedGroupStopsInteraction) {
    Scene scene;
    Object& root = scene.createObject("Root");
    Object& leaf = scene.createObject("Leaf", &root);
    root.addComponent<CanvasGroup>().alpha = 0.5f;
    auto& own = leaf.addComponent<CanvasGroup>();
    own.alpha = 0.5f;
    // The object's own group counts along with its ancestor's: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(leaf), 0.25f);
    EXPECT_TRUE(CanvasGroup::groupsAllowInteraction(leaf));
    // Only the ancestor's group is closed; the leaf's own stays open and cannot override it.
    root.getComponent<CanvasGroup>()->interactable = false;
    EXPECT_FALSE(CanvasGroup::groupsAllowInteraction(leaf));
}

}  // namespace
