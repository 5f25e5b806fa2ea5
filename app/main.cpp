// Quelmor's entry point: the command line, the single-instance hand-over,
// then the player itself.
#include <clocale>

#include "app/command_line.h"
#include "app/instance.h"
#include "app/player.h"
#include "core/app_state.h"
#include "core/random.h"
#include "platform/message_box_window.h"
#include "platform/timers.h"

int main(int argc, char** argv) {
    // Character classification follows the user's locale (input method,
    // conversions); numbers keep the C format.
    std::setlocale(LC_CTYPE, "");
    installMessageBoxWindow();
    randomGenerator().seed(GetTickCount());

    const std::u16string title = instanceTitle();
    const CommandLine commandLine = parseArguments(processArguments(argc, argv), currentDirectory());
    if (commandLine.showHelp) return showHelpBox();
    applyCommandLineFlags(commandLine, appState());
    if (handOverToRunningPlayer(commandLine, title) == StartDecision::End) return 0;
    return runPlayer(commandLine, title);
}
