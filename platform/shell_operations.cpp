#include "platform/shell_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/process_launch.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Empties the folder open as fd (taken over) and everything below it that
// lies on device `device`. Every entry is reached through the folder's own
// descriptor and opened with O_NOFOLLOW, so a link swapped in for a folder
// while we work is removed as a link and never followed.
bool emptyFolder(int fd, dev_t device) {
    DirHandle dir(::fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    bool complete = true;
    int firstError = 0;
    auto fail = [&](int error) {
        complete = false;
        if (firstError == 0) firstError = error;
    };
    while (dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if ((name[0] == '.' && name[1] == 0) || (name[0] == '.' && name[1] == '.' && name[2] == 0)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir.get()), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) fail(errno);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (info.st_dev != device) {
                fail(EXDEV);
                continue;
            }
            const int child = ::openat(::dirfd(dir.get()), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                fail(errno);
                continue;
            }
            if (!emptyFolder(child, device)) {
                fail(errno);
                continue;
            }
            if (::unlinkat(::dirfd(dir.get()), name, AT_REMOVEDIR) != 0 && errno != ENOENT) fail(errno);
        } else if (::unlinkat(::dirfd(dir.get()), name, 0) != 0 && errno != ENOENT) {
            fail(errno);
        }
    }
    if (!complete) errno = firstError;
    return complete;
}

std::u16string baseName(const std::u16string& path) {
    std::u16string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == u'/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind(u'/');
    return slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

bool deletePermanently(const std::u16string& path) {
    std::string native = utf16ToUtf8(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (native.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return ::unlink(native.c_str()) == 0 || errno == ENOENT;
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (!emptyFolder(fd, info.st_dev)) return false;
    return ::rmdir(native.c_str()) == 0 || errno == ENOENT;
}

int ShellExecuteW(HWND /*owner*/, const char16_t* verb, const char16_t* file, const char16_t* /*parameters*/,
                  const char16_t* /*directory*/, int /*show*/) {
    constexpr int NoAssociation = 31;
    constexpr int NotFound = 2;
    constexpr int Started = 42;
    if (verb && std::u16string_view(verb) != u"open") return NoAssociation;
    if (!file || !*file) return NotFound;
    return startProgram({u"xdg-open", file}) ? Started : NotFound;
}

int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
    if (!operation || operation->wFunc != FO_DELETE || !operation->pFrom) return EINVAL;
    operation->fAnyOperationsAborted = 0;
    std::vector<std::u16string> paths;
    for (const char16_t* p = operation->pFrom; *p;) {
        std::u16string path(p);
        p += path.size() + 1;
        paths.push_back(std::move(path));
    }
    if (paths.empty()) return 0;
    if (!(operation->fFlags & FOF_NOCONFIRMATION)) {
        const std::u16string text =
            paths.size() == 1 ? u"Delete \"" + baseName(paths[0]) + u"\" permanently?"
                              : u"Delete these " + utf8ToUtf16(std::to_string(paths.size())) + u" items permanently?";
        // Only an explicit Yes deletes: a box that could not be shown answers
        // something else.
        if (MessageBoxW(operation->hwnd, text.c_str(), u"Delete", MB_YESNO | MB_ICONWARNING) != IDYES) {
            operation->fAnyOperationsAborted = 1;
            return 0;
        }
    }
    int firstError = 0;
    for (const std::u16string& path : paths) {
        if (!deletePermanently(path) && firstError == 0) firstError = errno != 0 ? errno : EIO;
    }
    return firstError;
}
