// The main window's drop target: while files are dragged over the window it
// says whether a drop would be taken there — over the FileList or the
// PlayList, or anywhere in small mode. The drop itself arrives as
// WM_DROPFILES (the player's drop handler). GUI thread only.
#pragma once

#include "platform/drag_drop.h"

class MainDropTarget : public DropTarget {
public:
    // S_OK over one of the two lists (or in small mode), S_FALSE elsewhere.
    HRESULT DragOver(POINT screenPoint) override;
};

// The one drop target of the process; it lives until the process ends.
MainDropTarget& mainDropTarget();

// Whether a point in the main window's client area lies on the list.
bool overFileList(POINT client);
bool overPlayList(POINT client);
