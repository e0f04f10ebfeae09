// Looks and the camera's lens come from scene data like any component; a malformed box or palette
// is an error that names the place and what was wrong.
#include "platform/render/Looks.h"
#include "platform/Kinds.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Palette.h"
#include "platform/scene/SceneLoader.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Wraps the given objects, a comma-separated list without its brackets, in a whole scene file. The
// kinds are registered on each call so that a test can run alone; since several loads share one
// process, registering them again has to do no harm. The scene belongs to the caller, who can
// still look into it after a failed load.
SceneLoadResult load(Scene& scene, const std::string& objects) {
    registerPlatformKinds();
    return loadSceneText(scene, R"({"objects": [)" + objects + "]}", "looks.json");
}

TEST(Looks, BoxesShadowAndShimmerFromSceneData) {
    Scene scene;
    auto r = load(scene, R"({"name": "Pond", "components": [{"kind": "Looks", "fields": {
        "shimmer": true, "shadow": [0.4, 0.6], "bob": 0.1, "stride": 0.7, "boxes": [
          {"center": [0, -0.3, 0], "size": [1, 0.5, 3], "color": "water"},
          {"center": [0.2, 0.1, 0], "color": "#FF8000", "rotation": [0, 45, 0]}]}}]},
      {"name": "Eye", "components": [{"kind": "Camera", "fields": {
        "fieldOfView": 45, "minHorizontalFieldOfView": 30, "nearClip": 0.5, "farClip": 90,
        "fogStart": 10, "fogEnd": 40}}]})");
    ASSERT_TRUE(r.ok()) << r.message();
    auto* looks = scene.find("Pond")->getComponent<Looks>();
    ASSERT_NE(looks, nullptr);
    EXPECT_TRUE(looks->shimmer);
    EXPECT_EQ(looks->shadow, (Vec2{0.4f, 0.6f}));
    EXPECT_EQ(looks->bob, 0.1f);
    EXPECT_EQ(looks->stride, 0.7f);
    ASSERT_EQ(looks->boxes.size(), 2u);
    EXPECT_EQ(looks->boxes[0], (LookBox{{0, -0.3f, 0}, {1, 0.5f, 3}, {0, 0, 0}, "water"}));
    // What a box leaves out takes its default: this one gives no size and gets {1, 1, 1}, while
    // the first gave no rotation and got {0, 0, 0}. The colour stays the text that was written, a
    // name or a code.
    EXPECT_EQ(looks->boxes[1], (LookBox{{0.2f, 0.1f, 0}, {1, 1, 1}, {0, 45, 0}, "#FF8000"}));

    auto* lens = scene.find("Eye")->getComponent<Camera>();
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->fieldOfView, 45.f);
    EXPECT_EQ(lens->minHorizontalFieldOfView, 30.f);
    EXPECT_EQ(lens->farClip, 90.f);
    EXPECT_EQ(lens->fogEnd, 40.f);

    // A copy carries the boxes.
    Object& copy = scene.instantiate(*scene.find("Pond"), nullptr);
    EXPECT_EQ(copy.getComponent<Looks>()->boxes, looks->boxes);
}

TEST(Looks, AMalformedBoxIsRejectedWithItsPlace) {
    // One faulty entry for the "boxes" list and a part of the message it must cause. The entry is
    // the list's only one, so the place reads boxes/0, with the key added when the fault lies in
    // one value, as in boxes/0/center.
    struct Case {
        const char* box;
        const char* message;
    };
    const Case cases[] = {
        {R"({"center": [0, 0, 0]})", "/fields/boxes/0: a box needs its \"color\""},
        {R"({"size": [1, 1, 1], "color": "red"})", "/fields/boxes/0: a box needs its \"center\""},
        {R"({"center": [0, 0], "color": "red"})", "/fields/boxes/0/center: expected an array of 3 numbers"},
        {R"({"center": [0, 0, 0], "color": 7})",
         "/fields/boxes/0/color: expected a colour name or \"#rrggbb\""},
        {R"({"center": [0, 0, 0], "color": "red", "colour": "blue"})",
         "/fields/boxes/0/colour: unknown key 'colour'"},
        {R"([0, 0, 0])", "/fields/boxes/0: expected a box"},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so that finding no "Thing" speaks for this load alone.
        Scene scene;
        auto r =
            load(scene,
                 std::string(R"({"name": "Thing", "components": [{"kind": "Looks", "fields": {"boxes": [)") +
                     c.box + "]}}]}");
        EXPECT_FALSE(r.ok()) << c.box;
        EXPECT_NE(r.message().find(c.message), std::string::npos) << c.box << "\n" << r.message();
        EXPECT_EQ(scene.find("Thing"), nullptr) << "a rejected file leaves nothing behind";
    }
}

TEST(Palette, NamesAndCodes) {
    Palette p;
    std::string error;
    ASSERT_TRUE(p.parse(R"({"colors": {"grass": "#80FF00", "sky": "#0a0b0c"}})", "palette.json", &error))
        << error;
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(p.find("grass"), std::optional<Rgba8>(0xff00ff80u));  // red in the low byte
    // Below a top byte of ff the bytes run blue, green, red: "#0a0b0c" gives 0c, 0b, 0a and so
    // 0xff0c0b0a.
    EXPECT_EQ(p.find("sky"), std::optional<Rgba8>(0xff0c0b0au));
    // A code needs no entry in the palette; its value comes from its own digits.
    EXPECT_EQ(p.find("#000001"), std::optional<Rgba8>(0xff010000u));
    EXPECT_EQ(p.find("mud"), std::nullopt);
    // Five digits, seven digits, a letter beyond f, no leading #, and nothing at all.
    for (const char* bad : {"#12345", "#1234567", "#12345g", "123456", ""})
        EXPECT_EQ(p.find(bad), std::nullopt) << bad;
}

TEST(Palette, ABadFileSaysWhereAndKeepsWhatItHad) {
    Palette p;
    std::string error;
    ASSERT_TRUE(p.parse(R"({"colors": {"grass": "#80ff00"}})", "palette.json", &error));
    const std::pair<const char*, const char*> cases[] = {
        {R"({"colors": {"sky": "blue"}})", "palette.json:/colors/sky: expected a colour \"#rrggbb\""},
        {R"({"colours": {}})", "palette.json: expected {\"colors\""},
        {R"({"colors": )", "palette.json: not valid JSON"},
    };
    // One palette goes through all the cases, so "grass" must outlive each failure in turn,
    // whether the text breaks off, lacks "colors" or holds a name where a code is due.
    for (const auto& [text, message] : cases) {
        EXPECT_FALSE(p.parse(text, "palette.json", &error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_TRUE(p.find("grass")) << "a failed load keeps the palette it had";
    }
    EXPECT_FALSE(p.load("/no/such/palette.json", &error));
    EXPECT_EQ(error, "/no/such/palette.json: cannot open the palette file");
}

}  // namespace
