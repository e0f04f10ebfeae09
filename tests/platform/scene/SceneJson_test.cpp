// The scene files' direct JSON reader against the JSON library's parser: whatever the reader
// gives is exactly what the library gives (types included), and parseSceneJson fails exactly as
// the library does; the shipped scene files are all read directly.
#include "platform/scene/SceneJson.h"

#include "platform/core/Scene.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Same type and value all the way down (1, 1u and 1.0 differ; so do 0.0 and -0.0).
bool same(const json& a, const json& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case json::value_t::object: {
            if (a.size() != b.size()) return false;
            for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
                if (i.key() != j.key() || !same(*i, *j)) return false;
            return true;
        }
        case json::value_t::array:
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!same(a[i], b[i])) return false;
            return true;
        case json::value_t::number_float:
            return a.get<double>() == b.get<double>() &&
                   std::signbit(a.get<double>()) == std::signbit(b.get<double>());
        default:
            return a == b;
    }
}

// The reader's document is the library's; parseSceneJson throws what the library throws.
void expectAsLibrary(const std::string& text) {
    std::string libraryError;
    json library;
    try {
        library = json::parse(text);
    } catch (const json::exception& e) {
        libraryError = e.what();
    }
    if (auto direct = platform::readPlainJson(text)) {
        ASSERT_TRUE(libraryError.empty())
            << "read a text the library refuses (" << libraryError << "): " << text;
        ASSERT_TRUE(same(*direct, library)) << "read differently: " << text << "\n" << direct->dump();
    }
    try {
        json parsed = platform::parseSceneJson(text);
        ASSERT_TRUE(libraryError.empty()) << text;
        ASSERT_TRUE(same(parsed, library)) << text;
    } catch (const json::exception& e) {
        ASSERT_EQ(std::string(e.what()), libraryError) << text;
    }
}

std::vector<std::string> shippedSceneFiles() {
    platform::Scene scene;  // the asset folder is a setting of a game
    const auto dir = platform::Resources::of(scene).assetDir();
    std::vector<std::string> texts;
    for (const char* sub : {"scenes", "templates"})
        for (const auto& e : std::filesystem::directory_iterator(dir / sub)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
    return texts;
}

}  // namespace

TEST(SceneJson, ReadsValuesAsTheLibraryDoes) {
    const std::vector<std::string> cases = {
        // numbers: unsigned when not negative, signed when negative, float past 64 bits
        "0",
        "-0",
        "7",
        "-7",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1.5",
        "-0.0",
        "1e3",
        "1E+3",
        "2.5e-3",
        "0.1",
        "1.7976931348623157e308",
        "4.9e-324",
        "2.2250738585072011e-308",
        "123456789012345678901234567890",
        "1e400",
        "-1e400",
        "1e-400",
        // numbers the grammar refuses
        "01",
        "1.",
        ".5",
        "+1",
        "1e",
        "1e+",
        "-",
        "0x10",
        "1.5.2",
        "NaN",
        "Infinity",
        // strings: escapes, UTF-8, control characters
        R"("a\"b\\c\/d\b\f\n\r\t")",
        R"("\u00e9")",
        R"("\ud83d\ude00")",
        R"("\x")",
        "\"\xc3\xa9\"",
        "\"\xe3\x81\x82\"",
        "\"\xf0\x9f\x98\x80\"",
        "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xe3\x81\"",
        "\"\x7f\"",
        std::string("\"a\0b\"", 5),
        "\"tab\there\"",
        "\"open",
        // structure
        "{}",
        "[]",
        "{\"a\":1,\"a\":2}",
        "{\"b\":[1,{\"c\":null}],\"a\":true}",
        " \t\r\n[ 1 , 2 ]\n ",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "[1 2]",
        "[1]x",
        "",
        "   ",
        "\xef\xbb\xbf{}",
        "[true,false,null]",
        "[tru]",
        "nul",
        "/* c */ {}",
        "{\"\":0}",
        // nesting: within the reader's depth, and past it (left to the library)
        std::string(200, '[') + std::string(200, ']'),
        std::string(300, '[') + std::string(300, ']'),
        std::string(5000, '['),
    };
    for (const auto& text : cases) expectAsLibrary(text);
}

TEST(SceneJson, ReadsEveryShippedSceneFileDirectly) {
    for (const auto& text : shippedSceneFiles()) {
        auto direct = platform::readPlainJson(text);
        ASSERT_TRUE(direct) << "a shipped scene file fell back to the library's parser";
        EXPECT_TRUE(same(*direct, json::parse(text)));
    }
}

void collectValues(const json& j, std::vector<const json*>& out) {
    out.push_back(&j);
    if (j.is_structured())
        for (const auto& child : j) collectValues(child, out);
}

// Pieces of the shipped files (any value in them, written out compactly or indented), each
// damaged once: a byte changed, removed or repeated, or the text cut short. Most stay JSON.
TEST(SceneJson, DamagedScenesReadAsTheLibraryReadsThem) {
    std::vector<json> docs;
    for (const auto& text : shippedSceneFiles()) docs.push_back(json::parse(text));
    std::vector<const json*> values;
    for (const auto& d : docs) collectValues(d, values);
    std::mt19937 random(20261224);
    const std::string interesting = "{}[]\",:\\-+.eE0123456789tfnu \x80\xc3\xe3\xf0\x1f";
    int readDirectly = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text = values[random() % values.size()]->dump(random() % 2 ? -1 : 1);
        if (text.size() > 2000) text.resize(2000);
        const size_t at = random() % text.size();
        switch (random() % 5) {
            case 0:
                text[at] = interesting[random() % interesting.size()];
                break;
            case 1:
                text.erase(at, 1);
                break;
            case 2:
                text.insert(at, 1, text[at]);
                break;
            case 3:
                text.resize(at);
                break;
            default:
                break;  // as written
        }
        expectAsLibrary(text);
        if (HasFatalFailure()) return;
        if (platform::readPlainJson(text)) ++readDirectly;
    }
    // The comparison means something only if many of the texts were read.
    EXPECT_GT(readDirectly, 600);
}
