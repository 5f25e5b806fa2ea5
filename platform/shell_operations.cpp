/*
 * Implements the shell's open and delete entry points. SHFileOperationW splits the zero-separated
 * path list, puts each path in a trash list or a delete list depending on FOF_ALLOWUNDO and
 * hasTrash, asks about the trash list, moves those entries, and adds the ones that turned out to
 * have no trash to the delete list. It then asks about the delete list and removes its entries
 * with deletePermanently. That function lstats the path and, for a folder, empties it through
 * emptyFolder, which walks the tree by descriptors. Failures from both stages are collected, shown
 * in one box and turned into the first error code. ShellExecuteW hands the file to xdg-open
 * through startProgram.
 */
#include "platform/shell_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/process_launch.h"
#include "platform/trash.h"

namespace {

// closedir also closes the descriptor that fdopendir took over.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Empties the folder open as fd (taken over) and everything below it that
// lies on device `device`. Every entry is reached through the folder's own
// descriptor and opened with O_NOFOLLOW, so a link swapped in for a folder
// while we work is removed as a link and never followed.
bool emptyFolder(int fd, dev_t device) {
    // fdopendir owns fd only on success. On failure the descriptor is closed here, and errno is
    // kept from fdopendir because close could change it.
    DirHandle dir(::fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // A failure does not stop the walk, so as much as possible is removed; the first error is the
    // one reported through errno.
    bool complete = true;
    int firstError = 0;
    auto fail = [&](int error) {
        complete = false;
        if (firstError == 0) firstError = error;
    };
    while (dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        // Skips "." and "..", which would loop back into this folder or its parent.
        if ((name[0] == '.' && name[1] == 0) || (name[0] == '.' && name[1] == '.' && name[2] == 0)) continue;
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a link report itself, so it takes the unlinkat branch and its
        // target is never touched. An entry that vanished meanwhile is not a failure.
        if (::fstatat(::dirfd(dir.get()), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) fail(errno);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // A folder on another device is a mount point and is left alone. Because it stays,
            // this folder is never empty and its own removal fails too.
            if (info.st_dev != device) {
                fail(EXDEV);
                continue;
            }
            // If a link replaced the folder after fstatat, O_NOFOLLOW with O_DIRECTORY makes this
            // open fail instead of entering the target.
            const int child = ::openat(::dirfd(dir.get()), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                fail(errno);
                continue;
            }
            // The child descriptor is handed over; on failure errno holds the child walk's first
            // error.
            if (!emptyFolder(child, device)) {
                fail(errno);
                continue;
            }
            // Removed only after its contents are gone; ENOENT means something else removed it.
            if (::unlinkat(::dirfd(dir.get()), name, AT_REMOVEDIR) != 0 && errno != ENOENT) fail(errno);
        } else if (::unlinkat(::dirfd(dir.get()), name, 0) != 0 && errno != ENOENT) {
            fail(errno);
        }
    }
    // errno is set last, because the calls in the loop may have changed it since the first
    // failure.
    if (!complete) errno = firstError;
    return complete;
}

// Trailing slashes are dropped before taking the last part: "/music/a/" gives "a", and a path
// without a slash is returned whole.
std::u16string baseName(const std::u16string& path) {
    std::u16string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == u'/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind(u'/');
    return slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::u16string quoted(const std::u16string& path) {
    return u"\"" + baseName(path) + u"\"";
}

std::u16string number(std::size_t value) {
    return utf8ToUtf16(std::to_string(value));
}

// The names a box lists: a few, then how many more.
constexpr std::size_t NamesShown = 5;

// With 8 paths, five names are listed, followed by "and 3 more".
std::u16string nameList(const std::vector<std::u16string>& paths) {
    std::u16string text;
    for (std::size_t i = 0; i < paths.size() && i < NamesShown; ++i) text += u"\n" + baseName(paths[i]);
    if (paths.size() > NamesShown) text += u"\nand " + number(paths.size() - NamesShown) + u" more";
    return text;
}

// Trash asks about a move that can be undone, Permanent about a delete, and NoTrash about deleting
// entries whose trash move could not happen.
enum class Question { Trash, Permanent, NoTrash };

// One path is named by its quoted base name; several are counted and listed through nameList.
std::u16string questionText(Question question, const std::vector<std::u16string>& paths) {
    const bool one = paths.size() == 1;
    const std::u16string these = u"these " + number(paths.size()) + u" items";
    switch (question) {
        case Question::Trash:
            return one ? u"Move " + quoted(paths[0]) + u" to the Trash?"
                       : u"Move " + these + u" to the Trash?\n" + nameList(paths);
        case Question::Permanent:
            return one ? u"Delete " + quoted(paths[0]) + u" permanently?"
                       : u"Delete " + these + u" permanently?\n" + nameList(paths);
        case Question::NoTrash:
            return one ? quoted(paths[0]) + u" cannot be moved to the Trash.\nDelete it permanently?"
                       : u"These " + number(paths.size()) +
                             u" items cannot be moved to the Trash.\nDelete them permanently?\n" + nameList(paths);
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

// Only an explicit Yes goes ahead: a box that could not be shown answers
// something else. A question that cannot be undone opens on No.
bool confirmed(HWND owner, Question question, const std::vector<std::u16string>& paths) {
    // The trash question opens on Yes. The two permanent ones open on No (MB_DEFBUTTON2) with a
    // warning icon.
    const UINT flags = question == Question::Trash ? MB_YESNO | MB_ICONQUESTION
                                                   : MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
    return MessageBoxW(owner, questionText(question, paths).c_str(), u"Delete", flags) == IDYES;
}

// toTrash picks the wording of a single-entry report; error is the errno that goes with it.
struct Failure {
    std::u16string path;
    bool toTrash = false;
    int error = 0;
};

// The system's message for the errno, converted for the box.
std::u16string reason(int error) {
    return utf8ToUtf16(std::strerror(error));
}

// With more than five failures the box lists five of them and then the remaining count. The
// summary line for several entries says "deleted" even for trash failures.
void reportFailures(HWND owner, const std::vector<Failure>& failures) {
    std::u16string text;
    if (failures.size() == 1) {
        const Failure& failure = failures[0];
        text = failure.toTrash ? u"Could not move " + quoted(failure.path) + u" to the Trash:\n"
                               : u"Could not delete " + quoted(failure.path) + u":\n";
        text += reason(failure.error) + u".";
    } else {
        text = number(failures.size()) + u" items could not be deleted:\n";
        for (std::size_t i = 0; i < failures.size() && i < NamesShown; ++i)
            text += u"\n" + baseName(failures[i].path) + u": " + reason(failures[i].error);
        if (failures.size() > NamesShown) text += u"\nand " + number(failures.size() - NamesShown) + u" more";
    }
    MessageBoxW(owner, text.c_str(), u"Delete", MB_OK | MB_ICONERROR);
}

}  // namespace

// Trailing slashes are trimmed so that lstat sees a link to a folder as the link itself rather
// than its target. "/" keeps its single slash.
bool deletePermanently(const std::u16string& path) {
    std::string native = utf16ToPath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    // An empty path fails with ENOENT.
    if (native.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat info {};
    // A path that is already gone counts as removed; any other lstat error fails with lstat's
    // errno.
    if (::lstat(native.c_str(), &info) != 0) return errno == ENOENT;
    // Files, links and other non-folders are unlinked; a link is removed as a link.
    if (!S_ISDIR(info.st_mode)) return ::unlink(native.c_str()) == 0 || errno == ENOENT;
    // O_NOFOLLOW refuses a link swapped in after the lstat. The descriptor goes to emptyFolder,
    // which closes it.
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // The device from lstat is the one the walk stays on, so mounts below are left alone.
    if (!emptyFolder(fd, info.st_dev)) return false;
    return ::rmdir(native.c_str()) == 0 || errno == ENOENT;
}

// Owner, parameters, directory and show state are not used.
int ShellExecuteW(HWND /*owner*/, const char16_t* verb, const char16_t* file, const char16_t* /*parameters*/,
                  const char16_t* /*directory*/, int /*show*/) {
    constexpr int NoAssociation = 31;
    constexpr int NotFound = 2;
    constexpr int Started = 42;
    // A null verb counts as "open".
    if (verb && std::u16string_view(verb) != u"open") return NoAssociation;
    if (!file || !*file) return NotFound;
    // xdg-open gets the file as its one argument; 42 stands for "started" because any value above
    // 32 means success.
    return startProgram({u"xdg-open", file}) ? Started : NotFound;
}

// Only FO_DELETE with a path list is handled; anything else returns EINVAL.
int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
    if (!operation || operation->wFunc != FO_DELETE || !operation->pFrom) return EINVAL;
    operation->fAnyOperationsAborted = 0;
    std::vector<std::u16string> paths;
    // "a\0b\0\0" yields "a" and "b"; the loop stops at the first empty string, which is the second
    // zero.
    for (const char16_t* p = operation->pFrom; *p;) {
        std::u16string path(p);
        p += path.size() + 1;
        paths.push_back(std::move(path));
    }
    // An empty list asks nothing and succeeds.
    if (paths.empty()) return 0;
    const bool ask = !(operation->fFlags & FOF_NOCONFIRMATION);
    const bool undoable = operation->fFlags & FOF_ALLOWUNDO;
    std::vector<std::u16string> toTrash;
    std::vector<std::u16string> toDelete;
    // A path goes to the trash only when undo is asked for and hasTrash finds a trash for it;
    // every other path is deleted for good.
    for (std::u16string& path : paths) (undoable && hasTrash(path) ? toTrash : toDelete).push_back(std::move(path));

    std::vector<Failure> failures;
    if (!toTrash.empty()) {
        // No to the trash question ends the whole operation, so the paths meant for permanent
        // deletion stay too.
        if (ask && !confirmed(operation->hwnd, Question::Trash, toTrash)) {
            operation->fAnyOperationsAborted = 1;
            return 0;
        }
        std::vector<std::u16string> lostTrash;
        for (const std::u16string& path : toTrash) {
            const TrashResult result = moveToTrash(path);
            // Entries with no trash join toDelete and so get the NoTrash question later; other
            // failures are recorded, with EIO when errno was left at 0, so a failure never yields
            // 0.
            if (result == TrashResult::NoTrash) lostTrash.push_back(path);
            if (result == TrashResult::Failed) failures.push_back({path, true, errno != 0 ? errno : EIO});
        }
        toDelete.insert(toDelete.end(), lostTrash.begin(), lostTrash.end());
    }
    if (!toDelete.empty()) {
        // The NoTrash wording is used when undo was asked for, since every entry then in toDelete
        // lacked a trash.
        if (ask && !confirmed(operation->hwnd, undoable ? Question::NoTrash : Question::Permanent, toDelete)) {
            // No here skips the permanent deletions, but trash moves already made stay and their
            // failures are still reported.
            operation->fAnyOperationsAborted = 1;
        } else {
            for (const std::u16string& path : toDelete) {
                if (!deletePermanently(path)) failures.push_back({path, false, errno != 0 ? errno : EIO});
            }
        }
    }
    // Trash failures are recorded before delete failures, so the returned error is the earliest
    // one in that order.
    if (failures.empty()) return 0;
    if (!(operation->fFlags & FOF_NOERRORUI)) reportFailures(operation->hwnd, failures);
    return failures[0].error;
}
