/*
 * Exercises SettingsStore in two modes. In file mode, Settings.ini in the program folder is opened
 * with SettingsCreate or SettingsAppend and a "file\section" path. In registry mode, the store
 * works under HKEY roots and writes at once. In file mode, writes are kept as entries until close,
 * which either replaces the file or appends a section: UTF-8 after a byte-order mark, "key =
 * value" lines ending in CR LF, and an empty line between sections. Reading parses one section
 * into entries. SettingsFileBatch holds back the file write until its outermost commit.
 */
#include "core/settings_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <string>

#include "platform/code_page.h"
#include "platform/program_directory.h"
#include "tests/support/program_folder.h"

namespace {

using test::ProgramFolder;

// The UTF-8 byte-order mark that files written by the store start with; the reader also accepts
// files without it.
const std::string Mark = "\xEF\xBB\xBF";

// Writes the pairs into one section in order. SettingsCreate replaces the whole file and
// SettingsAppend adds a section. The close must succeed, and the entries are then freed.
void writeSection(std::uintptr_t target, const char16_t* path,
                  std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries) {
    SettingsStore store;
    ASSERT_TRUE(store.open(target, path, KEY_WRITE));
    for (const auto& [key, value] : entries) store.writeText(key, value);
    EXPECT_TRUE(store.close());
    store.freeEntries();
}

// Opens the section afresh for each lookup and ignores the open result, so a missing section and a
// missing key both give "<absent>".
std::u16string readValue(const char16_t* section, const char16_t* key) {
    SettingsStore store;
    store.open(SettingsAppend, section, KEY_READ);
    TextBuffer value;
    bool found = store.readText(key, value);
    store.freeEntries();
    return found ? std::u16string(value.view()) : u"<absent>";
}

TEST(SettingsStore, CreateThenAppendGivesTheDesignedBytes) {
    ProgramFolder folder;
    {
        SettingsStore store;
        // The part before the backslash names the file, and the part after it names the section.
        ASSERT_TRUE(store.open(SettingsCreate, u"Settings.ini\\General", KEY_WRITE));
        store.writeUnsigned(u"isVisible", 1);
        store.writeSigned(u"xPos", -20);
        store.write64(u"Big", 0);
        store.writeText(u"Path", u"/музыка");
        // A null value is written as an empty value, giving "Empty = ".
        store.writeText(u"Empty", nullptr);
        EXPECT_TRUE(store.close());
        store.freeEntries();
    }
    // Appending writes an empty line, then the new header, after the existing text.
    writeSection(SettingsAppend, u"Settings.ini\\HotKeys", {{u"00", u"B1"}});
    EXPECT_EQ(folder.settings(), Mark +
                                     "[General]\r\n"
                                     "isVisible = 1\r\n"
                                     "xPos = -20\r\n"
                                     "Big = 0\r\n"
                                     "Path = /\xD0\xBC\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0\r\n"
                                     "Empty = \r\n"
                                     "\r\n"
                                     "[HotKeys]\r\n"
                                     "00 = B1\r\n");
}

TEST(SettingsStore, SectionEndsAtEmptyLineBeforeNextHeader) {
    ProgramFolder folder;
    writeSection(SettingsCreate, u"Settings.ini\\General", {{u"a", u"1"}});
    writeSection(SettingsAppend, u"Settings.ini\\HotKeys", {{u"00", u"x"}, {u"01", u"y"}});
    writeSection(SettingsAppend, u"Settings.ini\\HotKeysManager", {{u"Number", u"0"}});

    // HotKeysManager begins with "HotKeys", yet reading HotKeys collects only its own two entries
    // and stops at the empty line before the next header.
    SettingsStore store;
    ASSERT_TRUE(store.open(SettingsAppend, u"Settings.ini\\HotKeys", KEY_READ));
    ASSERT_EQ(store.entries.count, 2);
    EXPECT_EQ(store.entries.items[0]->key.view(), u"00");
    EXPECT_EQ(store.entries.items[1]->value.view(), u"y");
    store.freeEntries();
    // A missing section fails the open and leaves no entries.
    EXPECT_FALSE(store.open(SettingsAppend, u"Settings.ini\\Missing", KEY_READ));
    EXPECT_EQ(store.entries.count, 0);
}

TEST(SettingsStore, ReaderRulesOnHandWrittenFiles) {
    ProgramFolder folder;
    // No mark; lookups ignore case; the first of two equal keys wins; a value
    // keeps later separators; a line without CR LF at the end is not read; an
    // empty line not followed by a header does not end the section.
    folder.writeSettings(
        "junk before\r\n"
        "[General]\r\n"
        "isvisible = 0\r\n"
        "twice = first\r\n"
        "twice = second\r\n"
        "\r\n"
        "formula = a = b\r\n"
        "no separator here\r\n"
        "number = 12abc\r\n"
        "last = dropped");
    // The lookup ignores case, and the "junk before" line ahead of the first header is skipped.
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"isVisible"), u"0");
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"TWICE"), u"first");
    // Only the first " = " splits a line, so the value keeps "a = b".
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"formula"), u"a = b");
    // The last line has no CR LF and is dropped.
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"last"), u"<absent>");

    SettingsStore store;
    ASSERT_TRUE(store.open(SettingsAppend, u"Settings.ini\\General", KEY_READ));
    std::uint32_t number = 99;
    // read32 takes the leading digits, so "12abc" gives 12.
    EXPECT_TRUE(store.read32(u"number", number));
    EXPECT_EQ(number, 12u);
    EXPECT_TRUE(store.read32(u"formula", number));  // not a number: 0, still found
    EXPECT_EQ(number, 0u);
    EXPECT_FALSE(store.read32(u"nothing", number));
    store.freeEntries();
}

