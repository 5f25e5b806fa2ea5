/*
 * Turns a start's arguments into a CommandLine and prints or shows the help. A joined line is
 * split into a terminated buffer and handed on as separate strings to parseArguments. That
 * function walks them once: existing paths become the record's path or later Add records,
 * modifiers set flags or the record's mode, and a help option returns at once. The remaining
 * functions read the process's own arguments and directory and write the help or version text,
 * either on standard output or in a message box.
 */
#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/text_utils.h"
#include "platform/code_page.h"
#include "platform/message_box.h"

namespace {

// The path tests: stat stands in for PathFileExistsW, a leading
// '/' for an absolute path.
bool pathExists(const std::u16string& path) {
    struct stat info {};
    // Files and folders both count; stat follows links, so a link that points at nothing counts as
    // missing.
    return !path.empty() && ::stat(utf16ToPath(path).c_str(), &info) == 0;
}

bool isRelative(const std::u16string& path) {
    // An empty path counts as relative, so joining puts the folder in front of it.
    return path.empty() || path.front() != u'/';
}

bool isOption(const char16_t* argument, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
        // Equal ignoring case: the whole texts, so "/a" is not "/add".
        if (comparePrefix(argument, name, -1) == 0 && std::u16string_view(argument).size() == std::u16string_view(name).size()) {
            return true;
        }
    }
    return false;
}

// The record holds at most 259 units and a terminator. A longer path would be
// cut into another path, so it is not taken, as if it did not exist.
constexpr std::size_t longestPath = std::size(HandOverRecord{}.path) - 1;

bool usablePath(const std::u16string& path) {
    // Example: an existing path of 259 units is usable, while one of 260 units is dropped even
    // though the file is there.
    return path.size() <= longestPath && pathExists(path);
}

void copyPath(HandOverRecord& record, const std::u16string& path) {
    // The rest of the array is zeroed, so a shorter path leaves no tail of an earlier one behind
    // and the record stays terminated.
    std::copy_n(path.data(), path.size(), record.path);
    std::fill(record.path + path.size(), std::end(record.path), u'\0');
}

}  // namespace

CommandLine parseCommandLine(const std::u16string& line, const std::u16string& directory) {
    // The splitter works in place on a terminated copy.
    std::vector<char16_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    // The loop reads the buffer as count arguments laid end to end, each ended by a zero, and
    // steps one unit past each terminator to reach the next.
    const int count = splitArguments(buffer.data());
    std::vector<std::u16string> arguments;
    const char16_t* argument = buffer.data();
    for (int i = 0; i < count; ++i, argument += std::char_traits<char16_t>::length(argument) + 1) {
        arguments.emplace_back(argument);
    }
    return parseArguments(arguments, directory);
}

CommandLine parseArguments(const std::vector<std::u16string>& arguments, const std::u16string& directory) {
    CommandLine result;
    std::u16string folder = directory;
    // Example: the directory "/home/u" becomes "/home/u/", so "a.mp3" joins to "/home/u/a.mp3";
    // "/" stays as it is.
    if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');

    std::u16string path;
    for (std::size_t i = 1; i < arguments.size(); ++i) {  // the first is the program itself
        const std::u16string& text = arguments[i];
        const char16_t* argument = text.c_str();
        // Spelled exactly, as the usual options are; they end the reading
        // before a file of that name could be taken for the path.
        if (text == u"--help" || text == u"--version") {
            (text == u"--help" ? result.printHelp : result.printVersion) = true;
            return result;
        }
        // Existence is tested on the argument as given, before joining, and an argument that
        // exists is still tested as an option below. For "quelmor a.mp3 b.mp3", a becomes the
        // record's path and b a separate Add record in laterAdds.
        if (pathExists(text)) {
            const std::u16string full = isRelative(text) ? folder + text : text;
            if (usablePath(full) && !result.hasPath) {
                path = full;
                result.hasPath = true;
            } else if (usablePath(full)) {
                HandOverRecord& later = result.laterAdds.emplace_back();
                later.mode = HandOverMode::Add;
                copyPath(later, full);
            }
        }
        // /fs and /s are tested on their own, so they combine with any modifier from the chain
        // below. Within the chain the last mode given wins: "/f /add" leaves Add.
        if (isOption(argument, {u"/fs", u"-fs"})) result.forceStart = true;
        if (isOption(argument, {u"/s", u"-s"})) result.record.sFlag = 1;
        if (isOption(argument, {u"/a", u"-a"})) {
            result.record.mode = HandOverMode::OpenNearby;
        } else if (isOption(argument, {u"/ns", u"-ns"})) {
            result.noSound = true;
        } else if (isOption(argument, {u"/f", u"-f"})) {
            result.record.mode = HandOverMode::Follow;
        } else if (isOption(argument, {u"/add", u"-add"})) {
            result.record.mode = HandOverMode::Add;
        } else if (isOption(argument, {u"/afo", u"-afo"})) {
            result.folderAdd = true;
        } else if (isOption(argument, {u"/h", u"-h", u"/help", u"-help", u"/?", u"-?"})) {
            result.showHelp = true;
            // Returning here skips the copy after the loop, so the record's path stays empty.
            return result;
        }
    }
    // The path is written once, after the loop, so the mode may come from options on either side
    // of it.
    if (result.hasPath) copyPath(result.record, path);
    return result;
}

std::vector<std::u16string> processArguments(int argc, const char* const* argv) {
    std::vector<std::u16string> arguments;
    // A null entry becomes an empty argument, so the count and positions still match argv.
    for (int i = 0; i < argc; ++i) arguments.push_back(pathToUtf16(argv[i] ? argv[i] : ""));
    return arguments;
}

void applyCommandLineFlags(const CommandLine& commandLine, AppState& state) {
    if (commandLine.folderAdd) state.isFolderAdd = true;
}

std::u16string currentDirectory() {
    std::string buffer(4096, '\0');
    // When getcwd fails, for instance on a directory longer than the buffer, the root is used
    // instead.
    if (!::getcwd(buffer.data(), buffer.size())) return u"/";
    // The string is cut at the first terminator, so none of the zero fill is kept.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return pathToUtf16(buffer);
}

namespace {

constexpr std::string_view HelpText =
    "Quelmor is lightweight and powerful audio player.\r\n"
    "\r\n"
    "Command line syntax (example):\r\n"
    "\tquelmor \"/home/user/Music/1.mp3\"\r\n"
    "\tquelmor \"/home/user/Music/\"\r\n"
    "Modifiers:\r\n"
    "\tno modifier - opens specified file in player or folder in PlayList\r\n"
    "\t/add - add specified file/folder to PlayList\r\n"
    "\t/f - makes FileList follow opening file to the folder it is located in\r\n"
    "\t/a - does /f and makes Quelmor add all nearby files to PlayList\r\n"
    "\t/fs - force start (use to run more than one instance at a time)\r\n";

// A closed pipe or a full disk is an error of the command, as for any tool.
int writeOut(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int showHelpBox() {
    MessageBoxA(0, std::string(HelpText).c_str(), "Information", MB_SYSTEMMODAL | MB_ICONINFORMATION);
    return 0;
}

int printHelp() {
    std::string text;
    // The carriage returns that the box's text carries are dropped for a terminal, leaving plain
    // newline line endings.
    for (char c : HelpText)
        if (c != '\r') text.push_back(c);
    text += "\t--help - shows this text\n"
            "\t--version - shows the version\n";
    return writeOut(text);
}

int printVersion() {
    return writeOut("quelmor " + utf16ToUtf8(ProgramVersion) + "\n");
}
