// Reading the command line in the designed order, and the help box.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/command_line.h"
#include "platform/code_page.h"
#include "tests/support/test_support.h"

namespace {

// Returns the record's path as a u16string so that EXPECT_EQ compares the text.
std::u16string recordPath(const CommandLine& line) {
    return line.record.path;
}

// Each test gets a fresh temporary folder holding 1.mp3 and a folder whose name has a blank. base
// is its path, the directory that relative names join.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile(folder / "1.mp3", "x");
        std::filesystem::create_directory(folder / "Music Folder");
        base = folder.path().u16string();
    }
    // The program name comes first, so the arguments are read from the second word.
    CommandLine parse(const std::u16string& arguments) { return parseCommandLine(u"quelmor " + arguments, base); }

    test::TempDir folder;
    std::u16string base;
};

// Words ignore case and take either a slash or a dash, so -F acts as /f. Of /add, /a and /f the
// last one decides the mode, and the four flag words combine. Unknown words and near-misses such
// as --add and /adds change nothing. No case names a path, so hasPath stays false.
TEST_F(CommandLineTest, ModifiersSetTheirFlagsAndTheLastModeWins) {
    struct Case {
        std::u16string arguments;
        HandOverMode mode;
        bool sFlag, forceStart, noSound, folderAdd;
    } cases[] = {
        {u"", HandOverMode::Open, false, false, false, false},
        {u"/a", HandOverMode::OpenNearby, false, false, false, false},
        {u"-F", HandOverMode::Follow, false, false, false, false},
        {u"/add /a", HandOverMode::OpenNearby, false, false, false, false},
        {u"/a /ADD", HandOverMode::Add, false, false, false, false},
        {u"/s -fs /ns /afo", HandOverMode::Open, true, true, true, true},
        {u"/x --add /adds", HandOverMode::Open, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.arguments));
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.record.mode, c.mode);
        EXPECT_EQ(line.record.sFlag, c.sFlag ? 1 : 0);
        EXPECT_EQ(line.forceStart, c.forceStart);
        EXPECT_EQ(line.noSound, c.noSound);
        EXPECT_EQ(line.folderAdd, c.folderAdd);
        EXPECT_FALSE(line.showHelp);
        EXPECT_FALSE(line.hasPath);
    }
}

TEST_F(CommandLineTest, HelpEndsTheReadingWhateverCameBefore) {
    // /h, /HELP, -? and /? all ask for the help box. A mode word before the request does not stop
    // it, and an existing file after /? is never taken.
    for (const std::u16string& arguments : std::vector<std::u16string>{u"/add /h", u"/HELP", u"-?", u"/fs /? " + base + u"/1.mp3"}) {
        const CommandLine line = parse(arguments);
        EXPECT_TRUE(line.showHelp);
        EXPECT_FALSE(line.hasPath);
    }
}

// The usual long options are spelled exactly and answered before anything
// else, even beside a file named like them; other spellings are no option.
TEST_F(CommandLineTest, LongHelpAndVersionAreTheirOwnRequests) {
    // A file named --help lies in base, yet no case takes it as a path. The first help or version
    // word decides: --version before /h prints the version, and /h before --help shows the box.
    // Other spellings set nothing.
    test::writeFile(folder / "--help", "x");
    struct Case {
        std::u16string arguments;
        bool printHelp, printVersion, showHelp;
    } cases[] = {
        {u"--help", true, false, false},
        {u"/add --version /h", false, true, false},
        {u"/h --help", false, false, true},
        {u"--HELP -version --Version", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.arguments));
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.printHelp, c.printHelp);
        EXPECT_EQ(line.printVersion, c.printVersion);
        EXPECT_EQ(line.showHelp, c.showHelp);
        EXPECT_FALSE(line.hasPath);
    }
}

TEST_F(CommandLineTest, TheFirstExistingPathIsTheRequestLaterOnesAreAddsAndRelativeOnesJoinTheCurrentDirectory) {
    // The missing file is skipped. The quoted folder with a blank becomes the request in the /f
    // mode, and the later 1.mp3 is queued as an add. The trailing /fs leaves the mode alone.
    CommandLine line =
        parse(u"/f \"" + base + u"/Music Folder\" " + base + u"/missing.mp3 " + base + u"/1.mp3 /fs");
    EXPECT_TRUE(line.hasPath);
    EXPECT_EQ(recordPath(line), base + u"/Music Folder");
    EXPECT_EQ(line.record.mode, HandOverMode::Follow);
    // A desktop hands every selected file to one start: the others join.
    ASSERT_EQ(line.laterAdds.size(), 1u);
    EXPECT_EQ(std::u16string(line.laterAdds[0].path), base + u"/1.mp3");
    EXPECT_EQ(line.laterAdds[0].mode, HandOverMode::Add);

    // A lone missing path gives no request and an empty record path.
    line = parse(base + u"/missing.mp3");
    EXPECT_FALSE(line.hasPath);
    EXPECT_EQ(recordPath(line), u"");

    // A relative path that exists here is handed over as directory + path.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    line = parseCommandLine(u"quelmor 1.mp3", currentDirectory());
    // Restored before the checks; the expectation uses the folder's canonical form.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(line.hasPath);
    EXPECT_EQ(recordPath(line), std::filesystem::canonical(folder.path()).u16string() + u"/1.mp3");
}

