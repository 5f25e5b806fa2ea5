#include "app/hand_over.h"

// Replaced by the hand-over work in progress.
void processHandOver(const HandOverRecord&) {}
void emptyPlayListForReplacement() {}
void openTypedLocation(const std::u16string&) {}
