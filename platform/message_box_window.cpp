// The modal message box window behind MessageBoxW.
#include "platform/message_box_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <vector>

#include "platform/buffered_paint.h"
#include "platform/code_page.h"
#include "platform/device_context.h"
#include "platform/gdi_internal.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/message_loop_internal.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/text_drawing.h"
#include "platform/window_record.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

// Layout metrics in client pixels; the caption strip is drawn inside the client area.
constexpr int captionHeight = 22;
constexpr int margin = 14;
constexpr int iconSize = 32;
constexpr int buttonWidth = 80;
constexpr int buttonHeight = 24;
constexpr int buttonGap = 8;
constexpr int textWidthLimit = 420;
constexpr COLORREF captionColour = RGB(0x3C, 0x4A, 0x5E);
constexpr COLORREF faceColour = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF buttonFace = RGB(0xE1, 0xE1, 0xE1);
constexpr COLORREF buttonEdge = RGB(0xAD, 0xAD, 0xAD);
constexpr COLORREF focusEdge = RGB(0x00, 0x78, 0xD7);

enum class IconKind { Plain, Information, Warning, Error, Question };

// key is the lower-case letter that answers this button from the keyboard, 0 for none. rect is
// filled in by layout.
struct Button {
    const char16_t* label;
    int answer;
    char16_t key;
    RECT rect;
};

// State of one open box, living on showBox's stack; boxProcedure reaches it through active. focus
// and pressed index buttons, and pressed is -1 while no button is held. answer stays 0 until a
// choice ends the loop.
struct Box {
    HWND window = 0;
    std::u16string text;
    std::u16string caption;
    IconKind icon = IconKind::Plain;
    std::vector<Button> buttons;
    int focus = 0;
    int pressed = -1;
    int cancelAnswer = 0;  // 0: the box cannot be dismissed without a choice
    int answer = 0;
    RECT textRect;
    int width = 0;
    int height = 0;
    HFONT font = nullptr;
    HFONT captionFont = nullptr;
};

// The box whose loop runs now. showBox saves the outer one and restores it afterwards, so a box
// raised inside another box's loop nests.
Box* active = nullptr;

// Only the 0xF0 bits of the flags choose the icon; any other value there gives no icon.
IconKind iconFor(UINT flags) {
    switch (flags & 0xF0) {
    case MB_ICONINFORMATION: return IconKind::Information;
    case MB_ICONWARNING: return IconKind::Warning;
    case MB_ICONERROR: return IconKind::Error;
    case MB_ICONQUESTION: return IconKind::Question;
    default: return IconKind::Plain;
    }
}

// The low four bits choose the buttons, and any value other than Yes/No or OK/Cancel gives a
// single OK. Yes/No leaves cancelAnswer at 0, so Escape and closing choose nothing.
void chooseButtons(Box& box, UINT flags) {
    switch (flags & 0xF) {
    case MB_YESNO:
        box.buttons = {{u"&Yes", IDYES, u'y', {}}, {u"&No", IDNO, u'n', {}}};
        break;
    case MB_OKCANCEL:
        box.buttons = {{u"OK", IDOK, 0, {}}, {u"Cancel", IDCANCEL, 0, {}}};
        box.cancelAnswer = IDCANCEL;
        break;
    default:
        box.buttons = {{u"OK", IDOK, 0, {}}};
        box.cancelAnswer = IDOK;
        break;
    }
    // MB_DEFBUTTON2 focuses the second button only when there is one; a lone OK keeps focus 0.
    box.focus = (flags & MB_DEFBUTTON2) && box.buttons.size() > 1 ? 1 : 0;
}

