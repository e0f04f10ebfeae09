// Text on the CPU side of the UI renderer: faces chained per character, a missing or broken font
// file reported by name with the other faces standing in, and lines laid out in their rectangle.
#include "backends/gl/UiFont.h"
#include "backends/gl/UiRenderer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using platform::Rect;
using platform::TextAnchor;

const gl::UiFont& shippedFont() {
    static gl::UiFont font;
    static const std::string problems = font.load(gl::UiFont::defaultFiles());
    EXPECT_EQ(problems, "");
    return font;
}

TEST(UiText, LatinAndJapaneseComeFromTheirOwnFaces) {
    const gl::UiFont& f = shippedFont();
    ASSERT_GE(f.faceCount(), 2u);
    EXPECT_EQ(f.find(U'A').face, 0);
    gl::UiFont::Glyph kana = f.find(U'ジ');
    EXPECT_NE(kana.index, 0);
    EXPECT_NE(kana.face, 0);  // the Latin face has no kana; the Japanese one answers
    EXPECT_FALSE(f.hasGlyph(0, U'ジ'));
}

TEST(UiText, AMissingFontFileIsNamedAndTheNextFaceStandsIn) {
    gl::UiFont f;
    std::string problems = f.load({"/nonexistent/Missing.ttf", gl::UiFont::defaultFiles()[1]});
    EXPECT_NE(problems.find("/nonexistent/Missing.ttf cannot be read"), std::string::npos) << problems;
    ASSERT_EQ(f.faceCount(), 1u);
    EXPECT_NE(f.find(U'A').index, 0);  // the Japanese face has Latin letters too

    gl::UiFont none;
    EXPECT_NE(none.load({"/nonexistent/Missing.ttf"}), "");
    EXPECT_TRUE(none.empty());
    std::vector<gl::PlacedGlyph> out;
    gl::layoutText(none, U"hello", 20.f, {0, 0, 100, 100}, TextAnchor::MiddleCenter, out);
    EXPECT_TRUE(out.empty());  // nothing drawn, nothing crashes
}

TEST(UiText, AFontFileCutShortIsRefusedByNameAndTheNextFaceStandsIn) {
    // The Latin face's first few kilobytes: a table directory that points past the end.
    const std::string latin = std::string(FARMHOP_ASSET_DIR) + "/" + gl::UiFont::defaultFiles()[0];
    std::ifstream in(latin, std::ios::binary);
    ASSERT_TRUE(in) << latin;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    const std::string cut = ::testing::TempDir() + "/cut-short.ttf";
    std::ofstream(cut, std::ios::binary) << head;
    gl::UiFont f;
    std::string problems = f.load({cut, gl::UiFont::defaultFiles()[2]});
    EXPECT_NE(problems.find(cut + " is not a TrueType font"), std::string::npos) << problems;
    ASSERT_EQ(f.faceCount(), 1u);
    EXPECT_NE(f.find(U'A').index, 0);
}

TEST(UiText, MalformedUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(gl::decodeUtf8("a\xC3\xA9z"), U"a\u00E9z");
    EXPECT_EQ(gl::decodeUtf8("\xE3\x82"), U"\uFFFD\uFFFD");  // cut short
    EXPECT_EQ(gl::decodeUtf8("\xFF"
                             "b"),
              U"\uFFFDb");
}

// The distinct baselines of a layout, top line first.
std::vector<float> baselines(const std::vector<gl::PlacedGlyph>& out) {
    std::vector<float> b;
    for (const auto& g : out)
        if (b.empty() || b.back() != g.baseline) b.push_back(g.baseline);
    return b;
}

TEST(UiText, LinesBreakAtSpacesOrBetweenJapaneseCharactersAndAlignInTheirRectangle) {
    const gl::UiFont& f = shippedFont();
    std::vector<gl::PlacedGlyph> out;
    const Rect wide{0, 0, 1000, 200}, narrow{0, 0, 160, 200};
    gl::layoutText(f, U"Tap to hop", 40.f, wide, TextAnchor::MiddleCenter, out);
    EXPECT_EQ(baselines(out).size(), 1u);
    gl::layoutText(f, U"Tap to hop", 40.f, narrow, TextAnchor::UpperLeft, out);
    ASSERT_EQ(baselines(out).size(), 2u);  // "Tap to" / "hop"
    for (const auto& g : out)
        if (g.baseline == baselines(out)[1]) {
            EXPECT_FLOAT_EQ(g.x, 0.f);  // the second line starts at the left edge
            break;
        }
    EXPECT_GT(baselines(out)[0], baselines(out)[1]);
    gl::layoutText(f, U"タップでジャンプ", 40.f, narrow, TextAnchor::UpperLeft, out);
    EXPECT_GE(baselines(out).size(), 2u);  // no spaces, still broken
    gl::layoutText(f, U"a\nb", 40.f, wide, TextAnchor::UpperLeft, out);
    EXPECT_EQ(baselines(out).size(), 2u);

    // Centred text sits in the middle; right-aligned text ends at the right edge.
    gl::layoutText(f, U"hop", 40.f, wide, TextAnchor::MiddleCenter, out);
    ASSERT_EQ(out.size(), 3u);
    float left = out.front().x,
          right = out.back().x + f.advance(out.back().glyph) * 40.f / gl::UiFont::kBaseSize;
    EXPECT_NEAR((left + right) * 0.5f, 500.f, 1.f);
    EXPECT_GT(out.front().baseline, 50.f);
    EXPECT_LT(out.front().baseline, 150.f);
    gl::layoutText(f, U"hop", 40.f, wide, TextAnchor::LowerRight, out);
    right = out.back().x + f.advance(out.back().glyph) * 40.f / gl::UiFont::kBaseSize;
    EXPECT_NEAR(right, 1000.f, 1.f);
    EXPECT_LT(out.front().baseline, 50.f);
}

}  // namespace