// A file saved by a Linux editor ends its lines in LF alone, often only some
// of them: every line is read, the sections still end at the empty line
// before the next header, and a last line without any line end is not read.
TEST(SettingsStore, LinesEndingInLfAreReadLikeCrLf) {
    ProgramFolder folder;
    folder.writeSettings(Mark +
                         "[General]\n"
                         "isVisible = 0\r\n"
                         "Path = /music\n"
                         "value = with\rcarriage\n"
                         "\n"
                         "[HotKeys]\r\n"
                         "00 = B1\n"
                         "\r\n"
                         "[HotKeysManager]\n"
                         "Number = 2");
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"isVisible"), u"0");
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"Path"), u"/music");
    // A lone CR inside a line stays in the value, because only LF or CR LF ends a line.
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"value"), u"with\rcarriage");
    // General ended at the empty LF line before [HotKeys], so "00" is not in it.
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"00"), u"<absent>");
    EXPECT_EQ(readValue(u"Settings.ini\\HotKeys", u"00"), u"B1");
    EXPECT_EQ(readValue(u"Settings.ini\\HotKeys", u"Number"), u"<absent>");
    // "Number = 2" has no line end at all and is not read.
    EXPECT_EQ(readValue(u"Settings.ini\\HotKeysManager", u"Number"), u"<absent>");
}

TEST(SettingsStore, DamagedFilesAreReadSafely) {
    ProgramFolder folder;
    // Embedded NULs, an entry without a key, a 200000-unit key and invalid UTF-8 bytes all come
    // before "real", which must still be found.
    std::string binary("[General]\r\n");
    binary += std::string("k\0ey = v\0al\r\n", 13);
    binary += " = shadow\r\n";  // an entry without a key answers no lookup
    binary += "real = 5\r\n";
    binary += std::string(200000, 'x') + " = long\r\n";
    binary += "\xFF\xFE\x80 = \xC0\r\n";
    folder.writeSettings(binary);
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"real"), u"5");

    // With no CR LF, the header is not read, so the section does not exist.
    folder.writeSettings("[General]");  // header without CR LF: no section
    SettingsStore store;
    EXPECT_FALSE(store.open(SettingsAppend, u"Settings.ini\\General", KEY_READ));
    folder.writeSettings("[General]\r\n");  // a section without entries
    // A header with no entries still opens, with zero entries.
    EXPECT_TRUE(store.open(SettingsAppend, u"Settings.ini\\General", KEY_READ));
    EXPECT_EQ(store.entries.count, 0);
}

TEST(SettingsStore, NumbersRoundTrip) {
    ProgramFolder folder;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(SettingsCreate, u"Settings.ini\\General", KEY_WRITE));
        store.write64(u"zero", 0);
        // As the find below shows, the 64-bit value is written as hexadecimal digits without a
        // prefix.
        store.write64(u"winUp", 0x800000026ull);
        store.writeSigned(u"neg", -1);
        store.writeUnsigned(u"max", 4294967295u);
        // Both duplicate writes stay in the file, and a read returns the first.
        store.writeUnsigned(u"same", 1);
        store.writeUnsigned(u"same", 2);
        store.close();
        store.freeEntries();
    }
    EXPECT_NE(folder.settings().find("winUp = 800000026\r\n"), std::string::npos);
    EXPECT_NE(folder.settings().find("same = 1\r\nsame = 2\r\n"), std::string::npos);
    SettingsStore store;
    ASSERT_TRUE(store.open(SettingsAppend, u"Settings.ini\\General", KEY_READ));
    std::uint64_t big = 7;
    EXPECT_TRUE(store.read64(u"zero", big));
    EXPECT_EQ(big, 0u);
    EXPECT_TRUE(store.read64(u"winUp", big));
    EXPECT_EQ(big, 0x800000026ull);
    std::uint32_t value = 0;
    // -1 written as signed comes back from read32 as 4294967295, which the cast turns into -1.
    EXPECT_TRUE(store.read32(u"neg", value));
    EXPECT_EQ(static_cast<std::int32_t>(value), -1);
    EXPECT_TRUE(store.read32(u"max", value));
    EXPECT_EQ(value, 4294967295u);
    EXPECT_TRUE(store.read32(u"same", value));
    EXPECT_EQ(value, 1u);
    store.freeEntries();
}