// Measures, with a scratch memory DC, the text wrapped at textWidthLimit and the caption on one
// line. The width is the largest of four: text with icon, the button row, the caption, and 200.
// Then it stacks the caption strip, the text and the buttons.
void layout(Box& box) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, box.font);
    RECT measured{0, 0, textWidthLimit, 0};
    DrawTextW(dc, box.text.c_str(), -1, &measured, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    RECT captionBox{0, 0, 0, 0};
    SelectObject(dc, box.captionFont);
    DrawTextW(dc, box.caption.c_str(), -1, &captionBox, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    DeleteDC(dc);

    const int iconSpace = box.icon == IconKind::Plain ? 0 : iconSize + margin;
    // The text area is at least as tall as the icon, and shorter text is centred beside it: a
    // 16-pixel text next to the 32-pixel icon starts 8 pixels lower.
    const int textHeight = std::max<int>(measured.bottom, box.icon == IconKind::Plain ? 0 : iconSize);
    // E.g. two buttons: 2 * (80 + 8) - 8 = 168 pixels, with the gap counted only between them.
    const int buttonsWidth = static_cast<int>(box.buttons.size()) * (buttonWidth + buttonGap) - buttonGap;
    box.width = std::max({margin * 2 + iconSpace + static_cast<int>(measured.right), margin * 2 + buttonsWidth,
                          static_cast<int>(captionBox.right) + margin * 2, 200});
    const int textTop = captionHeight + margin;
    const int textLeft = margin + iconSpace;
    box.textRect = RECT{textLeft, textTop + std::max(0, (textHeight - static_cast<int>(measured.bottom)) / 2),
                        textLeft + measured.right, 0};
    box.textRect.bottom = box.textRect.top + measured.bottom;
    const int buttonsTop = textTop + textHeight + margin;
    // Buttons are right-aligned: the row starts at width - margin - buttonsWidth.
    int x = box.width - margin - buttonsWidth;
    for (Button& button : box.buttons) {
        button.rect = RECT{x, buttonsTop, x + buttonWidth, buttonsTop + buttonHeight};
        x += buttonWidth + buttonGap;
    }
    box.height = buttonsTop + buttonHeight + margin;
}

// Draws the icon with cairo over the DC. Warnings get a yellow triangle and the other kinds a red
// or blue disc, then a glyph on top. Returns without drawing when no cairo context can be had.
void drawIcon(HDC dc, const Box& box) {
    cairo_t* cr = gdi::beginDrawing(*dc);
    if (!cr) return;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    const double x = margin;
    const double y = captionHeight + margin;
    const double r = iconSize / 2.0;
    if (box.icon == IconKind::Warning) {
        cairo_move_to(cr, x + r, y + 1);
        cairo_line_to(cr, x + iconSize - 1, y + iconSize - 2);
        cairo_line_to(cr, x + 1, y + iconSize - 2);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.98, 0.78, 0.1);
    } else {
        cairo_arc(cr, x + r, y + r, r - 1, 0, 2 * std::numbers::pi);
        if (box.icon == IconKind::Error) cairo_set_source_rgb(cr, 0.85, 0.2, 0.2);
        else cairo_set_source_rgb(cr, 0.16, 0.45, 0.78);
    }
    cairo_fill(cr);
    // The glyph is black on the yellow triangle and white on the discs.
    cairo_set_source_rgb(cr, box.icon == IconKind::Warning ? 0.0 : 1.0, box.icon == IconKind::Warning ? 0.0 : 1.0,
                         box.icon == IconKind::Warning ? 0.0 : 1.0);
    cairo_set_line_width(cr, 3);
    switch (box.icon) {
    case IconKind::Information:
        cairo_arc(cr, x + r, y + 9, 2.2, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_rectangle(cr, x + r - 1.8, y + 13, 3.6, 12);
        cairo_fill(cr);
        break;
    case IconKind::Warning:
        cairo_rectangle(cr, x + r - 1.6, y + 10, 3.2, 10);
        cairo_fill(cr);
        cairo_arc(cr, x + r, y + 25, 2, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        break;
    case IconKind::Error:
        cairo_move_to(cr, x + 10, y + 10);
        cairo_line_to(cr, x + 22, y + 22);
        cairo_move_to(cr, x + 22, y + 10);
        cairo_line_to(cr, x + 10, y + 22);
        cairo_stroke(cr);
        break;
    case IconKind::Question:
        cairo_arc(cr, x + r, y + 12, 5, std::numbers::pi, 2.3 * std::numbers::pi);
        cairo_line_to(cr, x + r, y + 20);
        cairo_stroke(cr);
        cairo_arc(cr, x + r, y + 25, 2, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        break;
    case IconKind::Plain:
        break;
    }
    gdi::endDrawing(*dc, cr);
}

// Each fill creates and deletes its own brush.
void fill(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Draws a frame of the given width as four filled strips inside the rectangle.
void outline(HDC dc, const RECT& r, COLORREF colour, int width) {
    fill(dc, RECT{r.left, r.top, r.right, r.top + width}, colour);
    fill(dc, RECT{r.left, r.bottom - width, r.right, r.bottom}, colour);
    fill(dc, RECT{r.left, r.top, r.left + width, r.bottom}, colour);
    fill(dc, RECT{r.right - width, r.top, r.right, r.bottom}, colour);
}

// Repaints everything on every call: the face, then the caption strip with its text cut by an
// ellipsis, then the icon and the wrapped text. Last come the buttons, shaded while pressed and
// edged two pixels wide while focused.
void paint(Box& box, HDC dc) {
    fill(dc, RECT{0, 0, box.width, box.height}, faceColour);
    fill(dc, RECT{0, 0, box.width, captionHeight}, captionColour);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    SelectObject(dc, box.captionFont);
    RECT captionRect{8, 0, box.width - 8, captionHeight};
    DrawTextW(dc, box.caption.c_str(), -1, &captionRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (box.icon != IconKind::Plain) drawIcon(dc, box);
    SelectObject(dc, box.font);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT textRect = box.textRect;
    // Widened to the box's right margin. Since the width covers margin + iconSpace + measured
    // width, this is never narrower than the measured text.
    textRect.right = box.width - margin;
    DrawTextW(dc, box.text.c_str(), -1, &textRect, DT_WORDBREAK | DT_NOPREFIX);
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        const Button& button = box.buttons[i];
        fill(dc, button.rect, static_cast<int>(i) == box.pressed ? RGB(0xCC, 0xE4, 0xF7) : buttonFace);
        const bool focused = static_cast<int>(i) == box.focus;
        outline(dc, button.rect, focused ? focusEdge : buttonEdge, focused ? 2 : 1);
        RECT label = button.rect;
        // Labels are drawn without DT_NOPREFIX, so the & in &Yes underlines the letter that
        // answers the button.
        DrawTextW(dc, button.label, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}

// Index of the button under a client point, -1 for none; the right and bottom edges count as
// outside.
int buttonAt(const Box& box, int x, int y) {
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        const RECT& r = box.buttons[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

// Handles only messages for the active box's window; any other window, an outer box's included,
// gets DefWindowProcW.
LRESULT boxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Box* box = active;
    if (!box || box->window != hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        // Painted off-screen through paintBuffered at the box's size.
        paintBuffered(hwnd, box->width, box->height, [box](HDC dc) { paint(*box, dc); });
        return 0;
    case WM_NCHITTEST: {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &point);
        // The caption strip moves the box.
        if (point.y >= 0 && point.y < captionHeight && point.x >= 0 && point.x < box->width) return HTCAPTION;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
        // A press on a button also moves the focus to it; a press elsewhere sets pressed to -1.
        box->pressed = buttonAt(*box, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (box->pressed >= 0) box->focus = box->pressed;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        const int released = buttonAt(*box, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // A click counts only when it is released over the same button it was pressed on;
        // releasing elsewhere chooses nothing.
        if (released >= 0 && released == box->pressed) box->answer = box->buttons[static_cast<std::size_t>(released)].answer;
        box->pressed = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_RETURN:
        case VK_SPACE:
            // Return and Space answer with the focused button.
            box->answer = box->buttons[static_cast<std::size_t>(box->focus)].answer;
            break;
        case VK_ESCAPE:
            // Escape gives cancelAnswer, which is 0 for Yes/No, so the box stays open.
            box->answer = box->cancelAnswer;
            break;
        case VK_TAB:
        case VK_RIGHT:
        case VK_LEFT: {
            const int count = static_cast<int>(box->buttons.size());
            const bool back = wParam == VK_LEFT || (wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
            // Adding count - 1 steps back without going negative: with two buttons and focus 0, (0
            // + 1) % 2 = 1 either way.
            box->focus = (box->focus + (back ? count - 1 : 1)) % count;
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        }
        default:
            for (const Button& button : box->buttons) {
                // Letter keys arrive as upper-case virtual keys: 'y' - 'a' + 'A' is 'Y', so Y
                // answers Yes and N answers No.
                if (button.key && wParam == static_cast<WPARAM>(button.key - u'a' + 'A')) box->answer = button.answer;
            }
            break;
        }
        return 0;
    case WM_SYSCOMMAND:
        // Closing means cancelling, which a Yes/No box does not allow.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            box->answer = box->cancelAnswer;
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CLOSE:
        // Like SC_CLOSE, this only sets cancelAnswer and never destroys the window; showBox
        // destroys it once the loop ends.
        box->answer = box->cancelAnswer;
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Keyboard, client mouse and non-client mouse messages, matched by ranges; the modal loop drops
// these when they are meant for other windows.
bool isInput(UINT message) {
    return (message >= WM_KEYDOWN && message <= WM_SYSCHAR) || (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONUP);
}

// Marks the X window as a dialog for the window manager, and as transient for the owner's window
// when the owner is still a known window.
void placeAsDialog(const Box& box, HWND owner) {
    Display* display = x11::display();
    const Window xid = static_cast<Window>(box.window);
    if (owner && windows::find(owner)) XSetTransientForHint(display, xid, static_cast<Window>(owner));
    Atom type = x11::atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(display, xid, x11::atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
}

// Builds the Box on the stack, lays it out and centres it. Its own message loop then runs until a
// choice is made, the window disappears or WM_QUIT arrives. Afterwards it destroys the window and
// fonts and restores the outer active box.
int showBox(const MessageBoxRecord& record) {
    Box box;
    box.text = record.text;
    box.caption = record.caption;
    box.icon = iconFor(record.flags);
    chooseButtons(box, record.flags);
    box.font = CreateFontW(13, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, ANTIALIASED_QUALITY, 0, u"Tahoma");
    box.captionFont = CreateFontW(13, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, ANTIALIASED_QUALITY, 0, u"Tahoma");
    layout(box);

    // Centred over the owner, else on the work area.
    RECT area;
    // Falls back to the work area when there is no owner or the owner's rectangle cannot be read.
    if (!(record.owner && GetWindowRect(record.owner, &area))) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // The outer window is 2 pixels larger than the client size on each axis, leaving room for the
    // border.
    const int outerWidth = box.width + 2;
    const int outerHeight = box.height + 2;
    // Clamped at 0 so a box larger than the area starts at its top left edge: a 300-pixel box in a
    // 200-pixel area at 0 gets (200 - 300) / 2 = -50, then 0.
    const int x = std::max<int>(0, area.left + (area.right - area.left - outerWidth) / 2);
    const int y = std::max<int>(0, area.top + (area.bottom - area.top - outerHeight) / 2);

    // The class is registered once per process; if registering fails, it is tried again with the
    // next box.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = boxProcedure;
        windowClass.lpszClassName = u"QuelmorMessageBox";
        registered = RegisterClassW(&windowClass) != 0;
    }
    // The box takes the pointer and the keyboard from whatever held them:
    // the click that led to it (a capture) would keep it from being clicked.
    ReleaseCapture();
    XUngrabPointer(x11::display(), CurrentTime);
    XUngrabKeyboard(x11::display(), CurrentTime);
    // Set before CreateWindowExW so that messages sent during creation already find this box.
    Box* outer = active;
    active = &box;
    // MB_SYSTEMMODAL or MB_TOPMOST makes the box a topmost window.
    const DWORD exStyle = (record.flags & (MB_SYSTEMMODAL | MB_TOPMOST)) ? WS_EX_TOPMOST : 0;
    box.window = CreateWindowExW(exStyle, u"QuelmorMessageBox", box.caption.c_str(), WS_POPUP | WS_BORDER, x, y,
                                 outerWidth, outerHeight, 0, nullptr, nullptr, nullptr);
    if (box.window) {
        placeAsDialog(box, record.owner);
        ShowWindow(box.window, SW_SHOWNORMAL);
        // Announced once the window is shown, so a modal loop hook installed through
        // message_queue.h hears of it.
        loop::announceModalWindow(box.window);
        MSG message;
        // Modal: input meant for other windows is dropped while the box is up.
        while (!box.answer && windows::find(box.window)) {
            // WM_QUIT ends the box without a choice and is posted again, so the outer loop sees it
            // too.
            if (!GetMessageW(&message, 0, 0, 0)) {
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            // Input for any other window is dropped, not delayed; other messages, such as paints
            // and timers, are still dispatched.
            if (isInput(message.message) && message.hwnd != box.window) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Destroyed only if the window still exists, since it may have been destroyed during the
        // loop, which also ends the loop.
        if (windows::find(box.window)) DestroyWindow(box.window);
    }
    active = outer;
    DeleteObject(box.font);
    DeleteObject(box.captionFont);
    if (box.answer) return box.answer;
    // Without a choice (no window, or the loop ended): nothing is confirmed.
    return unansweredMessageBoxResult(record.flags);
}

// The presenter: a window is shown only on the GUI thread with a display.
int presentMessageBox(const MessageBoxRecord& record) {
    if (!x11::display() || !x11::onGuiThread()) {
        // Another thread, or no display: the box cannot be shown; report it.
        std::fprintf(stderr, "[%s] %s\n", utf16ToUtf8(record.caption).c_str(), utf16ToUtf8(record.text).c_str());
        return unansweredMessageBoxResult(record.flags);
    }
    return showBox(record);
}

}  // namespace

void installMessageBoxWindow() {
    setMessageBoxPresenter(presentMessageBox);
}
