// The one entry point through which the program shows message boxes.
//
// Tests install a hook that records every box and answers it, so no test can
// block on a window. Without a hook the box is shown by the installed presenter
// (the window system's modal box); without either it is written to stderr and
// answered with the safe choice (unansweredMessageBoxResult).
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

// The second button (No of Yes/No) has the focus when the box opens, for a
// question whose safe answer is No.
constexpr UINT MB_DEFBUTTON2 = 0x100;

struct MessageBoxRecord {
    HWND owner = 0;
    std::u16string text;
    std::u16string caption;
    UINT flags = 0;
};

// Returns IDOK, IDYES, IDNO, ... as the box was answered.
using MessageBoxHandler = std::function<int(const MessageBoxRecord&)>;

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT flags);
// 8-bit texts in the ANSI code page (UTF-8 here).
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT flags);

// The answer of a box that could not be shown or was closed without a choice:
// the choice that changes nothing (No for Yes/No, Cancel for OK/Cancel, OK for
// a plain box), so a confirmation is never taken as given.
int unansweredMessageBoxResult(UINT flags);

// The hook wins over the presenter. Passing an empty function removes it.
// Both return the previous handler so a scope can restore it.
MessageBoxHandler setMessageBoxHook(MessageBoxHandler hook);
MessageBoxHandler setMessageBoxPresenter(MessageBoxHandler presenter);

// Whether this thread waits for the answer of a box now (its loop runs inside
// the box). Requests from other programs are held while it does, so that none
// of them opens a box inside another box's loop.
bool messageBoxOpen();
// Called on a thread whenever the last box it waited for has been answered.
// Passing an empty function removes it.
void setMessageBoxesClosedHandler(std::function<void()> handler);
