// TrackPopupMenu: the menu's own pop-up window and its modal loop.
#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/buffered_paint.h"
#include "platform/device_context.h"
#include "platform/keyboard.h"
#include "platform/menu_internal.h"
#include "platform/message_loop_internal.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/popup_menu.h"
#include "platform/text_drawing.h"
#include "platform/window_record.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

constexpr COLORREF backgroundColour = RGB(0xF2, 0xF2, 0xF2);
constexpr COLORREF hotColour = RGB(0xCC, 0xE8, 0xFF);
constexpr COLORREF textColour = RGB(0, 0, 0);
constexpr COLORREF greyedColour = RGB(0x6D, 0x6D, 0x6D);
constexpr COLORREF separatorColour = RGB(0xC8, 0xC8, 0xC8);
// Layout in pixels: checkColumn lies left of every label and rightMargin right of it,
// acceleratorGap separates the widest label from the widest accelerator, and padding lies above
// the first and below the last row.
constexpr int checkColumn = 24;
constexpr int rightMargin = 22;
constexpr int acceleratorGap = 28;
constexpr int separatorHeight = 7;
constexpr int padding = 2;

struct Row {
    int top = 0;
    int height = 0;
};

// State of the one menu being tracked, shared by TrackPopupMenu and menuProcedure through active.
// rows matches menu->items index for index; hot is -1 or a choosable row; chosen stays 0 until an
// item is chosen; opened is the pointer's screen position when tracking began.
struct Tracking {
    HWND window = 0;
    MenuRecord* menu = nullptr;
    UINT flags = 0;
    std::vector<Row> rows;
    int width = 0;
    int height = 0;
    int hot = -1;
    bool done = false;
    UINT chosen = 0;
    bool pressedInside = false;
    bool moved = false;
    POINT opened;
    HFONT font = nullptr;
    HFONT glyphFont = nullptr;
};

// Menus are modal, so one is tracked at a time.
Tracking* active = nullptr;

// Text before the first tab is the label and the rest the accelerator; without a tab the whole
// text is the label.
std::u16string labelOf(const MenuItem& item) {
    const auto tab = item.text.find(u'\t');
    return tab == std::u16string::npos ? item.text : item.text.substr(0, tab);
}

std::u16string acceleratorOf(const MenuItem& item) {
    const auto tab = item.text.find(u'\t');
    return tab == std::u16string::npos ? std::u16string() : item.text.substr(tab + 1);
}

// Returns the character after the first single &, lowered for A to Z; && is a literal ampersand
// and is skipped. Example: "A&&B &Cut" skips the pair at index 1 and returns 'c'. A trailing &
// gives 0.
char16_t mnemonicOf(const MenuItem& item) {
    const std::u16string label = labelOf(item);
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != u'&') continue;
        if (label[i + 1] == u'&') {
            ++i;
            continue;
        }
        const char16_t c = label[i + 1];
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    return 0;
}

// Separators, greyed or disabled items and items with a submenu can be neither highlighted nor
// chosen.
bool choosable(const MenuItem& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP));
}

// Measures on a memory DC with the menu font. Items are max(20, font height + 8) tall, and the
// accelerator column counts only when some item has one: widest label 80 and accelerator 40 give
// width 24 + 80 + 28 + 40 + 22 = 194. It appends to rows, so it runs once per Tracking.
void measure(Tracking& t) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, t.font);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    const int itemHeight = std::max<int>(20, metrics.tmHeight + 8);
    int labelWidth = 0;
    int acceleratorWidth = 0;
    int y = padding;
    for (const MenuItem& item : t.menu->items) {
        Row row;
        row.top = y;
        row.height = (item.flags & MF_SEPARATOR) ? separatorHeight : itemHeight;
        y += row.height;
        t.rows.push_back(row);
        if (item.flags & MF_SEPARATOR) continue;
        RECT box{0, 0, 0, 0};
        const std::u16string label = labelOf(item);
        DrawTextW(dc, label.c_str(), -1, &box, DT_SINGLELINE | DT_CALCRECT);
        labelWidth = std::max<int>(labelWidth, box.right);
        const std::u16string accelerator = acceleratorOf(item);
        if (!accelerator.empty()) {
            SIZE size;
            GetTextExtentPoint32W(dc, accelerator.c_str(), static_cast<int>(accelerator.size()), &size);
            acceleratorWidth = std::max<int>(acceleratorWidth, size.cx);
        }
    }
    DeleteDC(dc);
    t.width = checkColumn + labelWidth + (acceleratorWidth ? acceleratorGap + acceleratorWidth : 0) + rightMargin;
    t.height = y + padding;
}

// Maps client coordinates to a row index; -1 left or right of the menu, in the top or bottom
// padding, or below the last row.
int itemAt(const Tracking& t, int x, int y) {
    if (x < 0 || x >= t.width) return -1;
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        if (y >= t.rows[i].top && y < t.rows[i].top + t.rows[i].height) return static_cast<int>(i);
    }
    return -1;
}

