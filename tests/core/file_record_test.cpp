/*
 * Checks FileRecord against a temporary folder. A failed open leaves the record closed with handle
 * -1, and a null path reopens the stored one. After each open, write or read, size and transferred
 * give the byte counts. The stored path is cut to 259 units.
 */
#include "core/file_record.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "tests/support/test_support.h"

namespace {

TEST(FileRecord, OpensReadsWritesAndReopens) {
    test::TempDir dir;
    std::u16string path = utf8ToUtf16((dir / "data.bin").string());
    FileRecord file;
    // The file does not exist yet, so OPEN_EXISTING fails.
    EXPECT_FALSE(file.open(path.c_str(), GENERIC_READ, OPEN_EXISTING));
    EXPECT_FALSE(file.isOpen());

    ASSERT_TRUE(file.open(path.c_str(), GENERIC_WRITE, CREATE_ALWAYS));
    EXPECT_EQ(file.size, 0u);
    ASSERT_TRUE(file.write("hello world", 11));
    EXPECT_EQ(file.transferred, 11u);
    file.close();

    ASSERT_TRUE(file.open(nullptr, GENERIC_READ, OPEN_EXISTING));  // the stored path again
    EXPECT_EQ(file.size, 11u);
    EXPECT_EQ(std::u16string(file.path), path);
    ASSERT_TRUE(file.seek(6));
    char buffer[16] = {};
    // Reading 16 bytes at offset 6 of the 11-byte file transfers only the 5 that are left, and the
    // zeroed buffer ends "world" for EXPECT_STREQ.
    ASSERT_TRUE(file.read(buffer, sizeof buffer));
    EXPECT_EQ(file.transferred, 5u);
    EXPECT_STREQ(buffer, "world");
    // A directory opened as a file fails and leaves the handle at -1.
    EXPECT_FALSE(file.open(utf8ToUtf16(dir.path().string()).c_str(), GENERIC_READ, OPEN_EXISTING));
    EXPECT_EQ(file.handle, -1);
}

TEST(FileRecord, KeepsAtMost259UnitsOfPath) {
    test::TempDir dir;
    // With a 100-unit folder and a 200-unit name, the full path has well over 259 units.
    std::string longName(200, 'n');
    std::string folder = (dir / std::string(100, 'f')).string();
    std::filesystem::create_directories(folder);
    std::u16string path = utf8ToUtf16(folder + "/" + longName);
    FileRecord file;
    ASSERT_TRUE(file.open(path.c_str(), GENERIC_WRITE, CREATE_ALWAYS));
    EXPECT_EQ(std::char_traits<char16_t>::length(file.path), 259u);
}

}  // namespace
