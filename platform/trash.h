// The desktop's trash: where a file manager on Linux puts what the user
// deletes, so that it can be brought back. The layout is the freedesktop one
// every desktop shares:
//
// - the home trash, $XDG_DATA_HOME/Trash (default ~/.local/share/Trash), for
//   files on the same file system as that folder;
// - for a file on another mount, $topdir/.Trash/$uid when the administrator
//   made $topdir/.Trash (a real folder with the sticky bit), else
//   $topdir/.Trash-$uid, where $topdir is the mount point.
//
// Each trash holds files/ (the trashed entries) and info/ (one
// "<name>.trashinfo" per entry with its original Path, URL-escaped bytes, and
// its DeletionDate). The info file is made first with O_EXCL, which claims
// the name; a taken name gets ".2", ".3", ... before its extension. Nothing is
// copied: an entry only ever moves by rename within its file system.
//
// Paths are the program's UTF-16 paths, turned into the file's own bytes by
// the lossless path conversion. Any thread.
#pragma once

#include <string>

enum class TrashResult {
    Moved,    // in the trash (or already gone)
    NoTrash,  // no trash can be had for this file: it stays where it was
    Failed,   // a trash was there but the move failed: errno tells why
};

// Moves a file, link (as a link) or folder with its tree to its trash.
[[nodiscard]] TrashResult moveToTrash(const std::u16string& path);

// Whether moveToTrash has a trash for path; it makes the trash's folders
// when they are missing. A path that is gone, or that cannot be examined (the
// move then fails and tells why), counts as having one.
[[nodiscard]] bool hasTrash(const std::u16string& path);

// The trash folder for the native path ("" when none): exposed for tests.
std::string trashFolderFor(const std::string& nativePath);
