/*
 * Runs the toolkit's top-level window. initWindow resets the record and allocates the widget
 * array, and createWindow makes the OS window, back buffer, font and timer. addWidget appends
 * widgets that share that buffer and font. handleMessage is the dispatch fed by the window
 * procedure: it routes keys, mouse, wheel and timer ticks to widgets, and keeps position, size and
 * frame borders in step. Drawing goes to the back buffer and reaches the screen through WM_PAINT
 * or present. destroyWindow tears down widgets, timer, class, buffer and font.
 */
#include "gui/gui_window.h"

#include <algorithm>

#include "core/heap.h"
#include "core/settings_store.h"
#include "gui/drawing.h"
#include "gui/edit_box.h"
#include "gui/gui_window_internal.h"
#include "gui/list_grid.h"
#include "gui/scroll_bar.h"
#include "gui/window_geometry.h"
#include "platform/blits.h"
#include "platform/cursors.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/timers.h"
#include "platform/window_system.h"

namespace {

constexpr const char16_t* DefaultTitle = u"kGUI Test Program";
constexpr int InitialWidgetCapacity = 4;
constexpr DWORD ToolkitWindowStyle =
    WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// A missing key or value counts as on; only a value starting with '0' turns full-window dragging
// off.
bool readDragFullWindows() {
    SettingsStore store;
    if (!store.open(HKEY_CURRENT_USER, u"Control Panel\\Desktop", KEY_READ)) return true;
    char16_t value[SettingsTextUnits] = {};
    if (!store.readText(u"DragFullWindows", value)) return true;
    return value[0] != u'0';
}

// Frees the font, back buffer and widget array before zeroing them, so their pointers must be null
// or live when called. focusIndex, caption, cursorId and the minimum track size are left for
// initWindow to set.
void resetRecord(GuiWindow& window) {
    releaseFont(window.font);
    releaseSurface(window.backBuffer);
    heapFree(window.widgets);
    window.dragFullWindows = false;
    window.tickCount = 0;
    window.lastClickPos = 0;
    window.lastClickMsg = 0;
    window.x = window.y = window.width = window.height = 0;
    window.hwnd = 0;
    window.backgroundTop = window.backgroundBottom = 0;
    window.frameOuterLight = window.frameOuterDark = window.frameInner = 0;
    window.frameSecondLight = window.frameSecondDark = window.frameBandLight = window.frameBandDark = 0;
    window.borderLeft = window.borderTop = window.borderRight = window.borderBottom = 0;
    window.noBackground = false;
    window.title[0] = 0;
    window.cursorModule = nullptr;
    window.widgets = nullptr;
    window.widgetCount = 0;
    window.widgetCapacity = 0;
    window.themeId = 0;
}

// Deactivation always redraws the caption as inactive. Activation goes through activateCaption,
// which redraws only if the caption was inactive.
void handleActivate(GuiWindow& window, WPARAM wParam) {
    CaptionBar* caption = window.caption;
    if (!caption) return;
    switch (LOWORD(wParam)) {
        case WA_INACTIVE:
            caption->active = false;
            caption->redraw();
            break;
        case WA_ACTIVE:
        case WA_CLICKACTIVE:
            activateCaption(window);
            break;
        default:
            break;
    }
}

// Copies just the invalid rectangle from the same spot of the back buffer. BeginPaint and EndPaint
// stay paired even when nothing could be copied.
void copyInvalidPart(GuiWindow& window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window.hwnd, &paint);
    if (dc && window.backBuffer.memoryDC) {
        const RECT& r = paint.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, window.backBuffer.memoryDC, r.left,
               r.top, SRCCOPY);
    }
    EndPaint(window.hwnd, &paint);
}

void fillMinMaxInfo(GuiWindow& window, MINMAXINFO* info) {
    if (!info) return;
    info->ptMinTrackSize.x = window.minTrackWidth;
    info->ptMinTrackSize.y = window.minTrackHeight;
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    WINDOWINFO windowInfo;
    GetWindowInfo(window.hwnd, &windowInfo);
    const int bx = static_cast<int>(windowInfo.cxWindowBorders);
    const int by = static_cast<int>(windowInfo.cyWindowBorders);
    // A work area at the screen edge pushes the thick border off the screen.
    info->ptMaxPosition.x = work.left - (work.left == 0 ? bx : 0);
    info->ptMaxPosition.y = work.top - (work.top == 0 ? by : 0);
    info->ptMaxSize.x = work.right - work.left + 2 * bx;
    info->ptMaxSize.y = work.bottom - work.top + 2 * by;
}

