/*
 * Checks that a DirectoryListing of a folder yields every entry once, including "." and "..". It
 * marks a directory, a dot-named hidden folder and a symlink to a folder as directories, and a
 * name with a dot at its start as hidden. A failed open leaves next() with nothing to give.
 */
#include "platform/directory_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/code_page.h"
#include "tests/support/test_support.h"

namespace {

TEST(DirectoryListing, NamesKindsAndHiddenEntries) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "Album");
    std::filesystem::create_directory(dir / ".cache");
    test::writeFile(dir / "a.b", "x");
    test::writeFile(dir / "Песня.mp3", "x");
    std::filesystem::create_directory_symlink(dir / "Album", dir / "link");

    DirectoryListing listing;
    ASSERT_TRUE(listing.open(utf8ToUtf16(dir.path().string())));
    std::map<std::u16string, FolderEntry> seen;
    for (FolderEntry entry; listing.next(entry);) seen[entry.name] = entry;
    EXPECT_TRUE(seen.count(u".") && seen.count(u".."));
    EXPECT_TRUE(seen[u"Album"].directory);
    EXPECT_FALSE(seen[u"Album"].hidden);
    EXPECT_TRUE(seen[u".cache"].directory && seen[u".cache"].hidden);
    EXPECT_FALSE(seen[u"a.b"].directory);
    EXPECT_FALSE(seen[u"Песня.mp3"].directory);
    EXPECT_TRUE(seen[u"link"].directory);
    // Seven entries: ".", "..", Album, .cache, a.b, Песня.mp3 and link.
    EXPECT_EQ(seen.size(), 7u);

    // A missing folder fails to open, and the listing then yields no entry at all, not the entries
    // left from the previous folder.
    EXPECT_FALSE(listing.open(utf8ToUtf16((dir / "missing").string())));
    FolderEntry entry;
    EXPECT_FALSE(listing.next(entry));
}

}  // namespace
