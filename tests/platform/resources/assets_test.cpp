/*
 * Checks that a folder and a zip archive opened through openAssets give the same bytes, kinds,
 * sizes and refusals for the same names. The fixture gives each test its own temporary directory,
 * and readers() fills it with one set of files in both forms before opening them. The other
 * fixture tests write their own archives, one without an assets folder and some broken in
 * different ways, and check what can be read or which reason is given.
 */
#include "platform/resources/Assets.h"
#include "support/Zip.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <map>

using namespace platform;
using testing_support::writeZip;
namespace fs = std::filesystem;

namespace {

// The process id keeps test runs going on at the same time apart, and the name keeps the tests of
// one process apart. Whatever an earlier run left under the same path is removed first.
fs::path freshDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("farmhop-assets-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The same few files in a folder and in an app package's layout, read by both readers alike.
struct AssetReaders : ::testing::Test {
    fs::path root = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const std::map<std::string, std::string> files{
        {"a.json", "{\"a\": 1}"}, {"sub/b.json", "[1, 2]"}, {"sub/deep/c.txt", std::string(100000, 'c')}};

    // Checks with EXPECT because ASSERT can't be used in a function that returns a value. A
    // location that fails to open fails the test but is left out of the list, so callers never
    // meet a null reader.
    std::vector<std::shared_ptr<const AssetReader>> readers() {
        for (const auto& [name, bytes] : files) {
            fs::create_directories((root / "folder" / name).parent_path());
            // The unnamed stream closes at the end of the statement, so the file is complete
            // before a reader opens it.
            std::ofstream(root / "folder" / name, std::ios::binary) << bytes;
        }
        std::map<std::string, std::string> packaged;
        // Stored as "assets/a.json" but asked for as "a.json", the same name as in the folder.
        for (const auto& [name, bytes] : files) packaged["assets/" + name] = bytes;
        packaged["classes.dex"] = "not an asset";
        writeZip(root / "app.apk", packaged);
        std::vector<std::shared_ptr<const AssetReader>> out;
        for (const char* where : {"folder", "app.apk"}) {
            std::string error;
            auto reader = openAssets(root / where, &error);
            EXPECT_TRUE(reader) << error;
            if (reader) out.push_back(reader);
        }
        return out;
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST(AssetNames, ArePlainRelativeNamesThatNeverClimbOut) {
    // A name is judged after its dots are resolved: "scenes/.." cancels out, "a/.." leaves nothing
    // and is refused, and "a/../../b" ends above the root. The last case gives its length because
    // a plain literal would stop at the zero byte and become "a".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"a.json", "a.json"},
        {"scenes/../templates/x.json", "templates/x.json"},
        {"./a//b/./c", "a/b/c"},
        {"a/..", std::nullopt},
        {"../a", std::nullopt},
        {"a/../../b", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(normalAssetName(name), expected) << name;
}

TEST_F(AssetReaders, AFolderAndAnAppPackageReadTheSameFilesTheSameWay) {
    for (const auto& reader : readers()) {
        SCOPED_TRACE(reader->describe());
        for (const auto& [name, bytes] : files) {
            std::string error;
            auto got = reader->read(name, &error);
            ASSERT_TRUE(got) << error;
            EXPECT_EQ(got->text(), bytes);
            EXPECT_EQ(reader->kind(name), AssetReader::Kind::file);
            ASSERT_TRUE(reader->stamp(name));
            // The size is that of the content, 100000 for c.txt, however the archive holds it.
            EXPECT_EQ(reader->stamp(name)->size, bytes.size());
        }
        // One file under two spellings is one file.
        EXPECT_EQ(reader->key("sub/../a.json"), reader->key("a.json"));
        EXPECT_EQ(reader->read("sub/deep/../b.json", nullptr)->text(), "[1, 2]");
        EXPECT_EQ(reader->kind("sub"), AssetReader::Kind::other);
        EXPECT_EQ(reader->kind("missing.json"), AssetReader::Kind::missing);
        EXPECT_EQ(reader->kind("../a.json"), AssetReader::Kind::missing);
        // A missing file and a name that climbs out are refused with the name in the message.
        std::string error;
        EXPECT_FALSE(reader->read("missing.json", &error));
        EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
        // In the folder layout this path leads to a file that exists, so the refusal must come
        // from the name and not from a failed lookup.
        EXPECT_FALSE(reader->read("../folder/a.json", &error));
        EXPECT_NE(error.find("not a plain relative asset name"), std::string::npos) << error;
        // Only the package's assets/ folder is read.
        EXPECT_FALSE(reader->read("classes.dex", nullptr));
    }
}

TEST_F(AssetReaders, AnArchiveWithoutAnAssetsFolderIsReadFromItsTop) {
    writeZip(root / "plain.zip", {{"a.json", "{}"}}, false);
    std::string error;
    auto reader = openAssets(root / "plain.zip", &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->read("a.json", nullptr)->text(), "{}");
}

TEST_F(AssetReaders, ABrokenOrForeignLocationIsRefusedWithTheReason) {
    std::ofstream(root / "text.zip") << "just text";
    writeZip(root / "good.zip", {{"assets/a.json", std::string(4000, 'x')}}, false);
    // The same archive with a byte of the stored entry changed: its checksum no longer matches.
    std::string bytes;
    {
        std::ifstream in(root / "good.zip", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The search works only if the archive holds the 4000 x's uncompressed. It finds the start of
    // their run, so 50 bytes further on is still content; the headers and the length stay as they
    // were.
    const size_t at = bytes.find(std::string(100, 'x'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 50] = 'y';
    std::ofstream(root / "damaged.zip", std::ios::binary) << bytes;
    // Cut short: the directory at the end is gone.
    std::ofstream(root / "cut.zip", std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    struct Case {
        const char* location;
        const char* problem;
    };
    for (const Case& c :
         {Case{"nowhere", "no such folder or archive"}, Case{"text.zip", "neither a folder nor"},
          Case{"cut.zip", "not a readable zip archive"}}) {
        std::string error;
        EXPECT_FALSE(openAssets(root / c.location, &error)) << c.location;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        EXPECT_NE(error.find(c.location), std::string::npos) << error;
    }
    std::string error;
    // Opening succeeds because the directory is whole; the damage shows only when the entry is
    // read. The message then names the entry as stored, with its assets/ prefix, though the caller
    // asked for "a.json".
    auto damaged = openAssets(root / "damaged.zip", &error);
    ASSERT_TRUE(damaged) << error;
    EXPECT_FALSE(damaged->read("a.json", &error));
    EXPECT_NE(error.find("damaged.zip!assets/a.json: its entry is damaged"), std::string::npos) << error;
}

}  // namespace