TEST(SettingsStore, AppendToMissingFileCreatesItWithMark) {
    ProgramFolder folder;
    // Appending to a missing file creates it with the mark and no empty line before the header.
    writeSection(SettingsAppend, u"Settings.ini\\HotKeys", {{u"00", u"1"}});
    EXPECT_EQ(folder.settings(), Mark + "[HotKeys]\r\n00 = 1\r\n");
}

TEST(SettingsStore, RewriteKeepsPermissionBitsAndFailuresKeepOldFile) {
    ProgramFolder folder;
    writeSection(SettingsCreate, u"Settings.ini\\General", {{u"a", u"1"}});
    // This mode must survive the SettingsCreate rewrite that follows.
    ASSERT_EQ(::chmod(folder.settingsFile().c_str(), 0604), 0);
    writeSection(SettingsCreate, u"Settings.ini\\General", {{u"a", u"2"}});
    struct stat info {};
    ASSERT_EQ(::stat(folder.settingsFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"a"), u"2");

    // A write that fails half-way (here: the file size limit, as on a full
    // disk) leaves the previous file untouched and no temporary file behind.
    {
        // A 64-byte RLIMIT_FSIZE makes the 500-unit value fail part-way. SIGXFSZ is ignored, so
        // the write returns an error instead of the signal ending the process. The old limit and
        // handler are put back afterwards.
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = old;
        tight.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &tight);
        SettingsStore store;
        ASSERT_TRUE(store.open(SettingsCreate, u"Settings.ini\\General", KEY_WRITE));
        store.writeText(u"a", std::u16string(500, u'x').c_str());
        EXPECT_FALSE(store.close());
        store.freeEntries();
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, previousHandler);
    }
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"a"), u"2");
    int files = 0;
    // Only Settings.ini may remain in the folder, so no temporary file is left over from the
    // failed write.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(SettingsStore, FolderThatTakesNoFilesFailsOpenAndCloseDoesNothing) {
    ProgramFolder folder;
    // The program folder now points at a directory that does not exist. Opening fails and must not
    // create it.
    setProgramDirectoryOverride(utf8ToUtf16((folder.path() / "gone").string()));
    SettingsStore store;
    EXPECT_FALSE(store.open(SettingsCreate, u"Settings.ini\\General", KEY_WRITE));
    store.writeText(u"a", u"1");  // no file and no key: the write goes nowhere
    // A close on a store that never opened still reports success.
    EXPECT_TRUE(store.close());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "gone"));
}

TEST(SettingsStore, LinkedFileIsWrittenThroughAndAFifoReadsAsMissing) {
    ProgramFolder folder;
    std::filesystem::create_directory(folder.path() / "kept");
    const auto target = folder.path() / "kept" / "Settings.ini";
    // Settings.ini is a symlink into kept/. The replace and the append both have to write the
    // target and leave the link in place.
    std::filesystem::create_symlink(target, folder.settingsFile());
    writeSection(SettingsCreate, u"Settings.ini\\General", {{u"a", u"1"}});
    writeSection(SettingsAppend, u"Settings.ini\\HotKeys", {{u"00", u"x"}});
    EXPECT_TRUE(std::filesystem::is_symlink(folder.settingsFile()));
    EXPECT_EQ(test::readFile(target), Mark + "[General]\r\na = 1\r\n\r\n[HotKeys]\r\n00 = x\r\n");

    std::filesystem::remove(folder.settingsFile());
    ASSERT_EQ(::mkfifo(folder.settingsFile().c_str(), 0600), 0);
    // Opening a FIFO for a blocking read would wait here for ever.
    SettingsStore store;
    EXPECT_FALSE(store.open(SettingsAppend, u"Settings.ini\\General", KEY_READ));
    EXPECT_EQ(store.entries.count, 0);
    // Opening for writing also refuses the FIFO and leaves it where it is.
    EXPECT_FALSE(store.open(SettingsCreate, u"Settings.ini\\General", KEY_WRITE));
    EXPECT_TRUE(std::filesystem::is_fifo(folder.settingsFile()));
}

