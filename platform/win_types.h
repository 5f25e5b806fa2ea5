// The small subset of Windows names that the program is written against.
// Everything above platform/ uses these; the values are the Windows ones,
// because the program's own message numbers and stored settings are built on them.
#pragma once

#include <cstdint>

using HWND = std::uintptr_t;       // window handle; 0 means none
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
// A wait without a time limit.
constexpr DWORD INFINITE = 0xFFFFFFFF;
using LONG = std::int32_t;
using BOOL = int;
using BYTE = std::uint8_t;
using COLORREF = std::uint32_t;    // 0x00BBGGRR

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// Message box flags and answers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Hotkey modifier bits.
constexpr UINT MOD_ALT = 0x1;
constexpr UINT MOD_CONTROL = 0x2;
constexpr UINT MOD_SHIFT = 0x4;
constexpr UINT MOD_WIN = 0x8;

// System error codes the program looks at.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_ALREADY_EXISTS = 183;

// ---- Window system and drawing handles -------------------------------------

using WORD = std::uint16_t;
using ATOM = std::uint16_t;
using INT = int;
using ULONG = std::uint32_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using COLOR16 = std::uint16_t;

// Opaque handles. Each points at a record owned by platform/; 0 (null) means none.
struct GdiObject;
struct DeviceContext;
struct MenuRecord;
struct CursorRecord;
struct ModuleRecord;
using HGDIOBJ = GdiObject*;
using HBITMAP = GdiObject*;
using HFONT = GdiObject*;
using HBRUSH = GdiObject*;
using HICON = GdiObject*;
using HRGN = GdiObject*;
using HDC = DeviceContext*;
using HMENU = MenuRecord*;
using HCURSOR = CursorRecord*;
using HINSTANCE = ModuleRecord*;
using HMODULE = ModuleRecord*;
using HANDLE = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

constexpr WORD LOWORD(std::uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr LONG MAKELONG(unsigned low, unsigned high) {
    return static_cast<LONG>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high)));
}
constexpr LPARAM MAKELPARAM(unsigned low, unsigned high) {
    return static_cast<LPARAM>(MAKELONG(low, high));
}
// Signed client coordinates packed into an lParam.
constexpr int GET_X_LPARAM(LPARAM value) {
    return static_cast<std::int16_t>(value & 0xFFFF);
}
constexpr int GET_Y_LPARAM(LPARAM value) {
    return static_cast<std::int16_t>((value >> 16) & 0xFFFF);
}
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM value) {
    return static_cast<short>(HIWORD(value));
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// Integer resource ids travel in pointer-sized names, as on Windows.
inline const char16_t* MAKEINTRESOURCEW(unsigned id) {
    return reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(id & 0xFFFF));
}
inline bool IS_INTRESOURCE(const void* name) {
    return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
