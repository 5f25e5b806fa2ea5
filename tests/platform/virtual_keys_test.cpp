// The one virtual-key table, read both ways, and the key names built on it.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "platform/virtual_keys.h"

namespace {

// Every code from 1 to 255 that has a keysym must map back to itself; codes without a keysym are
// skipped, and more than 120 codes must have one.
TEST(VirtualKeys, EveryCodeRoundTripsThroughItsKeysym) {
    int codes = 0;
    for (UINT code = 1; code < 256; ++code) {
        const std::uint32_t keysym = keysymFromVirtualKey(code);
        if (!keysym) continue;
        ++codes;
        // The side-specific modifier codes share keysyms with the plain ones.
        const UINT back = virtualKeyFromKeysym(keysym);
        // VK_LSHIFT to VK_RMENU are left/right pairs for Shift, Control and Alt, so halving the
        // offset picks the plain code: VK_RCONTROL is VK_LSHIFT + 3, 3 / 2 = 1, and VK_SHIFT + 1
        // is VK_CONTROL.
        if (code >= VK_LSHIFT && code <= VK_RMENU) {
            EXPECT_EQ(back, VK_SHIFT + (code - VK_LSHIFT) / 2) << code;
        } else {
            EXPECT_EQ(back, code) << code;
        }
    }
    EXPECT_GT(codes, 120);
}

// Upper and lower case letters fold onto one code, keypad keysyms fold onto navigation or numpad
// codes, and a keysym with no code gives 0.
TEST(VirtualKeys, KeysymsFoldOntoTheirCodes) {
    struct Case {
        std::uint32_t keysym;
        UINT code;
    } cases[] = {{XK_a, 'A'}, {XK_A, 'A'}, {XK_KP_Home, VK_HOME}, {XK_KP_7, VK_NUMPAD0 + 7},
                 {XK_ISO_Left_Tab, VK_TAB}, {XK_Shift_R, VK_SHIFT}, {XK_KP_Enter, VK_RETURN}, {XK_EuroSign, 0}};
    for (const Case& c : cases) EXPECT_EQ(virtualKeyFromKeysym(c.keysym), c.code) << c.keysym;
}

TEST(VirtualKeys, ScanCodesAndNamesFollowTheExtendedBit) {
    // The extended bit tells the navigation block from the keypad.
    EXPECT_EQ(MapVirtualKeyW(VK_HOME, MAPVK_VK_TO_VSC), 0x47u);
    EXPECT_EQ(virtualKeyFromScanCode(0x47, true), VK_HOME);
    // Without the extended bit, the same scan code means keypad 7.
    EXPECT_EQ(virtualKeyFromScanCode(0x47, false), VK_NUMPAD0 + 7);
    struct Case {
        UINT code;
        bool extended;
        std::u16string name;
    } cases[] = {{'A', true, u"A"},        {VK_HOME, true, u"Home"},   {VK_HOME, false, u"Num 7"},
                 {VK_F5, false, u"F5"},    {VK_DIVIDE, true, u"Num /"}, {VK_NUMLOCK, true, u"Num Lock"},
                 {VK_RETURN, true, u"Num Enter"}, {VK_OEM_COMMA, true, u","}};
    for (const Case& c : cases) {
        // GetKeyNameTextW reads the scan code from bits 16 to 23 and the extended flag from bit
        // 24; the low bit is a repeat count of 1. For Home with the extended flag this gives
        // 0x01470001.
        const LONG lParam = static_cast<LONG>(MapVirtualKeyW(c.code, MAPVK_VK_TO_VSC) << 16 | 1u |
                                              (c.extended ? 1u << 24 : 0u));
        char16_t buffer[520];
        const int length = GetKeyNameTextW(lParam, buffer, 520);
        EXPECT_EQ(std::u16string(buffer, static_cast<std::size_t>(length)), c.name) << c.code;
    }
    // A three-unit buffer holds two characters and the terminator, so the name is cut to "Ho" and
    // the length returned is 2.
    char16_t tiny[3];
    EXPECT_EQ(GetKeyNameTextW(0x47 << 16 | 1 << 24, tiny, 3), 2);
    EXPECT_EQ(std::u16string(tiny), u"Ho");
}

}  // namespace