void tick(GuiWindow& window, WPARAM wParam, LPARAM lParam) {
    // tickCount stops at 31, the first value tickCanRest accepts. Only visible widgets get onTick,
    // and their callback hears of it only when onTick returns true.
    if (window.tickCount <= 30) ++window.tickCount;
    for (int i = 0; i < window.widgetCount; ++i) {
        Widget* widget = window.widgets[i];
        if (!widget->visible) continue;
        if (widget->onTick() && widget->callback) widget->callback(0, WM_TIMER, wParam, lParam);
    }
}

bool caretAtRest(const EditBox& box) {
    return box.focusState != FocusHas && !box.caretShown && box.blinkCounter == -1;
}

// A widget is busy while an edit box holds the focus, shows a caret or has a blink counter other
// than -1. A scroll bar is busy while it has an active part, and a grid while either of its bars
// does or it is in alt-scroll or search mode. Other kinds are always at rest.
bool widgetAtRest(const Widget& widget) {
    switch (widget.kind) {
        case KindEditBox:
            return caretAtRest(static_cast<const EditBox&>(widget));
        case KindScrollBar:
            return static_cast<const ScrollBar&>(widget).activePart == PartNone;
        case KindListGrid: {
            const auto& grid = static_cast<const ListGrid&>(widget);
            if (grid.altScroll || grid.searchMode) return false;
            for (const ScrollBar* bar : {grid.vScroll.get(), grid.hScroll.get()}) {
                if (bar && bar->activePart != PartNone) return false;
            }
            return true;
        }
        default:
            return true;
    }
}

// Wheel messages go to the focused widget alone, whatever is under the pointer, and only when it
// is visible and in the FocusHas state.
void routeWheel(GuiWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window.focusIndex < 0 || window.focusIndex >= window.widgetCount) return;
    Widget* widget = window.widgets[window.focusIndex];
    if (widget->focusState != FocusHas || !widget->visible) return;
    if (widget->onMouse(message, wParam, lParam) && widget->callback)
        widget->callback(0, message, wParam, lParam);
}

}  // namespace

// Centering uses the work area's right and bottom: a right edge of 1920 and width 800 give x = 960
// - 400 = 560. A coordinate other than CentreWindow is kept as given.
void initWindow(const char16_t* title, GuiWindow& window, int x, int y, int width, int height) {
    resetRecord(window);
    window.font.quality = ANTIALIASED_QUALITY;
    window.font.inherit = true;
    window.widgets = static_cast<Widget**>(heapAlloc(sizeof(Widget*) * InitialWidgetCapacity));
    // A failed allocation leaves capacity 0; addWidget then grows the array from nothing.
    window.widgetCapacity = window.widgets ? InitialWidgetCapacity : 0;
    window.focusIndex = -1;
    window.caption = nullptr;
    window.cursorId = IDC_ARROW_ID;
    window.cursorModule = nullptr;
    window.minTrackWidth = 84;
    window.minTrackHeight = 27;
    copyFixedText(window.title, WindowTitleUnits, title ? title : DefaultTitle);
    if (x == CentreWindow || y == CentreWindow) {
        RECT work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        if (x == CentreWindow) x = work.right / 2 - width / 2;
        if (y == CentreWindow) y = work.bottom / 2 - height / 2;
    }
    window.x = x;
    window.y = y;
    window.width = width;
    window.height = height;
}

// The window may rest only after more than 30 ticks and while every visible widget is at rest;
// null slots are skipped.
bool tickCanRest(const GuiWindow& window) {
    if (window.tickCount <= 30) return false;
    for (int i = 0; i < window.widgetCount; ++i) {
        const Widget* widget = window.widgets[i];
        if (widget && widget->visible && !widgetAtRest(*widget)) return false;
    }
    return true;
}

bool createWindow(WNDPROC procedure, GuiWindow& window, DWORD exStyle) {
    WNDCLASSW windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = procedure;
    // The title doubles as the class name, which destroyWindow passes to UnregisterClassW.
    windowClass.lpszClassName = window.title;
    // Failures are reported but creation carries on, and the function returns true in every case.
    if (!RegisterClassW(&windowClass)) reportInformation("Failed in \"RegisterClass()\"");
    window.hwnd = CreateWindowExW(exStyle, window.title, window.title, ToolkitWindowStyle, window.x, window.y,
                                  window.width, window.height, 0, nullptr, nullptr, nullptr);
    if (!window.hwnd) reportInformation("Failed in \"CreateWindowEx()\"");
    createSurface(window.hwnd, window.backBuffer, window.width, window.height);
    createFont(window.font, u"Tahoma", 13, 0, RUSSIAN_CHARSET);
    SetTimer(window.hwnd, ToolkitTimerId, ToolkitTimerMs, nullptr);
    // WM_CREATE is fed to handleMessage directly, so the frame borders are measured once the OS
    // window exists.
    UINT message = WM_CREATE;
    handleMessage(window, &message, 0, 0);
    window.dragFullWindows = readDragFullWindows();
    return true;
}

