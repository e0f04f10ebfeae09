/*
 * Drives language, dialogs and the bonus banner through the full presentation scene, mostly by
 * sending the messages a host would send. A country message picks a language, which rewrites
 * labels and pictures, selects the coin template and sets the text for the next banner. The
 * double-reward messages create and destroy that banner. Dialogs are opened and closed directly on
 * their manager, which holds one at a time.
 */
#include "PresentationScene.h"

#include <gtest/gtest.h>

using namespace testing_support;
using platform::LogCapture;

namespace {

constexpr float kDt = 1.f / 60.f;

// The fixture is built anew for each test, so no language choice carries over from one to the
// next.
struct LocalizationTest : ::testing::Test {
    PresentationScene s;

    std::vector<std::string> labels() const { return {s.label(0), s.label(1), s.label(2)}; }
    std::vector<std::string> pictures() const {
        return {s.picture(0), s.picture(1), s.picture(2), s.picture(3), s.picture(4)};
    }
};

// Without a country both tables are empty, and the placeholders set by the scene have to survive
// the first frame.
TEST_F(LocalizationTest, UntilTheCountryArrivesTheSceneContentStays) {
    EXPECT_TRUE(s.localization.localizedString().empty());
    EXPECT_TRUE(s.localization.localizedSprite().empty());
    EXPECT_EQ(labels(), (std::vector<std::string>{"scene text 0", "scene text 1", "scene text 2"}));
    EXPECT_EQ(s.picture(0), "scene image 0");
    s.game.GiveCoin(1);
    EXPECT_EQ(s.scene.countWithTag("en"), 1u);  // the scene's own template choice
}

// Two labels share string 0 and the third uses string 3. Of the five images, the second and third
// share one picture, as do the fourth and fifth. The banner text is read from its manager, since
// no banner is on screen here.
TEST_F(LocalizationTest, JapanSwitchesTextsPicturesTheCoinTemplateAndTheNextBanner) {
    s.send("setCountry", "JP");
    EXPECT_EQ(s.localization.getLanguage(), game::Values::LANGUAGE_JP);
    EXPECT_EQ(labels(), (std::vector<std::string>{"ホップ!", "ホップ!", "タップでホップ"}));
    EXPECT_EQ(pictures(),
              (std::vector<std::string>{"title_jp", "button_jp", "button_jp", "coin_jp", "coin_jp"}));
    EXPECT_EQ(s.banner.strBonusNotification, "コイン2倍!");
    s.game.GiveCoin(1);
    EXPECT_EQ(s.scene.countWithTag("jp"), 1u);

    // A later country has to undo the earlier one completely. The Japanese fly-in may still be in
    // the air, but it carries the other tag and does not disturb the count.
    s.send("setCountry", "US");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Hop!", "Hop!", "Tap to hop"}));
    EXPECT_EQ(pictures(),
              (std::vector<std::string>{"title_en", "button_en", "button_en", "coin_en", "coin_en"}));
    s.game.GiveCoin(1);
    EXPECT_EQ(s.scene.countWithTag("en"), 1u);
}

// The country is compared exactly: lower case, a leading space and an empty string fall back to
// English, as does a language number the game does not know.
TEST(LocalizationChoiceTest, OnlyJapanSelectsJapanese) {
    struct Case {
        const char* country;  // nullptr: setLanguage(7) instead of a host message
        const char* label;
    };
    for (const Case c : {Case{"JP", "ホップ!"}, Case{"US", "Hop!"}, Case{"jp", "Hop!"}, Case{" JP", "Hop!"},
                         Case{"", "Hop!"}, Case{nullptr, "Hop!"}}) {
        PresentationScene t;
        // Without this step "Hop!" could come from a default; after it, the English label proves
        // that the switch took place.
        t.send("setCountry", "JP");  // start from the other language
        if (c.country)
            t.send("setCountry", c.country);
        else
            t.localization.setLanguage(7);
        EXPECT_EQ(t.label(0), c.label) << (c.country ? c.country : "setLanguage(7)");
    }
}

// A gap in a table costs its own slot and no more: picture 1 is missing, so images[1] keeps the
// scene's image, while string 1 still reaches the banner.
TEST_F(LocalizationTest, ShortTablesAreReportedAndTheRestIsStillApplied) {
    s.strings.EN_STRINGS = {"Hop!", "Double coins!"};  // no start label, no string 3
    s.sprites.EN_SPRITES = {{"title_en"}};
    // The third label is gone as well, yet the message about texts[2] is still expected, so a
    // missing string is reported whether or not its label exists.
    s.localization.texts.pop_back();
    LogCapture logs;
    s.send("setCountry", "US");
    EXPECT_EQ(s.label(0), "Hop!");
    EXPECT_EQ(s.label(1), "Hop!");
    EXPECT_EQ(s.picture(0), "title_en");
    EXPECT_EQ(s.picture(1), "scene image 1");
    EXPECT_EQ(s.banner.strBonusNotification, "Double coins!");
    EXPECT_TRUE(logs.contains("no picture 1 for images[1]"));
    EXPECT_TRUE(logs.contains("no string 3 for texts[2]"));
}

struct DialogManagerTest : ::testing::Test {
    PresentationScene s;
    // Reads the child object itself rather than the manager's currentDialog, so the two can be
    // checked against each other.
    bool open(int i) const { return s.dialogRoot.child(static_cast<size_t>(i))->activeSelf(); }
};

TEST_F(DialogManagerTest, OneDialogAtATimeAndOnlyCloseEndsIt) {
    s.dialogs.openDialog(0);
    s.dialogs.openDialog(1);  // dropped
    EXPECT_EQ(s.dialogs.currentDialog, 0);
    EXPECT_TRUE(open(0));
    EXPECT_FALSE(open(1));
    s.dialogs.closeDialog();
    EXPECT_EQ(s.dialogs.currentDialog, -1);
    EXPECT_FALSE(open(0));
    // Closing with nothing open must leave the manager able to open the next dialog.
    s.dialogs.closeDialog();  // nothing open: nothing happens
    s.dialogs.openDialog(1);
    EXPECT_EQ(s.dialogs.currentDialog, 1);
    EXPECT_TRUE(open(1));
}

// Valid indexes are 0 and 1. A refused one leaves currentDialog at -1; were it stored, the manager
// would count a dialog as open and drop the next request.
TEST_F(DialogManagerTest, AnIndexWithoutADialogIsRefusedAndDoesNotBlockLaterOnes) {
    LogCapture logs;
    s.dialogs.openDialog(2);
    s.dialogs.openDialog(-1);
    EXPECT_EQ(s.dialogs.currentDialog, -1);
    EXPECT_TRUE(logs.contains("no dialog 2"));
    s.dialogs.openDialog(0);
    EXPECT_TRUE(open(0));
}

struct MarqueeBannerTest : ::testing::Test {
    PresentationScene s;
};

TEST_F(MarqueeBannerTest, TheBannerLivesExactlyAsLongAsTheDoubleRewardPeriod) {
    s.send("setCountry", "US");
    s.frames(10);
    EXPECT_EQ(s.bannerOnScreen(), nullptr);
    s.send("setDoubleReward");
    platform::Object* first = s.bannerOnScreen();
    ASSERT_NE(first, nullptr);
    // A weak handle that turns empty when the object is destroyed. The raw pointer cannot show
    // that and must not be followed after the period ends.
    platform::Ref<platform::Object> firstRef(first);
    EXPECT_EQ(first->parent(), &s.banner.object());
    EXPECT_EQ(first->getComponent<platform::Text>()->text, "Double coins!");
    s.frames(30);
    EXPECT_EQ(s.bannerOnScreen(), first);
    // The banner starts at x = 0 and travels left, so any progress shows as a negative position.
    EXPECT_LT(first->transform().localPosition().x, 0.f);

    s.send("clearDoubleReward");
    EXPECT_EQ(s.bannerOnScreen(), nullptr);
    EXPECT_FALSE(firstRef);
    EXPECT_FALSE(s.banner.isMarqueePlayed);

    s.send("setDoubleReward");  // a new one, at the template's place
    ASSERT_NE(s.bannerOnScreen(), nullptr);
    EXPECT_EQ(s.bannerOnScreen()->transform().localPosition(), platform::Vec3(0.f));
}

// The text is copied once, when the banner is made. A country that arrives during the period
// changes the manager's string but not the banner on screen; the next period picks it up.
TEST_F(MarqueeBannerTest, ABannerKeepsTheTextItWasMadeWith) {
    s.send("setDoubleReward");  // before any language setup
    ASSERT_NE(s.bannerOnScreen(), nullptr);
    EXPECT_EQ(s.bannerOnScreen()->getComponent<platform::Text>()->text, "");
    s.send("setCountry", "JP");
    EXPECT_EQ(s.bannerOnScreen()->getComponent<platform::Text>()->text, "");
    s.send("clearDoubleReward");
    s.send("setDoubleReward");
    EXPECT_EQ(s.bannerOnScreen()->getComponent<platform::Text>()->text, "コイン2倍!");
}

// The banner runs left from 1080 to -1080 at 200 units a second. Starting at 0 it has 1080 units
// to go, 5.4 s; a full pass is 2160 units, 10.8 s.
TEST_F(MarqueeBannerTest, FromTheMiddleItWrapsAfterHalfAPassThenEveryFullPass) {
    s.send("setDoubleReward");
    platform::Transform& t = s.bannerOnScreen()->transform();
    std::vector<double> wraps;
    float lastX = t.localPosition().x;
    double start = s.scene.time();  // made in this frame, it moves from the next one
    // Thirty seconds of frames. Wraps fall near 5.4, 16.2 and 27.0 s, and a fourth would come at
    // 37.8 s, so exactly three are expected.
    for (int i = 0; i < 60 * 30; ++i) {
        s.frames(1);
        float x = t.localPosition().x;
        // Between wraps x keeps falling, so a rise can only be the jump back to the right edge.
        if (x > lastX) {
            wraps.push_back(s.scene.time() - start);
            EXPECT_EQ(t.localPosition(), platform::Vec3(1080.f, 0.f, 0.f));
        }
        lastX = x;
    }
    ASSERT_EQ(wraps.size(), 3u);
    // The tolerance of two and a half frames allows for the wrap being noticed on whole frames.
    EXPECT_NEAR(wraps[0], 5.4, 2.5 * kDt);
    EXPECT_NEAR(wraps[1] - wraps[0], 10.8, 2.5 * kDt);
    EXPECT_NEAR(wraps[2] - wraps[1], 10.8, 2.5 * kDt);
}

}  // namespace