TEST(SettingsStore, ABatchReplacesTheFileOnceWithEverySection) {
    ProgramFolder folder;
    folder.writeSettings("old");
    {
        // Writes inside the batch leave the file as "old" until the outer commit.
        SettingsFileBatch batch;
        writeSection(SettingsCreate, u"Settings.ini\\General", {{u"a", u"1"}});
        writeSection(SettingsAppend, u"Settings.ini\\HotKeys", {{u"00", u"x"}});
        EXPECT_EQ(folder.settings(), "old");
        SettingsFileBatch inner;  // joins the outer batch
        writeSection(SettingsAppend, u"Settings.ini\\HotKeysManager", {{u"Number", u"0"}});
        // The inner commit writes nothing, since the file is still "old" afterwards.
        EXPECT_TRUE(inner.commit());
        EXPECT_EQ(folder.settings(), "old");
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(folder.settings(),
              Mark + "[General]\r\na = 1\r\n\r\n[HotKeys]\r\n00 = x\r\n\r\n[HotKeysManager]\r\nNumber = 0\r\n");
    {
        // A batch destroyed without a commit discards its writes, so "a" stays 1.
        SettingsFileBatch dropped;
        writeSection(SettingsCreate, u"Settings.ini\\General", {{u"a", u"2"}});
    }
    EXPECT_EQ(readValue(u"Settings.ini\\General", u"a"), u"1");
}

TEST(SettingsStore, RegistryModeWritesAtOnceAndReadsTyped) {
    ProgramFolder folder;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(HKEY_CLASSES_ROOT, u"Quelmor.Test\\shell\\open", KEY_WRITE));
        store.writeUnsigned(u"Count", 7);
        store.write64(u"Big", 0x123456789ull);
        // The empty name is the key's unnamed value, which is read back below both by "" and by a
        // null name into a SettingsTextUnits array.
        store.writeText(u"", u"Open with the player");
        // A null text stores nothing, so "Absent" is not found later.
        store.writeText(u"Absent", nullptr);
        store.close();
    }
    setRegistryFolder((folder.path() / "registry").string());  // reload from disk
    SettingsStore store;
    // Key paths and value names match whatever their case.
    ASSERT_TRUE(store.open(HKEY_CLASSES_ROOT, u"quelmor.test\\SHELL\\open", KEY_READ));
    std::uint32_t count = 0;
    EXPECT_TRUE(store.read32(u"count", count));
    EXPECT_EQ(count, 7u);
    std::uint64_t big = 0;
    EXPECT_TRUE(store.read64(u"Big", big));
    EXPECT_EQ(big, 0x123456789ull);
    TextBuffer text;
    EXPECT_TRUE(store.readText(u"", text));
    EXPECT_EQ(text.view(), u"Open with the player");
    char16_t fixed[SettingsTextUnits];
    EXPECT_TRUE(store.readText(nullptr, fixed));
    EXPECT_EQ(std::u16string(fixed), u"Open with the player");
    EXPECT_FALSE(store.readText(u"Absent", text));
    store.close();
    // A key that was never written cannot be opened for reading.
    EXPECT_FALSE(store.open(HKEY_CLASSES_ROOT, u"Never.Written", KEY_READ));
}

TEST(SettingsStore, DeleteRegistryTree) {
    ProgramFolder folder;
    // Three keys sit under "A" and one sibling outside it. Deleting "A" must remove every subkey
    // and keep "Other".
    for (const char16_t* path : {u"A\\b\\c", u"A\\b\\d", u"A\\e", u"Other"}) {
        SettingsStore store;
        ASSERT_TRUE(store.open(HKEY_CLASSES_ROOT, path, KEY_WRITE));
        store.writeText(u"v", u"1");
    }
    EXPECT_TRUE(deleteRegistryTree(HKEY_CLASSES_ROOT, u"A"));
    SettingsStore store;
    EXPECT_FALSE(store.open(HKEY_CLASSES_ROOT, u"A", KEY_READ));
    EXPECT_FALSE(store.open(HKEY_CLASSES_ROOT, u"A\\b\\c", KEY_READ));
    EXPECT_TRUE(store.open(HKEY_CLASSES_ROOT, u"Other", KEY_READ));
    // Deleting a tree that does not exist still reports success.
    EXPECT_TRUE(deleteRegistryTree(HKEY_CLASSES_ROOT, u"Does\\Not\\Exist"));
}

TEST(SettingsStore, RegistryValuesOfTheDesktopAreNotThere) {
    ProgramFolder folder;
    SettingsStore store;
    // The store has no Desktop values under HKEY_CURRENT_USER, so the open and the read both fail.
    EXPECT_FALSE(store.open(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\DragFullWindows", KEY_READ));
    std::uint32_t value = 0;
    EXPECT_FALSE(store.read32(u"DragFullWindows", value));
}

}  // namespace
