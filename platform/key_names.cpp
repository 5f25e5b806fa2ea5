/*
 * Turns a virtual-key code into its display caption. Digits and capital letters name themselves,
 * keypad digits and function keys come from their offset within their code range, and every other
 * code is found by a linear search of a fixed caption table. Codes not covered give an empty
 * string; the extended flag matters only for VK_RETURN.
 */
#include "platform/key_names.h"

#include <array>

#include "platform/virtual_key_codes.h"

namespace {

// One row of the lookup table: a virtual-key code and the caption it shows.
struct KeyCaption {
    UINT code;
    const char16_t* name;
};

// Searched front to back, so the first row with a matching code wins. The left-side modifier codes
// share the plain caption of their shared code ("Shift", "Ctrl", "Alt"), while the right-side ones
// are named apart.
constexpr std::array<KeyCaption, 58> Captions{{
    {VK_CANCEL, u"Break"},        {VK_BACK, u"Backspace"},       {VK_TAB, u"Tab"},
    {VK_CLEAR, u"Num 5"},         {VK_RETURN, u"Enter"},         {VK_SHIFT, u"Shift"},
    {VK_CONTROL, u"Ctrl"},        {VK_MENU, u"Alt"},             {VK_PAUSE, u"Pause"},
    {VK_CAPITAL, u"Caps Lock"},   {VK_ESCAPE, u"Esc"},           {VK_SPACE, u"Space"},
    {VK_PRIOR, u"Page Up"},       {VK_NEXT, u"Page Down"},       {VK_END, u"End"},
    {VK_HOME, u"Home"},           {VK_LEFT, u"Left"},            {VK_UP, u"Up"},
    {VK_RIGHT, u"Right"},         {VK_DOWN, u"Down"},            {VK_SNAPSHOT, u"Prnt Scrn"},
    {VK_INSERT, u"Insert"},       {VK_DELETE, u"Delete"},        {VK_HELP, u"Help"},
    {VK_LWIN, u"Left Windows"},   {VK_RWIN, u"Right Windows"},   {VK_APPS, u"Application"},
    {VK_MULTIPLY, u"Num *"},      {VK_ADD, u"Num +"},            {VK_SEPARATOR, u"Num ,"},
    {VK_SUBTRACT, u"Num -"},      {VK_DECIMAL, u"Num Del"},      {VK_DIVIDE, u"Num /"},
    {VK_NUMLOCK, u"Num Lock"},    {VK_SCROLL, u"Scroll Lock"},   {VK_LSHIFT, u"Shift"},
    {VK_RSHIFT, u"Right Shift"},  {VK_LCONTROL, u"Ctrl"},        {VK_RCONTROL, u"Right Ctrl"},
    {VK_LMENU, u"Alt"},           {VK_RMENU, u"Right Alt"},      {VK_OEM_1, u";"},
    {VK_OEM_PLUS, u"="},          {VK_OEM_COMMA, u","},          {VK_OEM_MINUS, u"-"},
    {VK_OEM_PERIOD, u"."},        {VK_OEM_2, u"/"},              {VK_OEM_3, u"`"},
    {VK_OEM_4, u"["},             {VK_OEM_5, u"\\"},             {VK_OEM_6, u"]"},
    {VK_OEM_7, u"'"},             {VK_OEM_102, u"\\"},           {VK_SELECT, u"Select"},
    {VK_PRINT, u"Print"},         {VK_SLEEP, u"Sleep"},          {VK_LAUNCH_MAIL, u"Launch Mail"},
    {VK_VOLUME_MUTE, u"Volume Mute"},
}};

// Keypad digits without Num Lock read as the navigation keys they double as.
constexpr std::array<const char16_t*, 10> KeypadDigits{
    u"Num 0", u"Num 1", u"Num 2", u"Num 3", u"Num 4", u"Num 5", u"Num 6", u"Num 7", u"Num 8", u"Num 9"};

}  // namespace

std::u16string virtualKeyName(UINT code, bool extended) {
    // Virtual-key codes for digits and letters equal their ASCII characters, so the code itself is
    // the caption; 'K' gives u"K".
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::u16string(1, char16_t(code));
    // Indexed by offset from VK_NUMPAD0, so VK_NUMPAD3 gives KeypadDigits[3], u"Num 3".
    if (code >= VK_NUMPAD0 && code <= VK_NUMPAD9) return KeypadDigits[code - VK_NUMPAD0];
    if (code >= VK_F1 && code <= VK_F24) {
        // Built by appending: GCC 12 at -O3 reports a false overlap for
        // "F" + std::u16string, and warnings are errors here.
        const UINT number = code - VK_F1 + 1;
        // VK_F12 gives number 12, so a tens digit '1' then a units digit '2' make u"F12". VK_F7
        // gives 7, skips the tens digit, and makes u"F7".
        std::u16string name = u"F";
        if (number >= 10) name.push_back(char16_t(u'0' + number / 10));
        name.push_back(char16_t(u'0' + number % 10));
        return name;
    }
    // The function-key range is handled above, so this search only sees the remaining codes.
    for (const auto& caption : Captions) {
        if (caption.code != code) continue;
        // The Enter of the keypad is the non-extended one's twin.
        if (code == VK_RETURN && extended) return u"Num Enter";
        // For every code except an extended VK_RETURN, the table caption is returned as found.
        return caption.name;
    }
    // Callers get an empty caption for any code that neither the ranges above nor the table cover.
    return u"";
}
