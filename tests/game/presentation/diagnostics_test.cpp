/*
 * Checks the small diagnostic components: the frame rate label, the key that deletes saved
 * entries, and the draw order taken from a sorting layer. The frame rate tests follow one value
 * along its path, from the dispatcher's frame time through smoothing to the text and the rectangle
 * that the Gui records. The other tests prepare settings or layers, let the component act, and
 * compare everything that is left, including what must not have changed. Tests that alter the
 * screen size, settings or sorting layers put them back at the end.
 */
#include "game/core/PlayerPrefKeys.h"
#include "game/presentation/FpsDisplay.h"
#include "game/presentation/PlayerPrefsTest.h"
#include "game/presentation/RendenerLayer.h"
#include "platform/input/Input.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using game::FpsDisplay;
using testing_support::GameScene;

TEST(FpsDisplay, LabelTextShowsMillisecondsWithOneDecimalAndAWholeRate) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Both numbers are rounded on their own: 1/60.5 seconds is 16.53 ms and shows 16.5, while its
    // rate of 60.5 shows 61. For 0.01625 the halfway 16.25 ms shows 16.3 and the rate of 61.5
    // shows 62. A time of zero prints Infinity instead of failing.
    for (const Case& c :
         {Case{0.002f, "FPS : 2.0 ms (500 fps)"}, Case{1.f / 60.f, "FPS : 16.7 ms (60 fps)"},
          Case{0.02f, "FPS : 20.0 ms (50 fps)"}, Case{0.f, "FPS : 0.0 ms (Infinity fps)"},
          Case{1.f / 60.5f, "FPS : 16.5 ms (61 fps)"}, Case{0.25f, "FPS : 250.0 ms (4 fps)"},
          // Exact halfway milliseconds round up, like the rate.
          Case{0.01625f, "FPS : 16.3 ms (62 fps)"}, Case{0.00025f, "FPS : 0.3 ms (4000 fps)"}})
        EXPECT_EQ(FpsDisplay::labelText(c.seconds), c.text) << c.seconds;
}

TEST(FpsDisplay, SmoothsTheDispatcherFrameTimeATenthPerFrame) {
    GameScene t;
    auto& fps = t.scene.createObject("Fps").addComponent<FpsDisplay>();
    t.frames(1, 0.02f);
    // Smoothing starts from zero and adds a tenth of the difference: 0 + (0.02 - 0) * 0.1 = 0.002.
    EXPECT_FLOAT_EQ(fps.smoothedFrameTime(), 0.002f);
    t.frames(9, 0.02f);
    // After n equal frames the value is 0.02 * (1 - 0.9^n). For the ten frames so far that is 0.02
    // * 0.651, or about 0.013.
    EXPECT_NEAR(fps.smoothedFrameTime(), 0.02f * (1.f - std::pow(0.9f, 10.f)), 1e-6f);
    // After 300 more frames the remaining gap is far too small to show in the label.
    t.frames(300, 0.02f);
    EXPECT_EQ(FpsDisplay::labelText(fps.smoothedFrameTime()), "FPS : 20.0 ms (50 fps)");

    // Destroyed, it leaves the dispatcher: further frames call nothing of it.
    t.scene.destroy(fps.object());
    t.frames(3, 0.02f);
    // The display was the only subscriber in this scene, so an empty list proves that it removed
    // itself.
    EXPECT_EQ(t.dispatcher.globalUpdateDg.size(), 0u);
}

TEST(FpsDisplay, DrawsABlackUpperLeftLabelUnderTheTopPanelsSizedByTheScreenHeight) {
    GameScene t;
    t.scene.createObject("Fps").addComponent<FpsDisplay>();
    // This one frame sets the smoothed time to 0.002, which is why each case below expects 2.0 ms
    // and 500 fps; drawFrame does not advance it.
    t.frames(1, 0.02f);
    auto& gui = t.scene.service<platform::Gui>();
    struct Case {
        int width, height, size;
        float notch, top;  // the safe area's top inset; the label's top edge
    };
    // The font size is the height divided by 25 and the top is 15 percent of the height, both cut
    // to whole numbers, with the notch added to the top. For height 2532 that gives 101.28 to 101
    // and 379.8 to 379, plus 141. At height 24 the size falls to 0 and the label is still drawn.
    // The width affects only the rectangle.
    for (const Case& c :
         {Case{1080, 1920, 76, 0.f, 288.f}, Case{1920, 1080, 43, 0.f, 162.f}, Case{800, 1000, 40, 0.f, 150.f},
          Case{10, 24, 0, 0.f, 3.f}, Case{1170, 2532, 101, 141.f, 141.f + 379.f}}) {
        ASSERT_TRUE(platform::Screen::setSize(t.scene, c.width, c.height));
        ASSERT_TRUE(platform::Screen::setSafeArea(t.scene, {0.f, c.notch, 0.f, 0.f}));
        gui.drawFrame();
        ASSERT_EQ(gui.labels().size(), 1u);
        const platform::GuiLabel& label = gui.labels()[0];
        EXPECT_EQ(label.rect,
                  (platform::GuiRect{0.f, c.top, static_cast<float>(c.width), static_cast<float>(c.size)}));
        EXPECT_EQ(label.style.fontSize, c.size);
        EXPECT_EQ(label.style.alignment, platform::TextAnchor::UpperLeft);
        EXPECT_EQ(label.style.textColor, (platform::Color{0.f, 0.f, 0.f, 1.f}));
        EXPECT_EQ(label.text, "FPS : 2.0 ms (500 fps)");
    }
    platform::Screen::setSize(t.scene, platform::Screen::kDefaultWidth, platform::Screen::kDefaultHeight);
}

