// Keyboard layouts and the layout switcher's key, on X11.
//
// X keeps one layout for the whole desktop: the active XKB group of the core
// keyboard. The input language of the foreground window is therefore the
// language of that group, and asking the foreground window for the next
// input language selects the next group.
//
// The switcher's key is a grab of the key with any modifiers on the root
// window, so none of its presses and releases reach other programs; each one
// goes to the switcher's procedure instead. While the key is Caps Lock or Num
// Lock, its lock state is held where it was.
//
// The switcher's named mark is an X selection named after it, owned by a
// small window of the process that runs the switcher; only one client of the
// server can own it at a time, and it goes away with its owner.
//
// GUI thread only. Without a display every call fails softly.
#pragma once

#include <cstdint>

#include "platform/window_messages.h"

// Language identifiers of the layouts the player knows: ru 1049, us and gb
// 1033, jp 1041; 0 for any other layout, or without a display.
WORD foregroundKeyboardLanguage();
// Selects the next layout group, after the last the first. False when the
// keyboard has a single group.
bool selectNextKeyboardLayout();

// Called with WM_KEYDOWN or WM_KEYUP for each press and release of the
// switcher's key, WM_SYSKEYDOWN or WM_SYSKEYUP while Alt (without Ctrl) is
// held.
using SwitcherKeyProcedure = void (*)(UINT message);
// Takes the key away from every program. False when the key has no place on
// this keyboard or another program holds a grab on it.
bool grabSwitcherKey(UINT virtualKey, SwitcherKeyProcedure procedure);
void releaseSwitcherKey();

// 0 when no mark could be made; alreadyExists tells that another client
// (another running player) owns it.
using NamedMark = std::uintptr_t;
NamedMark createNamedMark(const char16_t* name, bool& alreadyExists);
void closeNamedMark(NamedMark mark);
