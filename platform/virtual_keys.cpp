/*
 * Ties the program's virtual-key codes to X keysyms and PC scan codes through one constant table
 * whose row order decides every tie. Lookups by keysym and by scan code scan the rows in order and
 * take the first match. Lookups by code use a 256-slot array, built on the first call from the
 * first row of each code. MapVirtualKeyW and GetKeyNameTextW are thin layers over these lookups;
 * the second passes the code it finds to virtualKeyName.
 */
#include "platform/virtual_keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

#include "platform/key_names.h"

namespace {

// One row per keysym, so a code can own several rows. Ties go to the earlier row: XK_Shift_L
// yields VK_SHIFT and not VK_LSHIFT, and non-extended scan 0x52 yields VK_NUMPAD0 and not the
// keypad Insert row that follows it. Scan 0 marks a key with no scan code (VK_HELP, VK_SEPARATOR).
// 0x37 is shared by VK_SNAPSHOT and VK_MULTIPLY and is told apart only by the extended flag.
struct KeyRow {
    UINT code;
    std::uint32_t keysym;
    BYTE scan;
    bool extended;
};

// Order matters: the first row of a code presses it, the first row of a keysym
// gives its code, and the first row of a scan code gives the code it names.
constexpr KeyRow keyRows[] = {
    {VK_BACK, XK_BackSpace, 0x0E, false},
    {VK_TAB, XK_Tab, 0x0F, false},
    {VK_TAB, XK_ISO_Left_Tab, 0x0F, false},
    {VK_CLEAR, XK_KP_Begin, 0x4C, false},
    {VK_RETURN, XK_Return, 0x1C, false},
    {VK_RETURN, XK_KP_Enter, 0x1C, true},
    {VK_SHIFT, XK_Shift_L, 0x2A, false},
    {VK_SHIFT, XK_Shift_R, 0x36, false},
    {VK_CONTROL, XK_Control_L, 0x1D, false},
    {VK_CONTROL, XK_Control_R, 0x1D, true},
    {VK_MENU, XK_Alt_L, 0x38, false},
    {VK_MENU, XK_Alt_R, 0x38, true},
    {VK_MENU, XK_Meta_L, 0x38, false},
    {VK_MENU, XK_ISO_Level3_Shift, 0x38, true},
    {VK_PAUSE, XK_Pause, 0x45, false},
    {VK_CAPITAL, XK_Caps_Lock, 0x3A, false},
    {VK_ESCAPE, XK_Escape, 0x01, false},
    {VK_SPACE, XK_space, 0x39, false},
    {VK_PRIOR, XK_Prior, 0x49, true},
    {VK_NEXT, XK_Next, 0x51, true},
    {VK_END, XK_End, 0x4F, true},
    {VK_HOME, XK_Home, 0x47, true},
    {VK_LEFT, XK_Left, 0x4B, true},
    {VK_UP, XK_Up, 0x48, true},
    {VK_RIGHT, XK_Right, 0x4D, true},
    {VK_DOWN, XK_Down, 0x50, true},
    {VK_SNAPSHOT, XK_Print, 0x37, true},
    {VK_INSERT, XK_Insert, 0x52, true},
    {VK_DELETE, XK_Delete, 0x53, true},
    {VK_HELP, XK_Help, 0, false},
    {'0', XK_0, 0x0B, false},
    {'1', XK_1, 0x02, false},
    {'2', XK_2, 0x03, false},
    {'3', XK_3, 0x04, false},
    {'4', XK_4, 0x05, false},
    {'5', XK_5, 0x06, false},
    {'6', XK_6, 0x07, false},
    {'7', XK_7, 0x08, false},
    {'8', XK_8, 0x09, false},
    {'9', XK_9, 0x0A, false},
    {'A', XK_a, 0x1E, false},
    {'B', XK_b, 0x30, false},
    {'C', XK_c, 0x2E, false},
    {'D', XK_d, 0x20, false},
    {'E', XK_e, 0x12, false},
    {'F', XK_f, 0x21, false},
    {'G', XK_g, 0x22, false},
    {'H', XK_h, 0x23, false},
    {'I', XK_i, 0x17, false},
    {'J', XK_j, 0x24, false},
    {'K', XK_k, 0x25, false},
    {'L', XK_l, 0x26, false},
    {'M', XK_m, 0x32, false},
    {'N', XK_n, 0x31, false},
    {'O', XK_o, 0x18, false},
    {'P', XK_p, 0x19, false},
    {'Q', XK_q, 0x10, false},
    {'R', XK_r, 0x13, false},
    {'S', XK_s, 0x1F, false},
    {'T', XK_t, 0x14, false},
    {'U', XK_u, 0x16, false},
    {'V', XK_v, 0x2F, false},
    {'W', XK_w, 0x11, false},
    {'X', XK_x, 0x2D, false},
    {'Y', XK_y, 0x15, false},
    {'Z', XK_z, 0x2C, false},
    {VK_LWIN, XK_Super_L, 0x5B, true},
    {VK_RWIN, XK_Super_R, 0x5C, true},
    {VK_APPS, XK_Menu, 0x5D, true},
    {VK_SLEEP, XF86XK_Sleep, 0x5F, true},
    {VK_NUMPAD0, XK_KP_0, 0x52, false},
    {VK_NUMPAD0 + 1, XK_KP_1, 0x4F, false},
    {VK_NUMPAD0 + 2, XK_KP_2, 0x50, false},
    {VK_NUMPAD0 + 3, XK_KP_3, 0x51, false},
    {VK_NUMPAD0 + 4, XK_KP_4, 0x4B, false},
    {VK_NUMPAD0 + 5, XK_KP_5, 0x4C, false},
    {VK_NUMPAD0 + 6, XK_KP_6, 0x4D, false},
    {VK_NUMPAD0 + 7, XK_KP_7, 0x47, false},
    {VK_NUMPAD0 + 8, XK_KP_8, 0x48, false},
    {VK_NUMPAD9, XK_KP_9, 0x49, false},
    {VK_MULTIPLY, XK_KP_Multiply, 0x37, false},
    {VK_ADD, XK_KP_Add, 0x4E, false},
    {VK_SEPARATOR, XK_KP_Separator, 0, false},
    {VK_SUBTRACT, XK_KP_Subtract, 0x4A, false},
    {VK_DECIMAL, XK_KP_Decimal, 0x53, false},
    {VK_DIVIDE, XK_KP_Divide, 0x35, true},
    // The keypad without Num Lock: the navigation codes, not extended.
    {VK_INSERT, XK_KP_Insert, 0x52, false},
    {VK_END, XK_KP_End, 0x4F, false},
    {VK_DOWN, XK_KP_Down, 0x50, false},
    {VK_NEXT, XK_KP_Next, 0x51, false},
    {VK_LEFT, XK_KP_Left, 0x4B, false},
    {VK_RIGHT, XK_KP_Right, 0x4D, false},
    {VK_HOME, XK_KP_Home, 0x47, false},
    {VK_UP, XK_KP_Up, 0x48, false},
    {VK_PRIOR, XK_KP_Prior, 0x49, false},
    {VK_DELETE, XK_KP_Delete, 0x53, false},
    {VK_F1, XK_F1, 0x3B, false},
    {VK_F2, XK_F2, 0x3C, false},
    {VK_F3, XK_F3, 0x3D, false},
    {VK_F4, XK_F4, 0x3E, false},
    {VK_F5, XK_F5, 0x3F, false},
    {VK_F6, XK_F6, 0x40, false},
    {VK_F7, XK_F7, 0x41, false},
    {VK_F8, XK_F8, 0x42, false},
    {VK_F9, XK_F9, 0x43, false},
    {VK_F10, XK_F10, 0x44, false},
    {VK_F11, XK_F11, 0x57, false},
    {VK_F12, XK_F12, 0x58, false},
    {VK_F12 + 1, XK_F13, 0x64, false},
    {VK_F12 + 2, XK_F14, 0x65, false},
    {VK_F12 + 3, XK_F15, 0x66, false},
    {VK_F12 + 4, XK_F16, 0x67, false},
    {VK_F12 + 5, XK_F17, 0x68, false},
    {VK_F12 + 6, XK_F18, 0x69, false},
    {VK_F12 + 7, XK_F19, 0x6A, false},
    {VK_F12 + 8, XK_F20, 0x6B, false},
    {VK_F12 + 9, XK_F21, 0x6C, false},
    {VK_F12 + 10, XK_F22, 0x6D, false},
    {VK_F12 + 11, XK_F23, 0x6E, false},
    {VK_F24, XK_F24, 0x76, false},
    {VK_NUMLOCK, XK_Num_Lock, 0x45, true},
    {VK_SCROLL, XK_Scroll_Lock, 0x46, false},
    {VK_LSHIFT, XK_Shift_L, 0x2A, false},
    {VK_RSHIFT, XK_Shift_R, 0x36, false},
    {VK_LCONTROL, XK_Control_L, 0x1D, false},
    {VK_RCONTROL, XK_Control_R, 0x1D, true},
    {VK_LMENU, XK_Alt_L, 0x38, false},
    {VK_RMENU, XK_Alt_R, 0x38, true},
    {VK_BROWSER_BACK, XF86XK_Back, 0x6A, true},
    {VK_BROWSER_FORWARD, XF86XK_Forward, 0x69, true},
    {VK_BROWSER_REFRESH, XF86XK_Refresh, 0x67, true},
    {VK_BROWSER_STOP, XF86XK_Stop, 0x68, true},
    {VK_BROWSER_SEARCH, XF86XK_Search, 0x65, true},
    {VK_BROWSER_FAVORITES, XF86XK_Favorites, 0x66, true},
    {VK_BROWSER_HOME, XF86XK_HomePage, 0x32, true},
    {VK_VOLUME_MUTE, XF86XK_AudioMute, 0x20, true},
    {VK_VOLUME_DOWN, XF86XK_AudioLowerVolume, 0x2E, true},
    {VK_VOLUME_UP, XF86XK_AudioRaiseVolume, 0x30, true},
    {VK_MEDIA_NEXT_TRACK, XF86XK_AudioNext, 0x19, true},
    {VK_MEDIA_PREV_TRACK, XF86XK_AudioPrev, 0x10, true},
    {VK_MEDIA_STOP, XF86XK_AudioStop, 0x24, true},
    {VK_MEDIA_PLAY_PAUSE, XF86XK_AudioPlay, 0x22, true},
    {VK_MEDIA_PLAY_PAUSE, XF86XK_AudioPause, 0x22, true},
    {VK_LAUNCH_MAIL, XF86XK_Mail, 0x6C, true},
    {VK_LAUNCH_MEDIA_SELECT, XF86XK_AudioMedia, 0x6D, true},
    {VK_LAUNCH_APP1, XF86XK_MyComputer, 0x6B, true},
    {VK_LAUNCH_APP2, XF86XK_Calculator, 0x21, true},
    {VK_OEM_1, XK_semicolon, 0x27, false},
    {VK_OEM_PLUS, XK_equal, 0x0D, false},
    {VK_OEM_COMMA, XK_comma, 0x33, false},
    {VK_OEM_MINUS, XK_minus, 0x0C, false},
    {VK_OEM_PERIOD, XK_period, 0x34, false},
    {VK_OEM_2, XK_slash, 0x35, false},
    {VK_OEM_3, XK_grave, 0x29, false},
    {VK_OEM_4, XK_bracketleft, 0x1A, false},
    {VK_OEM_5, XK_backslash, 0x2B, false},
    {VK_OEM_6, XK_bracketright, 0x1B, false},
    {VK_OEM_7, XK_apostrophe, 0x28, false},
    {VK_OEM_102, XK_less, 0x56, false},
};

// Upper-case letters arrive when Shift or Caps Lock is part of the lookup.
std::uint32_t foldKeysym(std::uint32_t keysym) {
    // The table lists only lower-case letters, so XK_Q becomes XK_q and then 'Q'. Other keysyms,
    // accented capitals among them, pass through unchanged.
    if (keysym >= XK_A && keysym <= XK_Z) return keysym - XK_A + XK_a;
    return keysym;
}

}  // namespace

