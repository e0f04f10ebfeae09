// The window's icon: the player of the shipped scene, painted from its own looks at the sizes a
// desktop asks for.
#include "backends/gl/LooksIcon.h"
#include "frontend/Simulator.h"
#include "platform/core/Scene.h"
#include "platform/render/Palette.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <sstream>

namespace {

struct Icon {
    int size = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * size + x) * 4]; }
};

// Near the palette colour `rgb` in hue, at any of the brightnesses the light gives the faces.
bool shadeOf(const uint8_t* p, uint32_t rgb) {
    if (p[3] < 200) return false;
    const float r = static_cast<float>((rgb >> 16) & 0xff), g = static_cast<float>((rgb >> 8) & 0xff),
                b = static_cast<float>(rgb & 0xff);
    for (float k = 0.5f; k <= 1.05f; k += 0.05f)
        if (std::abs(p[0] - r * k) < 18 && std::abs(p[1] - g * k) < 18 && std::abs(p[2] - b * k) < 18)
            return true;
    return false;
}

TEST(WindowIcon, TheIconIsThePlayerAsTheGameDrawsItCentredOnAClearGround) {
    std::ostringstream sink;
    frontend::SimOptions o;
    o.quiet = true;
    frontend::Simulator sim(o, sink);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    sim.wait(0.5);
    platform::Palette palette;
    ASSERT_TRUE(palette.load(platform::Resources::of(sim.scene()).assets(), "palette.json", &error)) << error;
    const std::vector<platform::Object*> players = sim.scene().findWithTag("Player");
    ASSERT_FALSE(players.empty());
    // The chick itself, not the marker that floats over it on the title.
    const platform::Object* chick = players.front()->findChild("Model");
    ASSERT_NE(chick, nullptr);
    const gl::IconModel model = gl::iconModel(*chick, palette);
    ASSERT_GE(model.boxes.size(), 8u);

    std::filesystem::create_directories(FARMHOP_GL_SHOTS);
    for (int size : {16, 32, 48, 128}) {
        SCOPED_TRACE(size);
        Icon icon{size, gl::paintIcon(model, size)};
        ASSERT_EQ(icon.rgba.size(), static_cast<size_t>(size * size * 4));
        const std::string shot = std::string(FARMHOP_GL_SHOTS) + "/icon-" + std::to_string(size) + ".png";
        stbi_write_png(shot.c_str(), size, size, 4, icon.rgba.data(), size * 4);
        int opaque = 0, yellow = 0, beak = 0, minX = size, maxX = -1, minY = size, maxY = -1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = icon.at(x, y);
                if (p[3] > 0)
                    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                    maxY = std::max(maxY, y);
                opaque += p[3] >= 200;
                yellow += shadeOf(p, 0xffd93b) || shadeOf(p, 0xf5c518);
                beak += shadeOf(p, 0xff8c1a) || shadeOf(p, 0xff4d4d);
            }
        // The chick fills much of the square, in its own yellow, with its beak or comb showing.
        EXPECT_GT(opaque, size * size / 4);
        EXPECT_GT(yellow, opaque / 3);
        if (size >= 32) {
            EXPECT_GT(beak, 0);
        }
        // Centred, clear of the edges: nothing is cut off and the corners stay transparent.
        EXPECT_GT(minX, 0);
        EXPECT_GT(minY, 0);
        EXPECT_LT(maxX, size - 1);
        EXPECT_LT(maxY, size - 1);
        EXPECT_LE(std::abs((minX + maxX) - (size - 1)), 2);
        EXPECT_LE(std::abs((minY + maxY) - (size - 1)), 2);
        EXPECT_EQ(icon.at(0, 0)[3], 0);
        EXPECT_EQ(icon.at(size - 1, size - 1)[3], 0);
    }
    // Nothing to draw: a clear square, not a crash.
    const std::vector<uint8_t> blank = gl::paintIcon(gl::IconModel{}, 16);
    EXPECT_EQ(std::count(blank.begin(), blank.end(), uint8_t{0}), 16 * 16 * 4);
}

}  // namespace
