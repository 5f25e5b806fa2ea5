// The file browser behind the FileList panel: the list of drives (the mount
// points of the machine) or the contents of one folder, one row per entry,
// coloured and iconed by the file-type categories. The current folder lives
// in a path text ending in '/'; while the drive list is shown the text is
// "Choose drive". GUI thread only.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/file_categories.h"
#include "core/text_buffer.h"
#include "platform/drives.h"

class ListGrid;

// The FileList's columns.
enum FileListColumn : int {
    FileIconColumn = 0,   // icon index; negative draws at half opacity
    FileNameColumn = 1,   // name, extension (or drive type) right-aligned
    FileTypeColumn = 2,   // "<Папка>", "<Вверх>", "<Диски>", "<Войти>"
    FileMountColumn = 3,  // hidden: the mount point of a drive row
    FileColumnCount = 4,
};

constexpr const char16_t* ChooseDriveText = u"Choose drive";

// Gives an empty list the browser's columns, and `columns` in all (at least
// FileColumnCount; the main window shows tag columns after them). False when
// the list had columns already or they could not be added.
[[nodiscard]] bool setupFileList(ListGrid& list, int columns = FileColumnCount);

// Fills the list with one row per drive and focuses the row of the drive
// whose mount point is currentRoot (row 0 when none is), then repaints.
void listDrives(ListGrid& list, const FileCategoryTable& table, const std::vector<DriveInfo>& drives,
                std::u16string_view currentRoot);

// Fills the list with the entries of a folder ('/' at the end optional): the
// ".." row, then the entries, folders first and in natural order when sort is
// set. Holding Escape cuts a long listing short. False when the folder cannot
// be read, and the list is left as it was.
bool listFolder(ListGrid& list, const FileCategoryTable& table, const char16_t* folder,
                              bool sort);

// The browser of the FileList: its list, path text and category table.
struct FileBrowser {
    ListGrid* list = nullptr;  // not owned
    TextBuffer path;           // the folder shown, ending in '/', or "Choose drive"
    const FileCategoryTable* table = &fileCategories();
    bool sort = true;
    // Where the drive list comes from (the machine's mount points by default).
    std::function<std::vector<DriveInfo>()> drives;

    // Shows a folder; on success the path becomes it and the focus row 0.
    bool open(const char16_t* folder);
    // The drive list, focused on the drive that holds the current folder.
    void showDrives();
    // The parent folder, focused (centred) on the folder left; from "/" the
    // drive list. Nothing happens at the drive list. When the parent cannot
    // be read (removed meanwhile), the nearest folder above it that can.
    void goUp();
    // Opens the entry under the focus row: ".." goes up, a drive row its
    // mount point, a folder row that folder. A folder that cannot be read
    // shows "Failed to enter directory" and changes nothing. False when
    // nothing was opened.
    bool enter();

private:
    std::vector<DriveInfo> readDrives() const;
};

// The name after the last '/'; "" for a path without '/' and for "/". A path
// that ends with '/' gives "" after the message "GetFileName FAAILED!!!".
// The result points into path (or is a static empty text).
const char16_t* fileNameOfPath(const char16_t* path);
