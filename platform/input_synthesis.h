// Synthesized keyboard and mouse input (XTEST): the events go through the X
// server exactly like a real device's, so the program sees them as input.
// Used by tests and by tools that press keys for the user.
#pragma once

#include "platform/window_messages.h"

constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 0x0020;
constexpr DWORD MOUSEEVENTF_MIDDLEUP = 0x0040;
constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;

// Presses or releases the key of a virtual-key code.
void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);
// MOUSEEVENTF_ABSOLUTE takes dx, dy as screen pixels (not the 0..65535 scale);
// otherwise a move is relative. The wheel turns data / 120 notches.
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extraInfo);
// True when the server offers XTEST.
bool inputSynthesisAvailable();
