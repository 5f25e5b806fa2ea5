// Files dragged onto a window from file managers and other programs.
//
// Other programs drag with the XDND protocol (version 5) and offer their
// items as a text/uri-list. A window takes part in two ways, which may be
// combined:
//
// - DragAcceptFiles(hwnd, TRUE): a drop on the window is delivered as a
//   posted WM_DROPFILES whose wParam is a drop handle. The handle lists the
//   dropped local files as program paths and the point of the drop;
//   DragQueryFileW and DragQueryPoint read it and DragFinish frees it. The
//   message carries the key states of the moment of the drop (GetKeyState
//   answers for Ctrl and Shift as they were when the button was released).
// - RegisterDragDrop(hwnd, target): while something is dragged over the
//   window the target is asked, at every move, whether it would take a drop
//   at that point. S_OK accepts; anything else refuses, and the dragging
//   program then shows that the drop is not possible there and does not drop.
//
// Only local files travel: "file:" URIs with an empty host or "localhost",
// percent escapes decoded to the file name's bytes (names that are not UTF-8
// become program paths as everywhere else, see code_page.h). Other schemes
// and other hosts are skipped. A list with no usable item is no drop: the
// window gets no message and the dragging program hears that the drop was
// refused.
//
// GUI thread only. Handles that were never delivered (the window went away
// first) are freed with the next drop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

using HDROP = WPARAM;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. A null buffer: the length of file
// `index` in units, without the terminator. Otherwise copies at most size - 1
// units and a terminator and returns the units copied. 0 for an unknown
// handle or index.
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size);
// The point of the drop in the window's client coordinates. TRUE when it lies
// in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

// Asked while something is dragged over a registered window.
class DropTarget {
public:
    virtual ~DropTarget() = default;
    // A drag with files entered the window.
    virtual HRESULT DragEnter() { return S_OK; }
    // The pointer is at `screenPoint`; S_OK when a drop there is taken.
    virtual HRESULT DragOver(POINT screenPoint) = 0;
    // The drag left the window, or ended.
    virtual HRESULT DragLeave() { return S_OK; }
};
// The target is not owned and must live until RevokeDragDrop or the window's
// end. E_FAIL for an unknown window.
HRESULT RegisterDragDrop(HWND hwnd, DropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);

// The program paths of a text/uri-list, in order; items that are not local
// files are skipped, and so are comment lines ("#").
std::vector<std::u16string> pathsFromUriList(std::string_view list);