TEST(PlayerPrefsTest, KeyMDeletesTheFirstThreeChainEntriesOnly) {
    GameScene t;
    t.scene.createObject("PrefsTest").addComponent<game::PlayerPrefsTest>();
    // Four chain entries hold 10 to 13, one more than the key deletes, and NUMLIFE stands beside
    // them as an unrelated setting.
    for (int i = 0; i < 4; ++i) platform::settings(t.scene).setInt("ARRAYTEST" + std::to_string(i), 10 + i);
    platform::settings(t.scene).setInt("NUMLIFE", 3);
    auto& input = t.scene.service<platform::Input>().scripted();
    // The keys n and space are pressed on two successive frames and must leave all five entries in
    // place.
    input.key(0, "n");
    input.key(1, "space");
    t.frames(2);
    EXPECT_EQ(platform::settings(t.scene).entries().size(), 5u);
    input.key(0, "m");
    t.frames(1);
    EXPECT_EQ(platform::settings(t.scene).entries(),
              (std::vector<std::pair<std::string, int32_t>>{{"ARRAYTEST3", 13}, {"NUMLIFE", 3}}));
    input.key(0, "m");  // nothing left to delete
    t.frames(1);
    EXPECT_EQ(platform::settings(t.scene).entries().size(), 2u);
    // Assigning a fresh store clears the entries this test left behind.
    platform::settings(t.scene) = platform::SettingsStore();
}

TEST(RendenerLayer, TakesTheIdentifierOfTheLayerAtItsPositionAsTheDrawOrder) {
    platform::Scene scene;
    // The identifiers differ from the positions on purpose: position 1 holds 7 and position 2
    // holds 3, so using LayerId itself as the draw order would fail.
    ASSERT_TRUE(platform::setSortingLayers(scene, {{"Default", 0}, {"Back", 7}, {"Front", 3}}));
    platform::LogCapture logs;
    struct Case {
        int32_t layerId;
        int32_t order;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 7}, Case{2, 3}, Case{3, -5}, Case{-1, -5}}) {
        platform::Object& tmpl = scene.createTemplate("Sprite");
        auto& renderer = tmpl.addComponent<platform::Renderer>();
        renderer.sortingLayerName = "Back";
        // No layer has the identifier -5, so finding it afterwards shows that the order was left
        // alone.
        renderer.sortingOrder = -5;
        tmpl.addComponent<game::RendenerLayer>().LayerId = c.layerId;
        // The component is set up on the template and the result is read from the copy, right
        // after instantiation and without running a frame.
        platform::Object& copy = scene.instantiate(tmpl, nullptr);
        EXPECT_EQ(copy.getComponent<platform::Renderer>()->sortingOrder, c.order) << c.layerId;
        EXPECT_EQ(copy.getComponent<platform::Renderer>()->sortingLayerName, "Back");
    }
    // The whole log is compared, so the three valid positions must have logged nothing.
    EXPECT_EQ(
        logs.lines(),
        (std::vector<std::string>{
            "RendenerLayer on Sprite: LayerId 3 is outside the 3 sorting layers; draw order unchanged",
            "RendenerLayer on Sprite: LayerId -1 is outside the 3 sorting layers; draw order unchanged"}));
    // Cleared so the next comparison sees only the line from the object without a Renderer.
    logs.clear();
    scene.createObject("Bare").addComponent<game::RendenerLayer>();
    EXPECT_EQ(logs.lines(), std::vector<std::string>{
                                "RendenerLayer on Bare: the object has no Renderer; draw order unchanged"});
    platform::setSortingLayers(scene, {{"Default", 0}});
}

}  // namespace
