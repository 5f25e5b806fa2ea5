// The two shell services the panels use: opening a file or folder with the
// desktop's own program, and deleting files after asking the user.
//
// "open" is xdg-open, started without a shell with the path as its one
// argument. The delete asks one Yes/No question through the message-box entry
// point (so tests answer it through the hook), then moves the entries to the
// trash (FOF_ALLOWUNDO, see platform/trash.h) or removes them for good:
// folders with everything below them, symbolic links as links (never what
// they point to), and never a file on another mount below a folder being
// deleted. An entry that has no trash is removed only after a question of its
// own whose focused answer is No. What could not be deleted is named in an
// error box afterwards. GUI thread.
#pragma once

#include <string>

#include "platform/win_types.h"
#include "platform/window_messages.h"

// Opens file with the verb; only "open" (or a null verb) is known. The window
// state is a hint the desktop's program may ignore. Returns a value above 32
// when the program was started, as the shell does; 31 (no association) for
// another verb, 2 (not found) when nothing could be started.
int ShellExecuteW(HWND owner, const char16_t* verb, const char16_t* file, const char16_t* parameters,
                  const char16_t* directory, int show);

constexpr UINT FO_DELETE = 3;
constexpr WORD FOF_NOCONFIRMATION = 0x10;
constexpr WORD FOF_ALLOWUNDO = 0x40;   // to the trash instead of a permanent delete
constexpr WORD FOF_NOERRORUI = 0x400;  // no box for the entries that stayed

struct SHFILEOPSTRUCTW {
    HWND hwnd = 0;             // owner of the confirmation box
    UINT wFunc = 0;            // FO_DELETE only
    const char16_t* pFrom = nullptr;  // paths, each ended by a zero, the list by a second zero
    const char16_t* pTo = nullptr;    // unused
    WORD fFlags = 0;
    BOOL fAnyOperationsAborted = 0;   // set when the user answered No to a question
};

// Runs the operation: 0 when every path was removed or the user declined
// (fAnyOperationsAborted then tells), else the errno of the first failure.
// A path that is already gone counts as removed.
int SHFileOperationW(SHFILEOPSTRUCTW* operation);

// Removes path for good: a folder with its whole tree, a link as a link.
// Entries on another file system below the folder are left alone (and so is
// the folder that holds them). False with errno set when something stayed.
[[nodiscard]] bool deletePermanently(const std::u16string& path);
