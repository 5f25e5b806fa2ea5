// Single instance: the title a running player is found by, and the request a
// second start hands over to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window_messages.h"

enum class HandOverMode : std::uint8_t {
    Open = 0,        // no modifier
    OpenNearby = 1,  // /a
    Follow = 2,      // /f
    Add = 3,         // /add
};

// Sent as the data block of WM_COPYDATA; zero-filled before use.
struct HandOverRecord {
    HandOverMode mode = HandOverMode::Open;
    std::uint8_t sFlag = 0;   // /s was given; carried, never acted on
    char16_t path[260] = {};  // at most 259 units and a terminator
};
static_assert(sizeof(HandOverRecord) == 522, "the hand-over record is 522 bytes");
static_assert(offsetof(HandOverRecord, path) == 2, "the path follows the two flag bytes");

// The program's version, as the window title and --version show it.
inline constexpr std::u16string_view ProgramVersion = u"1.0.5";

// The executable's file name without folder and without the part from its
// last "." on, followed by " 1.0.5". Window class, window title and the name
// a running player is found by.
std::u16string instanceTitleFor(std::u16string_view executablePath);
std::u16string instanceTitle();

// The record of a WM_COPYDATA message, or null when its size is not exactly
// that of a HandOverRecord (such messages are ignored).
// The record is read as received: its path is not trusted to be terminated.
const HandOverRecord* handOverFromCopyData(LPARAM lParam);

// The path of a record, read within the record's 260 units and no further.
// A path without a terminator inside the record is not a path: the result is
// then empty, as for a record without a path.
std::u16string handOverPath(const HandOverRecord& record);

struct CommandLine;

enum class StartDecision {
    BecomePlayer,  // no player runs, or /fs was given
    End,           // a player runs: the request (if any) has been handed over
    Unanswered,    // a player holds the name but did not take the start in time
};

// Finds a running player by the title; unless the command line forces a new
// player, hands its path over (a start without a path hands nothing over) and
// tells the caller to end.
StartDecision handOverToRunningPlayer(const CommandLine& commandLine, const std::u16string& title);
