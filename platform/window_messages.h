// Message numbers, window styles and the flag words that travel with them.
// The values are the Windows ones: the program's own messages (WM_USER + n,
// 1524, 1525, WM_APP) and stored settings are defined on top of them.
#pragma once

#include "platform/win_types.h"

// ---- Messages ---------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
// A procedure that answers -1 makes createWindow destroy the window and return 0.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_SETCURSOR = 0x0020;
// Sent with lParam pointing at a MINMAXINFO the sender has already filled with defaults.
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
// lParam packs screen x and y; DefWindowProcW answers with frame::hitTest.
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
// wParam is the hit code; DefWindowProcW starts a move for HTCAPTION and a resize for the sizing
// codes.
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr WPARAM PBT_APMQUERYSUSPEND = 0x0000;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
// DefWindowProcW turns Alt+F4 into SC_CLOSE.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
// wParam is one of the SC_ values, with the low four bits free.
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
// lParam points at the proposed RECT and wParam is a WMSZ_ edge; the procedure may change the RECT
// before it is applied.
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
// lParam points at the proposed RECT of a move, which the procedure may change.
constexpr UINT WM_MOVING = 0x0216;
// Paired with WM_EXITSIZEMOVE around each move or resize, whether the platform or the window
// manager runs it.
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_DWMCOMPOSITIONCHANGED = 0x031E;
constexpr UINT WM_DWMNCRENDERINGCHANGED = 0x031F;
constexpr UINT WM_HOTKEY = 0x0312;
// The program's own message numbers start here.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE low word.
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SIZING wParam: the edge being dragged.
constexpr WPARAM WMSZ_LEFT = 1;
// frame's sizingEdge maps each sizing hit code to one of these.
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

// Mouse-message wParam flags.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// One wheel notch.
constexpr int WHEEL_DELTA = 120;

// WM_NCHITTEST results.
constexpr LRESULT HTERROR = -2;
// Values from here down are what frame::hitTest and WM_NCHITTEST return.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
// The sizing codes HTLEFT..HTBOTTOMRIGHT are contiguous, and isSizingCode depends on that.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
// Returned on a frame without WS_THICKFRAME; it does not start a resize.
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;

// WM_SYSCOMMAND wParam (the low four bits are the system's own).
constexpr WPARAM SC_SIZE = 0xF000;
// Compared after masking with 0xFFF0, so 0xF012 still counts as SC_MOVE.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
// Same value as SW_SHOWNORMAL, so a switch can list only one of them.
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
// Same value as SW_SHOWMAXIMIZED; ShowWindow's case for that value covers both.
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
// Never kept in a record's style; it is added on reading when the window is shown.
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// The WS_BORDER and WS_DLGFRAME bits together: 0x00800000 | 0x00400000, so a captioned window has
// WS_BORDER set.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
// Gives a border of 4 and the sizing hit codes; without it the frame cannot be resized.
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

// Extended window styles.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
// Such a window is never activated by ShowWindow and tells the window manager it takes no input.
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Get/SetWindowLongW indices.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
// Reads and writes the record's userData.
constexpr int GWLP_USERDATA = -21;

// SetWindowPos.
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
// A handle value that is not a window; SetWindowPos compares insertAfter against it to set or
// clear WS_EX_TOPMOST.
constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
constexpr HWND HWND_NOTOPMOST = static_cast<HWND>(-2);
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Makes SetWindowPos resend WM_SIZE, repaint and republish size hints after a style change.
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// SystemParametersInfoW and GetSystemMetrics.
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
// GetSystemMetrics answers these with the thick-frame border width.
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;

// GetDCEx flags.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
// Asked for by the default frame painting together with DCX_WINDOW.
constexpr DWORD DCX_USESTYLE = 0x00010000;

// Cursor ids (LoadCursorW with no module).
inline const char16_t* const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const char16_t* const IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const char16_t* const IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const char16_t* const IDC_CROSS = MAKEINTRESOURCEW(32515);
// The sizing cursors, matching the hit codes' directions.
inline const char16_t* const IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const char16_t* const IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const char16_t* const IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const char16_t* const IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const char16_t* const IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const char16_t* const IDC_NO = MAKEINTRESOURCEW(32648);
inline const char16_t* const IDC_HAND = MAKEINTRESOURCEW(32649);
// The numbers behind the ids, for records that keep a cursor id as an int.
constexpr int IDC_ARROW_ID = 32512;

// Icon ids (LoadIconW with no module).
inline const char16_t* const IDI_APPLICATION = MAKEINTRESOURCEW(32512);
// Shares no value with the cursor ids except through IDI_APPLICATION, which has the same number as
// IDC_ARROW.
inline const char16_t* const IDI_WINLOGO = MAKEINTRESOURCEW(32517);

// WM_SETICON / WM_GETICON wParam.
constexpr WPARAM ICON_SMALL = 0;
// Any wParam other than ICON_SMALL is treated as this slot.
constexpr WPARAM ICON_BIG = 1;

// PeekMessageW.
constexpr UINT PM_NOREMOVE = 0x0000;
// Without this flag PeekMessageW leaves the message in the queue.
constexpr UINT PM_REMOVE = 0x0001;

// Data block of WM_COPYDATA (lParam points at it while the message is handled).
struct COPYDATASTRUCT {
    // An application-chosen number; cbData is the size in bytes of the block at lpData.
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    void* lpData = nullptr;
};

// Each sender fills only what it reads back: the drag code and the hint code read ptMinTrackSize,
// the hint code also ptMaxTrackSize, maximizing ptMaxPosition and ptMaxSize.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    // Both a drag and the window manager's hints are held to at least this size.
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// lParam of WM_STYLECHANGED, with the style word before and after the change.
struct STYLESTRUCT {
    DWORD styleOld = 0;
    DWORD styleNew = 0;
};

struct WINDOWINFO {
    // Pre-set to the structure's size, as the Win32 call expects.
    DWORD cbSize = sizeof(WINDOWINFO);
    RECT rcWindow;
    RECT rcClient;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    // GetWindowInfo sets 1 only for the focused window.
    DWORD dwWindowStatus = 0;
    UINT cxWindowBorders = 0;
    UINT cyWindowBorders = 0;
    ATOM atomWindowType = 0;
    WORD wCreatorVersion = 0;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    // The area to repaint, in client coordinates.
    RECT rcPaint;
};

struct WNDCLASSW {
    UINT style = 0;
    // The window procedure for every window of the class; RegisterClassW refuses a class without
    // one.
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    // Becomes the window's big icon at creation unless one is already set.
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char16_t* lpszMenuName = nullptr;
    const char16_t* lpszClassName = nullptr;
};

// lParam of WM_CREATE.
struct CREATESTRUCTW {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = 0;
    // Fields follow the Windows layout, with cy before cx and y before x.
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    const char16_t* lpszName = nullptr;
    const char16_t* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