VirtualKeyInfo keyInfoFromKeysym(std::uint32_t keysym) {
    // Because of the fold, the keysym returned is the row's lower-case one, not the one passed in.
    // A keysym that no row has gives a zeroed record, so code 0.
    keysym = foldKeysym(keysym);
    for (const KeyRow& row : keyRows) {
        if (row.keysym == keysym) return {row.code, row.keysym, row.scan, row.extended};
    }
    return {};
}

UINT virtualKeyFromKeysym(std::uint32_t keysym) {
    return keyInfoFromKeysym(keysym).code;
}

const VirtualKeyInfo* virtualKeyInfo(UINT code) {
    // Built once from the rows so callers get a stable record.
    static const auto infos = [] {
        // The {} zeroes every slot, so code 0 marks an empty slot. The test on it keeps only the
        // first row of each code: VK_INSERT gets XK_Insert, extended 0x52, rather than
        // XK_KP_Insert. Codes of 256 or more are skipped.
        std::array<VirtualKeyInfo, 256> built{};
        for (const KeyRow& row : keyRows) {
            if (row.code < built.size() && built[row.code].code == 0) {
                built[row.code] = {row.code, row.keysym, row.scan, row.extended};
            }
        }
        return built;
    }();
    // Code 0 is refused explicitly because slot 0 always reads as empty. The pointer handed out
    // points into the static array, so it stays valid for the rest of the run.
    if (code == 0 || code >= infos.size() || infos[code].code == 0) return nullptr;
    return &infos[code];
}

