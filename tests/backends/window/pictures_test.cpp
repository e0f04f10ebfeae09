// The program-made pictures at the size they are drawn: a picture painted at a fraction of its
// natural size is that picture, smaller (shapes and lettering in the same places), and the scale
// painted at is rounded up so that a growing picture is not painted again every frame.
#include "backends/gl/UiFont.h"
#include "backends/gl/UiPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const gl::UiFont& shippedFont() {
    static gl::UiFont font;
    static const std::string problems = font.load(gl::UiFont::defaultFiles());
    EXPECT_EQ(problems, "");
    return font;
}

// Mean of |a - b| over the alpha of `small` against `big` shrunk by box filtering, in 0..1.
double alphaDifference(const gl::Picture& big, const gl::Picture& small) {
    const double fx = static_cast<double>(big.width) / small.width,
                 fy = static_cast<double>(big.height) / small.height;
    double sum = 0;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            double acc = 0;
            int n = 0;
            for (int by = static_cast<int>(y * fy); by < std::min(big.height, static_cast<int>((y + 1) * fy));
                 ++by)
                for (int bx = static_cast<int>(x * fx);
                     bx < std::min(big.width, static_cast<int>((x + 1) * fx)); ++bx)
                    acc += big.rgba[(static_cast<size_t>(by) * big.width + bx) * 4 + 3], ++n;
            double a = n ? acc / n : 0;
            sum += std::abs(a - small.rgba[(static_cast<size_t>(y) * small.width + x) * 4 + 3]) / 255.0;
        }
    return sum / (static_cast<double>(small.width) * small.height);
}

TEST(UiPictures, APicturePaintedSmallerIsTheSamePictureAtItsSize) {
    for (const std::string& name : gl::pictureNames()) {
        gl::PictureSize size;
        ASSERT_TRUE(gl::pictureSize(name, size)) << name;
        gl::Picture full, half;
        ASSERT_TRUE(gl::paintPicture(name, shippedFont(), full, 1.f)) << name;
        ASSERT_TRUE(gl::paintPicture(name, shippedFont(), half, 0.5f)) << name;
        EXPECT_EQ(full.width, size.width) << name;
        EXPECT_EQ(full.height, size.height) << name;
        EXPECT_EQ(half.width, (size.width + 1) / 2) << name;
        EXPECT_EQ(half.height, (size.height + 1) / 2) << name;
        EXPECT_FLOAT_EQ(half.border, size.border * 0.5f) << name;  // slices stay on the same shapes
        EXPECT_FLOAT_EQ(half.borderUnits, full.borderUnits) << name;
        EXPECT_LT(alphaDifference(full, half), 0.03) << name << ": shapes or lettering moved";
    }
    gl::Picture none;
    EXPECT_FALSE(gl::paintPicture("no_such_picture", shippedFont(), none, 1.f));
    EXPECT_EQ(none.width, 0);
}

TEST(UiPictures, TheScalePaintedAtIsRoundedUpWithinItsBounds) {
    struct Case {
        float needed, maxScale;
        float low, high;  // the result lies in [low, high]
    };
    for (const Case& c :
         {Case{0.375f, 2.f, 0.375f, 0.375f * 1.19f}, Case{1.f, 2.f, 1.f, 1.f}, Case{0.999f, 2.f, 0.999f, 1.f},
          Case{1.5f, 2.f, 1.5f, 1.5f * 1.19f}, Case{0.01f, 2.f, gl::kMinPictureScale, gl::kMinPictureScale},
          Case{5.f, 2.f, 2.f, 2.f}, Case{3.f, 1.f, 1.f, 1.f}}) {
        float k = gl::pictureScale(c.needed, c.maxScale);
        EXPECT_GE(k, c.low) << c.needed;
        EXPECT_LE(k, c.high) << c.needed;
    }
    // Needs a little apart share one scale: a picture growing by a few per cent is painted once.
    EXPECT_EQ(gl::pictureScale(0.43f, 2.f), gl::pictureScale(0.45f, 2.f));
}

// The screens draw the dimming shade from its gradient, not from its picture: the two must be
// the same, texel by texel, and only the shade is one.
TEST(UiPictures, TheShadesGradientIsItsPicture) {
    gl::RadialGradient g{};
    ASSERT_TRUE(gl::radialGradient("shade", g));
    gl::Picture p;
    ASSERT_TRUE(gl::paintPicture("shade", shippedFont(), p, 1.f));
    ASSERT_EQ(p.width, static_cast<int>(g.size));
    int worst = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float d = std::hypot(x + 0.5f - g.size / 2, y + 0.5f - g.size / 2) / g.radius;
            const float t = std::clamp(d, 0.f, 1.f);
            for (int c = 0; c < 4; ++c) {
                const float want = (g.inner[c] + (g.outer[c] - g.inner[c]) * t) * 255.f;
                const int got = p.rgba[(static_cast<size_t>(y) * p.width + x) * 4 + c];
                worst = std::max(worst, static_cast<int>(std::lround(std::abs(got - want))));
            }
        }
    EXPECT_LE(worst, 1);
    for (const std::string& name : gl::pictureNames())
        EXPECT_EQ(gl::radialGradient(name, g), name == "shade") << name;
}

}  // namespace