TEST_F(CommandLineTest, ProcessArgumentsWithBlanksStayWhole) {
    const std::string folderPath = (folder.path() / "Music Folder").string();
    const char* argv[] = {"quelmor", "/a", folderPath.c_str()};
    // processArguments takes the argv words as they stand, so the folder with a blank needs no
    // quotes and stays one argument.
    const CommandLine line = parseArguments(processArguments(3, argv), base);
    EXPECT_TRUE(line.hasPath);
    EXPECT_EQ(recordPath(line), base + u"/Music Folder");
}

TEST_F(CommandLineTest, NamesThatAreNotUtf8AreTakenByteForByte) {
    // Latin-1 names: legal on Linux, and not valid UTF-8.
    const std::string latinFolder = folder.path().string() + "/\xE9t\xE9";
    const std::string song = latinFolder + "/\xFF.mp3";
    std::filesystem::create_directory(latinFolder);
    test::writeFile(song, "x");

    const char* argv[] = {"quelmor", "/add", song.c_str()};
    CommandLine line = parseArguments(processArguments(3, argv), base);
    ASSERT_TRUE(line.hasPath);
    // utf16ToPath has to give back the original bytes, so the name passes through the UTF-16
    // record unchanged.
    EXPECT_EQ(utf16ToPath(recordPath(line)), song);

    // A relative name joins a current directory that is not UTF-8 either.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(latinFolder);
    const char* relative[] = {"quelmor", "\xFF.mp3"};
    line = parseArguments(processArguments(2, relative), currentDirectory());
    // Restored before the ASSERT below, which would otherwise end the test early with the working
    // directory changed.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(line.hasPath);
    EXPECT_EQ(utf16ToPath(recordPath(line)), std::filesystem::canonical(latinFolder).string() + "/\xFF.mp3");
}

TEST_F(CommandLineTest, TheProcessArgumentsKeepQuotesInNames) {
    const std::string song = folder.path().string() + "/say \"hi\".mp3";
    test::writeFile(song, "x");
    const char* argv[] = {"quelmor", "/f", song.c_str()};
    const CommandLine line = parseArguments(processArguments(3, argv), base);
    ASSERT_TRUE(line.hasPath);
    // The quote characters belong to the name and come back in the record path.
    EXPECT_EQ(utf16ToPath(recordPath(line)), song);
    EXPECT_EQ(line.record.mode, HandOverMode::Follow);
}

TEST_F(CommandLineTest, APathLongerThanTheRecordHoldsIsNotTaken) {
    // Folders whose full paths are exactly 259 and 260 units long.
    const std::size_t prefix = base.size() + 1;
    ASSERT_LT(prefix, 259u - 10);
    const std::u16string fits = base + u"/" + std::u16string(259 - prefix, u'f');
    const std::u16string tooLong = base + u"/" + std::u16string(260 - prefix, u'l');
    std::filesystem::create_directory(utf16ToPath(fits));
    std::filesystem::create_directory(utf16ToPath(tooLong));

    CommandLine line = parse(fits);
    EXPECT_TRUE(line.hasPath);
    EXPECT_EQ(recordPath(line), fits);

    // A 260-unit path is refused, yet the /add before it still sets the mode.
    line = parse(u"/add " + tooLong);
    EXPECT_FALSE(line.hasPath);
    EXPECT_EQ(recordPath(line), u"");
    EXPECT_EQ(line.record.mode, HandOverMode::Add);

    // Relative, too long once joined; a later existing path is still taken.
    line = parse(tooLong.substr(prefix) + u" " + base + u"/1.mp3");
    EXPECT_TRUE(line.hasPath);
    EXPECT_EQ(recordPath(line), base + u"/1.mp3");
}

TEST_F(CommandLineTest, TheHelpBoxShowsTheDesignedText) {
    // The recorder collects the message boxes shown while it lives, so the checks see the single
    // box that showHelpBox opens.
    test::MessageBoxRecorder recorder;
    EXPECT_EQ(showHelpBox(), 0);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    const MessageBoxRecord& box = recorder.boxes()[0];
    EXPECT_EQ(box.caption, u"Information");
    EXPECT_EQ(box.flags, 0x1040u);
    EXPECT_EQ(box.owner, 0u);
    EXPECT_EQ(box.text,
              u"Quelmor is lightweight and powerful audio player.\r\n\r\nCommand line syntax (example):\r\n"
              u"\tquelmor \"/home/user/Music/1.mp3\"\r\n\tquelmor \"/home/user/Music/\"\r\nModifiers:\r\n"
              u"\tno modifier - opens specified file in player or folder in PlayList\r\n"
              u"\t/add - add specified file/folder to PlayList\r\n"
              u"\t/f - makes FileList follow opening file to the folder it is located in\r\n"
              u"\t/a - does /f and makes Quelmor add all nearby files to PlayList\r\n"
              u"\t/fs - force start (use to run more than one instance at a time)\r\n");
}

TEST_F(CommandLineTest, TheFolderAddFlagIsOnByDefaultAndAfoSetsIt) {
    AppState state;
    // A reset state has folder add on. The flag is copied from the command line, not just switched
    // on: /add without /afo clears it, and -AFO sets it again.
    resetAppState(state);
    EXPECT_TRUE(state.isFolderAdd);
    state.isFolderAdd = false;
    applyCommandLineFlags(parse(u"/add"), state);
    EXPECT_FALSE(state.isFolderAdd);
    applyCommandLineFlags(parse(u"-AFO"), state);
    EXPECT_TRUE(state.isFolderAdd);
}

}  // namespace
