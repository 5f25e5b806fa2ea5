/*
 * Sends every message box to the test hook if one is set, else to the presenter, else to stderr
 * with the unanswered result. The handlers are globals guarded by one mutex. Each call copies the
 * chosen handler under the lock and runs it outside, so a handler may install handlers or raise a
 * box itself. While a handler runs, an OpenBox on the stack counts the box for its thread. When
 * the count drops back to zero, the closed handler is copied and called.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

#include "platform/code_page.h"

namespace {

// Boxes may be raised from worker threads (allocation failures), so the
// handlers are read under a lock and called outside it.
std::mutex handlersLock;
MessageBoxHandler hookHandler;
MessageBoxHandler presenterHandler;
std::function<void()> closedHandler;
// Kept per thread, so messageBoxOpen answers only for the calling thread; nested boxes raise it
// above one.
thread_local int boxesOpen = 0;

// Counts the box for as long as its answer is awaited.
class OpenBox {
public:
    OpenBox() { ++boxesOpen; }
    ~OpenBox() {
        // Only the outermost box runs the handler as it closes: with two nested boxes, the inner
        // one leaves the count at 1 and returns.
        if (--boxesOpen > 0) return;
        std::function<void()> handler;
        {
            std::lock_guard lock(handlersLock);
            handler = closedHandler;
        }
        if (handler) handler();
    }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

}  // namespace

int unansweredMessageBoxResult(UINT flags) {
    switch (flags & 0xF) {
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}

MessageBoxHandler setMessageBoxHook(MessageBoxHandler hook) {
    std::lock_guard lock(handlersLock);
    hookHandler.swap(hook);
    return hook;
}

MessageBoxHandler setMessageBoxPresenter(MessageBoxHandler presenter) {
    std::lock_guard lock(handlersLock);
    presenterHandler.swap(presenter);
    return presenter;
}

bool messageBoxOpen() {
    return boxesOpen > 0;
}

void setMessageBoxesClosedHandler(std::function<void()> handler) {
    std::lock_guard lock(handlersLock);
    closedHandler = std::move(handler);
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT flags) {
    MessageBoxRecord record;
    record.owner = owner;
    record.text = text ? text : u"";
    record.caption = caption ? caption : u"";
    record.flags = flags;

    MessageBoxHandler handler;
    {
        std::lock_guard lock(handlersLock);
        handler = hookHandler ? hookHandler : presenterHandler;
    }
    if (handler) {
        const OpenBox open;
        return handler(record);
    }

    std::fprintf(stderr, "[%s] %s\n", utf16ToUtf8(record.caption).c_str(), utf16ToUtf8(record.text).c_str());
    return unansweredMessageBoxResult(flags);
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT flags) {
    std::u16string wideText = utf8ToUtf16(text ? text : "");
    std::u16string wideCaption = utf8ToUtf16(caption ? caption : "");
    return MessageBoxW(owner, wideText.c_str(), wideCaption.c_str(), flags);
}
