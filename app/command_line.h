// The command line: a path and the modifiers, read in the designed order.
#pragma once

#include <string>
#include <vector>

#include "app/instance.h"
#include "core/app_state.h"

struct CommandLine {
    HandOverRecord record;      // mode, sFlag and the path found
    bool hasPath = false;
    bool forceStart = false;    // /fs
    bool noSound = false;       // /ns: the audio engine is not started
    bool folderAdd = false;     // /afo: the folder-add flag of the FileList commands
    bool showHelp = false;      // /h, /help, /?: the help box, then exit 0
    // --help and --version, as every program here answers them: the text on
    // standard output, then exit 0, without a display.
    bool printHelp = false;
    bool printVersion = false;
    // Linux: the further existing paths, each an /add request. A desktop
    // hands every selected file to one start (%F); they join the play list
    // after the first, as starts in quick succession would.
    std::vector<HandOverRecord> laterAdds;
};

// Reads a whole command line (the program first, as on the system's command
// line) with the argument splitter. Options are compared ignoring case; the
// first argument that names an existing file or folder is the path, a
// relative one joined to currentDirectory (later ones are laterAdds). A help option ends the reading.
CommandLine parseCommandLine(const std::u16string& line, const std::u16string& currentDirectory);
// The same over arguments that are already split. The system hands the
// process its arguments split, and a name may hold a double quote, which no
// joined command line can carry; the process's own command line is read so.
CommandLine parseArguments(const std::vector<std::u16string>& arguments, const std::u16string& currentDirectory);

// The process's arguments, converted as system names are.
std::vector<std::u16string> processArguments(int argc, const char* const* argv);

// Carries the flags that outlive the start into the process-wide state:
// /afo sets the folder-add flag (which is on by default, so nothing clears it).
void applyCommandLineFlags(const CommandLine& commandLine, AppState& state);

// The process's current directory.
std::u16string currentDirectory();

// The help box: the designed English text, "Information", system-modal with
// the information icon. Returns the exit code, 0.
int showHelpBox();

// --help and --version: the help text (with the two options added) or the
// program's name and version on standard output. Returns the exit code: 0,
// or 1 when the output could not be written.
int printHelp();
int printVersion();
