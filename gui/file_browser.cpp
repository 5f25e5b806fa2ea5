/*
 * Fills a ListGrid with either the machine's drives or one folder's entries, and moves a
 * FileBrowser between them. listFolder and listDrives rebuild the rows through addBrowserRow. For
 * each file, addEntry decides whether it is shown and which icon and colour it takes from the
 * category table. FileBrowser keeps the shown folder in its path text: open, enter and goUp call
 * listFolder first and assign the path only once it succeeds. showDrives replaces the path with
 * ChooseDriveText, and that text is how enter and goUp tell the drive list apart. Each listing
 * change ends by setting a focus row and repainting.
 */
#include "gui/file_browser.h"

#include <string>

#include "gui/list_grid.h"
#include "platform/directory_listing.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/virtual_key_codes.h"

namespace {

// Checking the keyboard is slow next to adding a row: look every 100 entries.
constexpr int EscapeCheckInterval = 100;

// These are the type-column texts. The first marks folder rows, the second the ".." row inside a
// folder, the third the ".." row at "/" (which leads to the drive list), and the fourth every
// drive row.
constexpr const char16_t* FolderTypeText = u"<Папка>";
constexpr const char16_t* UpTypeText = u"<Вверх>";
constexpr const char16_t* DrivesTypeText = u"<Диски>";
constexpr const char16_t* EnterTypeText = u"<Войти>";

// An index at or past categoryCount gives null, so the two helpers below fall back to colour 0 and
// icon 0 for a category the table lacks.
const FileCategory* categoryAt(const FileCategoryTable& table, std::int32_t index) {
    return index < table.categoryCount ? table.at(index) : nullptr;
}

COLORREF colourOf(const FileCategoryTable& table, std::int32_t index) {
    const FileCategory* category = categoryAt(table, index);
    return category ? category->colour : 0;
}

std::int32_t iconOf(const FileCategoryTable& table, std::int32_t index) {
    const FileCategory* category = categoryAt(table, index);
    return category ? category->icon : 0;
}

// This is the text after the '.' of a drive row's name; any type outside the six handled values
// reads "ERR".
const char16_t* driveTypeText(UINT type) {
    switch (type) {
        case DRIVE_UNKNOWN:
            return u"Unknown";
        case DRIVE_REMOVABLE:
            return u"Removable drive";
        case DRIVE_FIXED:
            return u"Fixed drive";
        case DRIVE_REMOTE:
            return u"Remote drive";
        case DRIVE_CDROM:
            return u"CD-ROM";
        case DRIVE_RAMDISK:
            return u"RAM drive";
        default:
            return u"ERR";
    }
}

// Picks which category's colour a drive row borrows. Removable, optical and remote drives each
// take their own one, and every other type takes the folder colour.
std::int32_t driveColourCategory(UINT type) {
    switch (type) {
        case DRIVE_REMOVABLE:
            return CategoryImages;
        case DRIVE_CDROM:
            return CategoryVideos;
        case DRIVE_REMOTE:
            return CategoryAudio;
        default:
            return CategoryFolders;
    }
}

// "/media/usb  [Label].Removable drive": the mount point without its final
// '/' (the root stays "/"), the label in brackets, and the type after the
// last '.', which the name column draws right-aligned.
std::u16string driveRowName(const DriveInfo& drive) {
    std::u16string name = drive.mountPoint;
    // The size check keeps a lone root '/': a fixed drive at "/" with no label gives "/.Fixed
    // drive".
    if (name.size() > 1 && name.back() == u'/') name.pop_back();
    if (!drive.label.empty()) name += u"  [" + drive.label + u"]";
    name += u'.';
    name += driveTypeText(drive.type);
    return name;
}

// True only while Escape is down at the moment of the call; 0x8000 is the key-down bit of
// GetAsyncKeyState.
bool escapeHeld() {
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

// Skips the redraw while the list's surface has no memory DC yet.
void repaint(ListGrid& list) {
    if (list.surface.memoryDC) list.redraw();
}

// Appends one row: icon, name, type text (borrowed; none when null) and
// colour. Folders and ".." are group 1: they sort first and show no
// extension split. False when the list ran out of memory.
bool addBrowserRow(ListGrid& list, std::int32_t icon, const char16_t* name, bool folder,
                                 const char16_t* type, COLORREF colour) {
    // Each step runs only if the ones before it succeeded. A null type skips the type cell rather
    // than failing.
    if (!list.addRow() || !list.setCellValue(FileIconColumn, icon) ||
        !list.setCellText(FileNameColumn, -1, name, -1) ||
        (type && !list.setCellText(FileTypeColumn, -1, type, 0)) || !list.setRowColour(-1, colour)) {
        return false;
    }
    if (folder) list.cell(FileNameColumn, -1)->group = CellGroupFirst;
    return true;
}

// Adds a folder entry as the file-type categories show it; false when the
// list ran out of memory.
bool addEntry(ListGrid& list, const FileCategoryTable& table, const char16_t* folder,
                            const FolderEntry& entry) {
    const char16_t* name = entry.name.c_str();
    std::int32_t icon;
    COLORREF colour;
    if (entry.directory) {
        icon = iconOf(table, CategoryFolders);
        colour = colourOf(table, CategoryFolders);
    } else {
        // With no categories at all, every file is listed. Otherwise a file is listed only when
        // some enabled category matches it, and the loop stops at the first such match.
        bool wanted = table.categoryCount == 0;
        for (std::int32_t i = 0; i < table.categoryCount && !wanted; ++i) {
            const FileCategory* category = table.at(i);
            wanted = category && category->enabled && matchCategory(category, name, folder);
        }
        if (!wanted) return true;  // not a kind of file the browser lists
        // The look comes from the first matching category other than CategoryOtherFiles, enabled
        // or not. Without one, the file keeps the other-files icon and colour.
        icon = iconOf(table, CategoryOtherFiles);
        colour = colourOf(table, CategoryOtherFiles);
        for (std::int32_t i = 0; i < table.categoryCount; ++i) {
            const FileCategory* category = table.at(i);
            if (i == CategoryOtherFiles || !matchCategory(category, name, folder)) continue;
            icon = category->icon;
            colour = category->colour;
            break;
        }
        // The file now playing shows the go icon wherever it is listed.
        for (std::int32_t i = 0; i < table.categoryCount; ++i) {
            const FileCategory* category = table.at(i);
            if (!category || category->kind != CategoryKind::FullPath || !matchCategory(category, name, folder))
                continue;
            icon = category->icon;
            colour = category->colour;
            break;
        }
    }
    // Hidden entries of any kind take the hidden colour, and the icon's sign is flipped for
    // half-opacity drawing, e.g. icon 5 becomes -5.
    if (entry.hidden) {
        colour = colourOf(table, CategoryHidden);
        icon = -icon;
    }
    // Only directories get a type text. Files leave the type cell empty and are not put in the
    // first group.
    return addBrowserRow(list, icon, name, entry.directory, entry.directory ? FolderTypeText : nullptr,
                         colour);
}

}  // namespace

bool setupFileList(ListGrid& list, int columns) {
    // Refuses a list that already has columns, so the layout is applied once. FileTypeColumn keeps
    // whatever settings addColumns gave it.
    if (list.columnCount != 0 || columns < FileColumnCount || !list.addColumns(columns)) return false;
    list.columns[FileIconColumn].type = ColumnIcon;
    list.columns[FileIconColumn].width = 16 + ListInset;
    list.columns[FileIconColumn].ownHeader = 0;
    list.columns[FileNameColumn].type = ColumnName;
    list.columns[FileNameColumn].widthMode = WidthFill;
    list.columns[FileNameColumn].gridAfter = 0;
    list.columns[FileMountColumn].type = ColumnHiddenText;
    list.keyColumn = FileNameColumn;
    return true;
}

void listDrives(ListGrid& list, const FileCategoryTable& table, const std::vector<DriveInfo>& drives,
                std::u16string_view currentRoot) {
    // Rows are cleared before the first drive is added. The focus stays on row 0 unless a mount
    // point equals currentRoot exactly, trailing '/' included.
    list.clearRows(true);
    int focus = 0;
    for (const DriveInfo& drive : drives) {
        if (!addBrowserRow(list, iconOf(table, CategoryDrives), driveRowName(drive).c_str(), false,
                           EnterTypeText, colourOf(table, driveColourCategory(drive.type))) ||
            !list.setCellText(FileMountColumn, -1, drive.mountPoint.c_str(), -1)) {
            break;  // out of memory: the drives listed so far stay
        }
        if (drive.mountPoint == currentRoot) focus = list.rowCount - 1;
    }
    list.setFocusRow(focus);
    repaint(list);
}

bool listFolder(ListGrid& list, const FileCategoryTable& table, const char16_t* folder,
                              bool sort) {
    // A null or empty folder fails before anything is touched. The '/' is appended so entry paths
    // are path plus name, e.g. "/home/user" becomes "/home/user/".
    if (!folder || !folder[0]) return false;
    std::u16string path(folder);
    if (path.back() != u'/') path += u'/';
    DirectoryListing listing;
    // The listing is opened before clearRows, so a folder that cannot be opened leaves the old
    // rows in place.
    if (!listing.open(path)) return false;

    list.clearRows(true);
    // At "/" the ".." row shows the drive icon and the drives type text, since going up from there
    // leads to the drive list; elsewhere it shows the up icon. Both use the up colour.
    const bool atRoot = path == u"/";
    bool room = addBrowserRow(list, iconOf(table, atRoot ? CategoryDrives : CategoryUp), u"..", true,
                              atRoot ? DrivesTypeText : UpTypeText, colourOf(table, CategoryUp));
    FolderEntry entry;
    int seen = 0;
    // When room turns false the loop ends and the rows so far are kept; the function still returns
    // true.
    while (room && listing.next(entry)) {
        // The listing's own "." and ".." are skipped; the ".." row added above stands in for them.
        if (entry.name == u"." || entry.name == u"..") continue;
        // Out of memory: the entries listed so far stay.
        room = addEntry(list, table, path.c_str(), entry);
        // seen counts only real entries, so Escape is polled at the 100th, 200th and later
        // entries. After a break, the rows read so far are still sorted and kept.
        if (++seen % EscapeCheckInterval == 0 && escapeHeld()) break;
    }
    listing.close();
    if (sort) list.sort(FileNameColumn);
    return true;
}

std::vector<DriveInfo> FileBrowser::readDrives() const {
    // The leading :: with no arguments picks the zero-argument listDrives, not the list-filling
    // one in this file.
    return drives ? drives() : ::listDrives();
}

bool FileBrowser::open(const char16_t* folder) {
    if (!list || !folder || !folder[0]) return false;
    std::u16string next(folder);
    if (next.back() != u'/') next += u'/';
    // listFolder runs before path is assigned, so on failure both the rows and the path stay as
    // they were.
    if (!listFolder(*list, *table, next.c_str(), sort)) return false;
    path.assign(next);
    list->setFocusRow(0);
    repaint(*list);
    return true;
}

void FileBrowser::showDrives() {
    if (!list) return;
    // The root to focus is worked out before path is overwritten. From the drive list itself, or
    // with no path yet, it is "/".
    const bool atDrives = path.view().starts_with(ChooseDriveText);
    const std::u16string root = atDrives || path.empty() ? u"/" : driveRootOf(path.view());
    list->clearRows(true);
    path.assign(ChooseDriveText);
    listDrives(*list, *table, readDrives(), root);
}

void FileBrowser::goUp() {
    if (!list) return;
    std::u16string current(path.view());
    // A path without '/' is the drive list text or empty, where there is no parent to go to.
    if (current.find(u'/') == std::u16string::npos) return;
    if (current == u"/") {
        showDrives();
        return;
    }
    // For "/home/user/music/", the trailing '/' goes and cut lands on the '/' before "music". left
    // becomes "music", the row to focus afterwards, and parent becomes "/home/user/".
    if (current.back() == u'/') current.pop_back();
    std::size_t cut = current.rfind(u'/');
    std::u16string left = current.substr(cut + 1);
    // left is empty only when the path still ends in '/' after one was removed; nothing changes
    // then.
    if (left.empty()) return;
    std::u16string parent = current.substr(0, cut + 1);
    // A parent removed behind our back would leave the user stuck here: go on
    // up to the nearest folder that can be listed, the drive list at worst.
    while (!listFolder(*list, *table, parent.c_str(), sort)) {
        if (parent == u"/") {
            showDrives();
            return;
        }
        // Each failed parent moves one level up: from "/home/user/", current becomes "/home/user",
        // left "user" and parent "/home/". A failing "/", or no '/' left, ends at the drive list.
        current = parent.substr(0, cut);
        cut = current.rfind(u'/');
        if (cut == std::u16string::npos) {
            showDrives();
            return;
        }
        left = current.substr(cut + 1);
        parent = current.substr(0, cut + 1);
    }
    // The path changes only after a listing succeeded. The focus goes to the folder just left, or
    // to row 0 when no row has that name.
    path.assign(parent);
    const int row = list->findRow(FileNameColumn, left.c_str());
    list->setFocusRowCentred(row < 0 ? 0 : row);
    repaint(*list);
}

bool FileBrowser::enter() {
    // Fails with no valid focus row or with an empty name cell.
    if (!list || list->focusRow < 0 || list->focusRow >= list->rowCount) return false;
    const int row = list->focusRow;
    const char16_t* name = list->cellText(FileNameColumn, row);
    if (!name) return false;
    // At the drive list a row named ".." is treated like any drive row instead of going up.
    if (std::u16string_view(name) == u".." && !path.view().starts_with(ChooseDriveText)) {
        goUp();
        return true;
    }
    std::u16string next;
    // Drive rows open the mount point from the hidden column. Folder rows extend the current path,
    // which ends in '/', by the name and a '/'.
    if (path.view().starts_with(ChooseDriveText)) {
        const char16_t* mountPoint = list->cellText(FileMountColumn, row);
        if (!mountPoint) return false;
        next = mountPoint;
    } else {
        next = std::u16string(path.view()) + name + u'/';
    }
    // On failure the path is unchanged, and so are the rows, since listFolder clears them only
    // after opening.
    if (!listFolder(*list, *table, next.c_str(), sort)) {
        MessageBoxW(0, u"Failed to enter directory", u"Information", MB_SYSTEMMODAL | MB_ICONINFORMATION);
        return false;
    }
    path.assign(next);
    list->setFocusRow(0);
    repaint(*list);
    return true;
}

const char16_t* fileNameOfPath(const char16_t* path) {
    static const char16_t empty[] = u"";
    if (!path) return empty;
    const char16_t* last = nullptr;
    // The whole text is scanned for the last '/': "/music/a.mp3" gives a pointer to "a.mp3".
    for (const char16_t* p = path; *p; ++p) {
        if (*p == u'/') last = p;
    }
    if (!last || (path[0] == u'/' && path[1] == 0)) return empty;
    if (last[1] == 0) {
        MessageBoxW(0, u"GetFileName FAAILED!!!", u"Information", MB_SYSTEMMODAL | MB_ICONINFORMATION);
        return empty;
    }
    return last + 1;
}