bool addWidget(Widget* widget, GuiWindow& window) {
    if (!widget) return false;
    if (window.widgetCount >= window.widgetCapacity) {
        // Capacity doubles, 4 to 8 to 16. If the resize fails, the array and count stay as they
        // were and the widget is not added.
        const int grown = window.widgetCapacity > 0 ? window.widgetCapacity * 2 : InitialWidgetCapacity;
        void* block = window.widgets;
        if (!heapResize(block, sizeof(Widget*) * static_cast<std::size_t>(window.widgetCapacity),
                        sizeof(Widget*) * static_cast<std::size_t>(grown))) {
            return false;
        }
        window.widgets = static_cast<Widget**>(block);
        window.widgetCapacity = grown;
    }
    // The widget gets its slot index, the window font (if it inherits) and the back buffer before
    // the count grows. A caption bar becomes the window's caption, and a list grid is also handed
    // the window font by command.
    window.widgets[window.widgetCount] = widget;
    widget->index = window.widgetCount;
    widget->inWindow = true;
    copyFont(window.font, widget->font);
    widget->attachSurface(window.backBuffer);
    if (widget->kind == KindCaptionBar) window.caption = static_cast<CaptionBar*>(widget);
    if (widget->kind == KindListGrid)
        widget->onCommand(ToolkitSetFont, 0, reinterpret_cast<LPARAM>(&window.font));
    ++window.widgetCount;
    return true;
}

void setFocus(int index, GuiWindow& window, bool redraw) {
    // A widget takes the focus only from FocusCan; otherwise nothing changes and the old focus
    // stays. An out-of-range index clears the focus, returning the old widget to FocusCan.
    if (index == window.focusIndex) return;
    Widget* previous = window.focusIndex >= 0 && window.focusIndex < window.widgetCount
                           ? window.widgets[window.focusIndex]
                           : nullptr;
    if (index < 0 || index >= window.widgetCount) {
        if (previous) {
            previous->focusState = FocusCan;
            if (redraw) previous->redraw();
        }
        window.focusIndex = -1;
        return;
    }
    Widget* next = window.widgets[index];
    if (next->focusState != FocusCan) return;
    if (previous) {
        previous->focusState = FocusCan;
        if (redraw) previous->redraw();
    }
    window.focusIndex = index;
    next->focusState = FocusHas;
    if (redraw) next->redraw();
}

void recomputeBorders(GuiWindow& window) {
    if (!window.hwnd) return;
    RECT outer;
    if (!GetWindowRect(window.hwnd, &outer)) return;
    const RECT client = clientRectOnScreen(window.hwnd, &outer);
    // Each border is the gap between the outer rectangle and the client rectangle in screen
    // coordinates, e.g. outer left 100 and client left 108 give borderLeft 8.
    window.borderLeft = client.left - outer.left;
    window.borderTop = client.top - outer.top;
    window.borderRight = outer.right - client.right;
    window.borderBottom = outer.bottom - client.bottom;
}

void activateCaption(GuiWindow& window) {
    if (!window.caption || window.caption->active) return;
    window.caption->active = true;
    window.caption->redraw();
}

int captionBottom(const GuiWindow& window) {
    // This is the caption's last pixel row, inclusive: y 0 and height 20 give 19.
    return window.caption ? window.caption->y + window.caption->height - 1 : 18;
}

void handleMessage(GuiWindow& window, UINT* message, WPARAM wParam, LPARAM lParam) {
    switch (*message) {
        case WM_CREATE:
        case WM_SETTINGCHANGE:
        case WM_STYLECHANGED:
        case WM_DWMCOMPOSITIONCHANGED:
        case WM_DWMNCRENDERINGCHANGED:
            recomputeBorders(window);
            break;
        case WM_SIZE:
            syncBounds(window);
            break;
        case WM_ACTIVATE:
            handleActivate(window, wParam);
            break;
        case WM_SETFOCUS:
            activateCaption(window);
            break;
        case WM_PAINT:
            copyInvalidPart(window);
            break;
        case WM_GETMINMAXINFO:
            fillMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lParam));
            break;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            routeKey(window, *message, wParam, lParam);
            break;
        case WM_TIMER:
            tick(window, wParam, lParam);
            break;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
            // The listed button messages first release mouse capture and activate the caption,
            // then run the widgets' mouse pass; plain moves skip the first two steps.
            ReleaseCapture();
            activateCaption(window);
            runMousePass(window, *message, wParam, lParam);
            break;
        case WM_MOUSEMOVE:
            runMousePass(window, *message, wParam, lParam);
            break;
        case WM_MOUSEWHEEL:
            routeWheel(window, *message, wParam, lParam);
            break;
        case WM_SIZING:
        case WM_MOVING: {
            const auto* proposed = reinterpret_cast<const RECT*>(lParam);
            if (!proposed) break;
            // The position follows the proposed rectangle while moving or sizing; the size changes
            // only for WM_SIZING.
            window.x = proposed->left;
            window.y = proposed->top;
            if (*message == WM_SIZING) {
                window.width = proposed->right - proposed->left;
                window.height = proposed->bottom - proposed->top;
            }
            break;
        }
        case WM_REDRAWWIDGET: {
            // LOWORD is the widget index and HIWORD the command; being unsigned, the index needs
            // only the upper-bound check. RedrawPending repaints a waiting widget, and any other
            // value goes to onCommand.
            const int index = LOWORD(wParam);
            if (index >= window.widgetCount) break;
            if (HIWORD(wParam) == RedrawPending)
                window.widgets[index]->repaintIfPending();
            else
                window.widgets[index]->onCommand(*message, HIWORD(wParam), lParam);
            break;
        }
        default:
            break;
    }
}