std::uint32_t keysymFromVirtualKey(UINT code) {
    const VirtualKeyInfo* info = virtualKeyInfo(code);
    return info ? info->keysym : 0;
}

UINT virtualKeyFromScanCode(BYTE scanCode, bool extended) {
    // Refusing scan 0 keeps the keys without a scan code, such as VK_HELP, from answering to it.
    if (scanCode == 0) return 0;
    for (const KeyRow& row : keyRows) {
        // Both the scan code and the extended flag must match: 0x52 with extended gives VK_INSERT,
        // and without it gives VK_NUMPAD0.
        if (row.scan == scanCode && row.extended == extended) return row.code;
    }
    return 0;
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    if (mapType == MAPVK_VK_TO_VSC) {
        const VirtualKeyInfo* info = virtualKeyInfo(code);
        // The scan code comes from the code's first row and carries no extended flag: VK_LCONTROL
        // and VK_RCONTROL both give 0x1D.
        return info ? info->scanCode : 0;
    }
    // The code is cut to 8 bits and looked up among non-extended rows only, so 0x1D gives
    // VK_CONTROL. Any other mapType gives 0.
    if (mapType == MAPVK_VSC_TO_VK) return virtualKeyFromScanCode(static_cast<BYTE>(code), false);
    return 0;
}

int GetKeyNameTextW(LONG lParam, char16_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // The empty string is written first, so a key that has no name still leaves a terminated
    // buffer.
    buffer[0] = 0;
    // For example, lParam 0x011D0000 gives scan 0x1D with extended set. The first such row is
    // VK_CONTROL's Control_R row, so the name is virtualKeyName(VK_CONTROL, true).
    const auto scan = static_cast<BYTE>((lParam >> 16) & 0xFF);
    const bool extended = (lParam >> 24) & 1;
    // A key without an extended twin answers to both forms, as the keyboard
    // layout's name table does.
    UINT code = virtualKeyFromScanCode(scan, extended);
    // Extended 0x39 has no row, so it falls back to VK_SPACE; the original extended flag is still
    // passed on for the name.
    if (!code && extended) code = virtualKeyFromScanCode(scan, false);
    const std::u16string name = code ? virtualKeyName(code, extended) : std::u16string();
    // One unit is kept for the terminator: size 1 gives count 0 and only the terminator. A longer
    // name is cut short, and the cut length is returned.
    const int count = std::min(static_cast<int>(name.size()), size - 1);
    std::copy_n(name.data(), count, buffer);
    buffer[count] = 0;
    return count;
}
