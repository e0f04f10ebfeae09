// Zip archives for tests of the asset reader: a few files by name, or a whole folder laid out as
// an app package (every file under "assets/"). Written with minizip, which the engine links.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace testing_support {

// Writes `files` (name -> bytes), deflated or stored; fails the test when it cannot.
inline void writeZip(const std::filesystem::path& archive, const std::map<std::string, std::string>& files,
                     bool deflate = true) {
    zipFile zip = zipOpen64(archive.c_str(), 0);
    ASSERT_NE(zip, nullptr) << archive;
    for (const auto& [name, bytes] : files) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0, 0),
                  ZIP_OK);
        if (!bytes.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Every file under `folder`, as an app package holds its assets.
inline void writePackage(const std::filesystem::path& archive, const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files["assets/" + std::filesystem::relative(entry.path(), folder).generic_string()].assign(
            std::istreambuf_iterator<char>(in), {});
    }
    writeZip(archive, files);
}

}  // namespace testing_support
