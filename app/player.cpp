#include "app/player.h"

#include "platform/message_queue.h"

// Replaced by the start-up work in progress.
int runPlayer(const CommandLine&, const std::u16string&) {
    return 0;
}
void endPlayer() {
    PostQuitMessage(0);
}
void saveSessionFiles() {}
