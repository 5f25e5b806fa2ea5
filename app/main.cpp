// Quelmor's entry point: the command line, the single-instance hand-over,
// then the player itself.
#include <clocale>
#include <csignal>
#include <cstdio>

#include "app/command_line.h"
#include "app/instance.h"
#include "app/player.h"
#include "core/app_state.h"
#include "core/random.h"
#include "platform/message_box_window.h"
#include "platform/timers.h"

int main(int argc, char** argv) {
    // A closed pipe or socket (the terminal's output, a stream, the display)
    // is an error of the call that wrote to it, not the end of the player.
    // Programs it starts get the default back.
    std::signal(SIGPIPE, SIG_IGN);
    // Character classification follows the user's locale (input method,
    // conversions); numbers keep the C format.
    std::setlocale(LC_CTYPE, "");

    const CommandLine commandLine = parseArguments(processArguments(argc, argv), currentDirectory());
    if (commandLine.printHelp) return printHelp();
    if (commandLine.printVersion) return printVersion();
    installMessageBoxWindow();
    randomGenerator().seed(GetTickCount());

    const std::u16string title = instanceTitle();
    if (commandLine.showHelp) return showHelpBox();
    applyCommandLineFlags(commandLine, appState());
    switch (handOverToRunningPlayer(commandLine, title)) {
        case StartDecision::End:
            return 0;
        case StartDecision::Unanswered:
            std::fputs("quelmor: the running player does not answer\n", stderr);
            return 1;
        case StartDecision::BecomePlayer:
            break;
    }
    return runPlayer(commandLine, title);
}
