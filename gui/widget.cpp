/*
 * Provides Widget's default virtual slots and its repaint machinery. A widget paints into the
 * window's shared memory DC, and blit copies its rectangle to the window DC. invalidate posts one
 * redraw-widget message per batch of changes. An atomic flag, cleared by redraw, makes any number
 * of changes before that message arrives cost a single repaint.
 */
#include "gui/widget.h"

#include "platform/blits.h"
#include "platform/message_queue.h"

bool Widget::hitTest(int px, int py) {
    return px >= x && px <= x + width && py >= y && py <= y + height;
}

bool Widget::setBounds(int newX, int newY, int newWidth, int newHeight) {
    const int oldX = x;
    const int oldY = y;
    const int oldWidth = width;
    const int oldHeight = height;
    if (newX != KeepValue) x = newX;
    if (newY != KeepValue) y = newY;
    // A size of (-1, -1) skips this step. If only one dimension differs, KeepValue keeps the
    // other. Example: minWidth 4 with newWidth 2 gives width 4.
    if ((newWidth != oldWidth || newHeight != oldHeight) && !(newWidth == -1 && newHeight == -1)) {
        width = newWidth == KeepValue ? oldWidth : newWidth;
        height = newHeight == KeepValue ? oldHeight : newHeight;
        if (width < minWidth) width = minWidth;
        if (height < minHeight) height = minHeight;
        if (notify && callback && (width != oldWidth || height != oldHeight)) {
            callback(0, WM_SIZE, 0, MAKELPARAM(static_cast<unsigned>(width), static_cast<unsigned>(height)));
        }
    }
    if (callback && notify && (x != oldX || y != oldY)) {
        callback(0, WM_MOVE, 0, MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)));
        return true;
    }
    return x != oldX || y != oldY || width != oldWidth || height != oldHeight;
}

void Widget::attachSurface(const Surface& windowBuffer) {
    attachToWindowSurface(surface, windowBuffer);
}

void Widget::onCommand(UINT, WPARAM, LPARAM) {}

void Widget::destroy(int freeFlag) {
    releaseFont(font);
    // A borrowed surface is not released, so the window's DCs outlive its widgets.
    if (surface.owned) releaseSurface(surface);
    if (freeFlag & 1) delete this;
}

void Widget::redraw() {
    // The flag is cleared before painting, so a change made during paint posts a new request
    // instead of being lost.
    pendingRepaint.store(false, std::memory_order_relaxed);
    // An owner-painted widget answers what its callback answered: the copy
    // follows visibility alone.
    paint();
    if (visible) blit();
}

void Widget::invalidate() {
    if (!inWindow || !surface.hwnd) return;
    // exchange returns the old flag, so only the first change after a repaint posts a message.
    if (pendingRepaint.exchange(true, std::memory_order_relaxed)) return;
    // A window whose queue is gone shows nothing any more; the next
    // change may try again.
    if (!PostMessageW(surface.hwnd, WM_REDRAWWIDGET, MAKEWPARAM(index, RedrawPending), 0))
        pendingRepaint.store(false, std::memory_order_relaxed);
}

void Widget::repaintIfPending() {
    if (pendingRepaint.load(std::memory_order_relaxed)) redraw();
}

void Widget::blit() {
    if (!surface.windowDC || !surface.memoryDC) return;
    // Source and target share x and y because the memory DC holds the whole window's back buffer.
    BitBlt(surface.windowDC, x, y, width, height, surface.memoryDC, x, y, SRCCOPY);
}

LRESULT Widget::callBack(UINT message, WPARAM wParam, LPARAM lParam) {
    return callback ? callback(0, message, wParam, lParam) : 0;
}

bool Widget::hitsPoint(LPARAM lParam) {
    return hitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

// Example: units 4 and source "hello" give "hel" plus a terminator. units must be at least 1,
// since target[n] is written even for a null source.
void copyFixedText(char16_t* target, int units, const char16_t* source) {
    int n = 0;
    if (source) {
        while (n < units - 1 && source[n]) {
            target[n] = source[n];
            ++n;
        }
    }
    target[n] = 0;
}
