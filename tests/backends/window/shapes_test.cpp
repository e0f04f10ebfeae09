// The title in windows of every shape, on a virtual screen large enough for all of them: the
// layout the game reports (its `layout` line) and the pixels it draws. The check-life view's
// shade and the title's tap area reach every edge, the lives and coins sit in the window's top
// corners, and the shade shows no edge where the layout's reference box ends.
#include "Capture.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const {  // y from the top, like the PNG
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
    // The mean of r + g + b over the box [x0, x1) x [y0, y1).
    double brightness(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += at(x, y)[0] + at(x, y)[1] + at(x, y)[2];
        return sum / ((x1 - x0) * (y1 - y0));
    }
};

struct Box {
    double x, y, width, height;  // pixels from the bottom-left
};

struct Launch {
    int status = -1;
    std::string output;
    nlohmann::json layout;
    Shot shot;
    Box at(const std::string& path) const {
        for (const auto& e : layout["elements"])
            if (e["path"] == path) return {e["x"], e["y"], e["width"], e["height"]};
        ADD_FAILURE() << path << " is not on the screen";
        return {0, 0, 0, 0};
    }
};

Launch launch(int width, int height) {
    // Under the sanitizers the game runs without leak checking, as in the other window tests:
    // Mesa's driver leaves allocations behind at exit that no suppression can name.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    fs::create_directories(FARMHOP_WINDOW_SHOTS);
    const std::string name =
        std::string(FARMHOP_WINDOW_SHOTS) + "/shape-" + std::to_string(width) + "x" + std::to_string(height);
    std::ofstream(name + ".sim") << "wait 1.2\nlayout\n";
    fs::remove(name + ".png");
    fs::remove(name + ".json");
    Launch l;
    l.output = windowtest::capture(
        std::string(FARMHOP_BINARY) + " play --quiet --seed 1 --country US --clock " +
            "2026-01-31T12:00:00 --settings '" + name + ".json' --size " + std::to_string(width) + "x" +
            std::to_string(height) + " --script '" + name + ".sim' --screenshot '" + name + ".png' 2>&1",
        &l.status);
    std::istringstream in(l.output);
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.is_object() && j.contains("layout")) l.layout = j["layout"];
    }
    int n = 0;
    if (unsigned char* p = stbi_load((name + ".png").c_str(), &l.shot.width, &l.shot.height, &n, 4)) {
        l.shot.rgba.assign(p, p + static_cast<size_t>(l.shot.width) * static_cast<size_t>(l.shot.height) * 4);
        stbi_image_free(p);
    }
    return l;
}

TEST(WindowShapes, EveryShapeIsCoveredToItsEdgesWithTheLivesAndCoinsInItsTopCorners) {
    for (auto [w, h] : {std::pair{390, 844}, {540, 960}, {1280, 720}, {2560, 1080}}) {
        const std::string shape = std::to_string(w) + "x" + std::to_string(h);
        Launch l = launch(w, h);
        ASSERT_EQ(l.status, 0) << shape << ": " << l.output;
        ASSERT_TRUE(l.layout.is_object()) << shape << ": no layout line in " << l.output;
        ASSERT_EQ(l.layout["screen"]["width"], w) << shape << ": the window is not the size asked for";
        ASSERT_EQ(l.layout["screen"]["height"], h) << shape;
        ASSERT_EQ(l.shot.width, w) << shape;
        ASSERT_EQ(l.shot.height, h) << shape;
        const double unit = std::min(w / 1080.0, h / 1920.0);
        for (const char* layer : {"Canvas/GameCanvas/CheckLifeView", "Canvas/GameCanvas/Title/TitleButton"}) {
            const Box b = l.at(layer);
            EXPECT_TRUE(std::abs(b.x) < 0.5 && std::abs(b.y) < 0.5 && std::abs(b.width - w) < 0.5 &&
                        std::abs(b.height - h) < 0.5)
                << shape << ": " << layer << " " << b.x << "," << b.y << " " << b.width << "x" << b.height;
        }
        const Box coins = l.at("Canvas/GameCanvas/CoinPanel");
        EXPECT_GT(coins.x + coins.width, w - 40 * unit) << shape;
        EXPECT_GT(coins.y + coins.height, h - 40 * unit) << shape;
        const Box lives = l.at("Canvas/GameCanvas/LivesPanel");
        EXPECT_LT(lives.x, 40 * unit) << shape;
        // The coin (72 layout units across) is drawn where the layout puts the panel, in its left part.
        int gold = 0;
        const int x0 = static_cast<int>(coins.x), x1 = static_cast<int>(coins.x + coins.width * 0.45);
        const int y0 = h - static_cast<int>(coins.y + coins.height), y1 = h - static_cast<int>(coins.y);
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                const uint8_t* c = l.shot.at(x, y);
                if (c[0] > 80 && c[0] > c[2] + 45 && c[1] > c[2] + 25) ++gold;  // by hue: the shade dims it
            }
        // At least a fifth of the coin's square.
        EXPECT_GT(gold, static_cast<int>(0.2 * 72 * 72 * unit * unit))
            << shape << ": the coin is not in the panel";
        // Where the reference box ends (above and below it in portrait, beside it in landscape) the
        // shade goes on: no step in brightness across that line.
        const double boxW = 1080 * unit, boxH = 1920 * unit;
        double inside = 0, outside = 0;
        if (h - boxH > 40) {
            const int edge = static_cast<int>((h - boxH) / 2);
            outside = l.shot.brightness(0, edge - 12, w, edge - 4);
            inside = l.shot.brightness(0, edge + 4, w, edge + 12);
        } else if (w - boxW > 40) {
            const int edge = static_cast<int>((w - boxW) / 2);
            outside = l.shot.brightness(edge - 12, 0, edge - 4, h);
            inside = l.shot.brightness(edge + 4, 0, edge + 12, h);
        }
        if (inside > 0) {
            EXPECT_LT(std::abs(outside - inside) / inside, 0.15)
                << shape << ": brightness " << outside << " outside the box, " << inside << " inside";
        }
    }
}

}  // namespace