void paint(Tracking& t, HDC dc) {
    HBRUSH background = CreateSolidBrush(backgroundColour);
    const RECT all{0, 0, t.width, t.height};
    FillRect(dc, &all, background);
    DeleteObject(background);
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const MenuItem& item = t.menu->items[i];
        const Row& row = t.rows[i];
        if (item.flags & MF_SEPARATOR) {
            HBRUSH line = CreateSolidBrush(separatorColour);
            const RECT rule{4, row.top + row.height / 2, t.width - 4, row.top + row.height / 2 + 1};
            FillRect(dc, &rule, line);
            DeleteObject(line);
            continue;
        }
        if (static_cast<int>(i) == t.hot) {
            HBRUSH hot = CreateSolidBrush(hotColour);
            const RECT band{padding, row.top, t.width - padding, row.top + row.height};
            FillRect(dc, &band, hot);
            DeleteObject(hot);
        }
        SetTextColor(dc, (item.flags & (MF_GRAYED | MF_DISABLED)) ? greyedColour : textColour);
        // Check and submenu marks are characters drawn in glyphFont; the menu font is selected
        // again before the label.
        if (item.flags & MF_CHECKED) {
            SelectObject(dc, t.glyphFont);
            RECT mark{4, row.top, checkColumn - 4, row.top + row.height};
            DrawTextW(dc, u"a", 1, &mark, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        }
        if (item.flags & MF_POPUP) {
            SelectObject(dc, t.glyphFont);
            RECT arrow{t.width - rightMargin, row.top, t.width - 4, row.top + row.height};
            DrawTextW(dc, u"8", 1, &arrow, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        }
        SelectObject(dc, t.font);
        // Label and accelerator share one rectangle, left- and right-aligned, so accelerators end
        // rightMargin from the edge; only the accelerator is drawn with DT_NOPREFIX.
        RECT label{checkColumn, row.top, t.width - rightMargin, row.top + row.height};
        const std::u16string text = labelOf(item);
        DrawTextW(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        const std::u16string accelerator = acceleratorOf(item);
        if (!accelerator.empty()) {
            DrawTextW(dc, accelerator.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        }
    }
}

// An unchoosable index becomes -1, so passing over a separator clears the highlight; it repaints
// only on change, without erase, since paint fills the whole area.
void setHot(Tracking& t, int index) {
    if (index >= 0 && !choosable(t.menu->items[static_cast<std::size_t>(index)])) index = -1;
    if (index == t.hot) return;
    t.hot = index;
    InvalidateRect(t.window, nullptr, FALSE);
}

// Records the item's id and ends the modal loop; -1 or an unchoosable row leaves the menu open.
void choose(Tracking& t, int index) {
    if (index < 0 || !choosable(t.menu->items[static_cast<std::size_t>(index)])) return;
    t.chosen = t.menu->items[static_cast<std::size_t>(index)].id;
    t.done = true;
}

void stepHot(Tracking& t, int direction) {
    const int count = static_cast<int>(t.rows.size());
    int index = t.hot;
    for (int tries = 0; tries < count; ++tries) {
        // Wraps around, skipping unchoosable rows, and gives up after count tries. Adding count
        // keeps the step non-negative: with 5 rows, hot 0 and direction -1 gives (0 - 1 + 5) % 5 =
        // 4. With no hot row, down starts at 0 and up at count - 1.
        index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
        if (choosable(t.menu->items[static_cast<std::size_t>(index)])) {
            setHot(t, index);
            return;
        }
    }
}

LRESULT menuProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Tracking* t = active;
    // Only the tracked window's messages are handled here; x and y are meaningful only for mouse
    // messages.
    if (!t || t->window != hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_PAINT:
        paintBuffered(hwnd, t->width, t->height, [t](HDC dc) { paint(*t, dc); });
        return 0;
    case WM_NCHITTEST:
        // The menu holds the pointer: every point, even outside it, is its own.
        return HTCLIENT;
    case WM_MOUSEMOVE: {
        POINT screen{x, y};
        ClientToScreen(hwnd, &screen);
        // moved becomes true once the pointer is more than 2 pixels from its opening position on
        // either axis.
        if (std::abs(screen.x - t->opened.x) > 2 || std::abs(screen.y - t->opened.y) > 2) t->moved = true;
        setHot(*t, itemAt(*t, x, y));
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // With the pointer grabbed, presses anywhere reach this window; client coordinates beyond
        // the menu's size mean a press outside.
        if (x < 0 || y < 0 || x >= t->width || y >= t->height) {
            t->done = true;  // a click outside closes the menu
        } else {
            t->pressedInside = true;
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        // A right-button release counts only with TPM_RIGHTBUTTON. A release chooses once the
        // press was inside the menu or the pointer has moved, e.g. press, drag onto an item,
        // release.
        if (message == WM_RBUTTONUP && !(t->flags & TPM_RIGHTBUTTON)) return 0;
        // The release of the click that opened the menu chooses nothing.
        if (!t->pressedInside && !t->moved) return 0;
        choose(*t, itemAt(*t, x, y));
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        switch (wParam) {
        case VK_ESCAPE:
        case VK_MENU:
            t->done = true;
            break;
        case VK_UP:
            stepHot(*t, -1);
            break;
        case VK_DOWN:
            stepHot(*t, 1);
            break;
        case VK_RETURN:
        case VK_SPACE:
            choose(*t, t->hot);
            break;
        default:
            break;
        }
        return 0;
    case WM_CHAR: {
        char16_t typed = static_cast<char16_t>(wParam);
        if (typed >= u'A' && typed <= u'Z') typed = static_cast<char16_t>(typed - u'A' + u'a');
        // The first choosable item whose mnemonic matches the typed character, lowered the same
        // way as in mnemonicOf, is chosen.
        for (std::size_t i = 0; i < t->menu->items.size(); ++i) {
            if (mnemonicOf(t->menu->items[i]) == typed && choosable(t->menu->items[i])) {
                choose(*t, static_cast<int>(i));
                break;
            }
        }
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

BOOL TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    MenuRecord* menu = menus::find(handle);
    // Refuses while another menu is tracked, since active holds only one.
    if (!menu || menu->items.empty() || active || !x11::display() || !x11::onGuiThread()) return FALSE;
    if (owner && !(flags & TPM_NONOTIFY)) {
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle), 0);
        // The owner hears WM_INITMENUPOPUP before measuring, so it can still change items; the
        // menu is looked up again because the owner may have destroyed it.
        if (!menus::find(handle)) return FALSE;
    }

    Tracking t;
    t.menu = menu;
    t.flags = flags;
    t.font = CreateFontW(13, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, ANTIALIASED_QUALITY, 0, u"Tahoma");
    t.glyphFont = CreateFontW(13, 0, 0, 0, 0, 0, 0, 0, SYMBOL_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, u"Marlett");
    measure(t);
    GetCursorPos(&t.opened);

    // Keep the whole menu on the screen: flip to the other side of the point
    // when it would run off.
    const int outerWidth = t.width + 2;
    // The window is 2 pixels wider and taller than the measured content.
    const int outerHeight = t.height + 2;
    // Example: on a 1920-pixel-wide screen, x 1800 with outerWidth 196 would end at 1996, so the
    // menu moves left to x 1604.
    if (x + outerWidth > GetSystemMetrics(SM_CXSCREEN)) x = std::max(0, x - outerWidth);
    if (y + outerHeight > GetSystemMetrics(SM_CYSCREEN)) y = std::max(0, y - outerHeight);

    // active points at this stack-local Tracking and is cleared before return, so it never
    // outlives the call.
    active = &t;
    t.window = windows::createPopup(menuProcedure, x, y, outerWidth, outerHeight);
    WindowRecord* window = windows::find(t.window);
    bool grabbed = false;
    // Pointer and keyboard are grabbed on the mapped window so all input goes to the menu; the
    // loop runs only if both grabs succeed, otherwise the menu closes at once with nothing chosen.
    if (window && windows::mapAndWait(*window)) {
        Display* display = x11::display();
        const int pointer = XGrabPointer(display, window->xid, False,
                                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                         GrabModeAsync, None, None, CurrentTime);
        const int keyboard = XGrabKeyboard(display, window->xid, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        grabbed = pointer == GrabSuccess && keyboard == GrabSuccess;
        XFlush(display);
    }
    if (grabbed) {
        loop::announceModalWindow(t.window);
        // The loop ends when an item is chosen, the menu is cancelled, or its window is destroyed.
        runModalLoop([&t] { return t.done || !windows::find(t.window); });
    }
    if (x11::connected()) {
        XUngrabPointer(x11::display(), CurrentTime);
        XUngrabKeyboard(x11::display(), CurrentTime);
    }
    if (windows::find(t.window)) DestroyWindow(t.window);
    active = nullptr;
    DeleteObject(t.font);
    DeleteObject(t.glyphFont);

    // With TPM_RETURNCMD the id is returned, 0 when nothing was chosen; otherwise the id is posted
    // as WM_COMMAND's wParam after the menu window is gone.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
    if (t.chosen && owner) PostMessageW(owner, WM_COMMAND, t.chosen, 0);
    return grabbed ? TRUE : FALSE;
}

// Gives a full-width row of the tracked menu in screen coordinates, separators included; false for
// any other window or an index outside the rows.
bool popupMenuItemRect(HWND menuWindow, int index, RECT* rect) {
    if (!active || active->window != menuWindow || !rect || index < 0 ||
        static_cast<std::size_t>(index) >= active->rows.size()) {
        return false;
    }
    const Row& row = active->rows[static_cast<std::size_t>(index)];
    POINT topLeft{0, row.top};
    ClientToScreen(menuWindow, &topLeft);
    *rect = RECT{topLeft.x, topLeft.y, topLeft.x + active->width, topLeft.y + row.height};
    return true;
}