void relayout(GuiWindow& window) {
    // The back buffer is resized and the gradient redrawn before WM_USER is sent. SendMessageW
    // waits for the handler, so the layout it triggers is done when relayout returns.
    resizeSurface(window.backBuffer, window.width, window.height);
    if (!window.noBackground) {
        verticalGradient(window.backBuffer, RECT{0, 0, window.width, window.height}, window.backgroundTop,
                         window.backgroundBottom);
    }
    if (window.hwnd) SendMessageW(window.hwnd, WM_USER, LayoutRequestWParam, LayoutRequestLParam);
}

void redrawAll(GuiWindow& window) {
    relayout(window);
    // Widgets paint in insertion order, so a later widget draws over an earlier one where they
    // overlap.
    for (int i = 0; i < window.widgetCount; ++i) window.widgets[i]->paint();
}

void showWindow(int showCommand, GuiWindow& window) {
    SendMessageW(window.hwnd, WM_SIZE, 0, 0);
    SendMessageW(window.hwnd, WM_SIZE, 0, 0);
    // With showCommand 0 the window is shown in its current state, maximised, minimised or normal,
    // read from its style bits.
    if (showCommand == 0) {
        const auto style = static_cast<DWORD>(GetWindowLongW(window.hwnd, GWL_STYLE));
        if (style & WS_MAXIMIZE) {
            showCommand = SW_SHOWMAXIMIZED;
        } else if (style & WS_MINIMIZE) {
            showCommand = SW_SHOWMINIMIZED;
        } else {
            showCommand = SW_SHOWNORMAL;
        }
    }
    ShowWindow(window.hwnd, showCommand);
    UpdateWindow(window.hwnd);
}

void syncBounds(GuiWindow& window) {
    RECT rect;
    if (!window.hwnd || !GetWindowRect(window.hwnd, &rect)) return;
    // Stores the outer rectangle, frame included, as the record's position and size.
    window.x = rect.left;
    window.y = rect.top;
    window.width = rect.right - rect.left;
    window.height = rect.bottom - rect.top;
}

void present(GuiWindow& window) {
    const Surface& buffer = window.backBuffer;
    if (!buffer.windowDC || !buffer.memoryDC) return;
    // The back buffer has the window's outer size, but only its client part
    // belongs on screen: the rest would cover the frame on the right and at
    // the bottom.
    int width = buffer.width;
    int height = buffer.height;
    RECT client;
    if (window.hwnd && GetClientRect(window.hwnd, &client)) {
        // An 800 by 600 buffer with a 784 by 561 client area copies 784 by 561 pixels from the
        // buffer's top-left corner.
        width = std::min<int>(width, client.right - client.left);
        height = std::min<int>(height, client.bottom - client.top);
    }
    BitBlt(buffer.windowDC, 0, 0, width, height, buffer.memoryDC, 0, 0, SRCCOPY);
}

void destroyWindow(GuiWindow& window) {
    if (window.hwnd) DestroyWindow(window.hwnd);
    // The widgets go after the OS window, whose last messages may still reach them.
    Widget** widgets = window.widgets;
    // The array is detached and the count zeroed first, so focus, caption and widget lookups see
    // an empty window while each widget is destroyed.
    const int count = window.widgetCount;
    window.widgets = nullptr;
    window.widgetCount = 0;
    window.widgetCapacity = 0;
    window.caption = nullptr;
    window.focusIndex = -1;
    for (int i = 0; i < count; ++i) widgets[i]->destroy(1);
    heapFree(widgets);
    if (window.hwnd) KillTimer(window.hwnd, ToolkitTimerId);
    // Unregisters by the title, which createWindow used as the class name.
    UnregisterClassW(window.title, nullptr);
    releaseSurface(window.backBuffer);
    releaseFont(window.font);
    window.hwnd = 0;
}
