#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/code_page.h"
#include "platform/mime_database.h"

namespace {

struct TrashPlace {
    std::string folder;  // the trash, holding files/ and info/
    std::string top;     // the mount point it serves; empty for the home trash
};

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A folder of the trash: made private when missing, and only used when it is
// a real folder of ours, so nobody can steer our files elsewhere by a link.
bool ownFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool usableTrash(const std::string& trash) {
    return ownFolder(trash) && ownFolder(trash + "/files") && ownFolder(trash + "/info");
}

// The mount point that holds `folder` (absolute, without links), on `device`.
std::string mountPointOf(std::string folder, dev_t device) {
    while (folder != "/") {
        const std::string up = parentOf(folder);
        struct stat info {};
        if (::stat(up.c_str(), &info) != 0 || info.st_dev != device) break;
        folder = up;
    }
    return folder;
}

std::string topDirectoryTrash(const std::string& top) {
    const std::string uid = std::to_string(::geteuid());
    // A shared .Trash counts only as the administrator sets it up: a real
    // folder with the sticky bit, so users cannot remove each other's trash.
    const std::string shared = joined(top, ".Trash");
    struct stat info {};
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) &&
        usableTrash(shared + "/" + uid))
        return shared + "/" + uid;
    const std::string own = joined(top, ".Trash-" + uid);
    return usableTrash(own) ? own : std::string();
}

// The trash for an entry that exists (lstat gave `entry`), at the absolute
// `parent` folder without links.
bool findTrash(const std::string& parent, const struct stat& entry, TrashPlace& place) {
    struct stat folder {};
    // A mount point itself cannot move anywhere.
    if (::stat(parent.c_str(), &folder) != 0 || folder.st_dev != entry.st_dev) return false;
    const std::string data = userDataFolder();
    struct stat home {};
    if (!data.empty() && makeFolders(data) && ::stat(data.c_str(), &home) == 0 && home.st_dev == entry.st_dev) {
        place = {data + "/Trash", {}};
        return usableTrash(place.folder);
    }
    place.top = mountPointOf(parent, entry.st_dev);
    place.folder = topDirectoryTrash(place.top);
    return !place.folder.empty();
}

// Path= of the info file: bytes as they are, escaped as in URLs; relative to
// the mount point for the trash of a mount, as other file managers restore it.
std::string escapedPath(const std::string& original, const std::string& top) {
    std::string path = original;
    if (!top.empty()) path = top == "/" ? original.substr(1) : original.substr(top.size() + 1);
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("-_.!~*'()/").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out += {'%', Hex[c >> 4], Hex[c & 0xF]};
        }
    }
    return out;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    char text[32] = {};
    if (::localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The name in the trash: the entry's own, then "Name.2.ext", "Name.3.ext", ...
// Long names are shortened so that "<name>.trashinfo" still fits a folder
// entry, without cutting a UTF-8 character in two.
std::string trashName(const std::string& name, int attempt) {
    constexpr std::size_t Room = NAME_MAX - sizeof(".trashinfo") - 12;
    std::string base = name;
    if (base.size() > Room) {
        std::size_t cut = Room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    if (attempt == 1) return base;
    const std::size_t dot = base.rfind('.');
    const std::string number = "." + std::to_string(attempt);
    if (dot == std::string::npos || dot == 0) return base + number;
    return base.substr(0, dot) + number + base.substr(dot);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Moves without ever replacing an entry that appeared in files/ meanwhile.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

TrashResult moveInto(const TrashPlace& place, const std::string& native, const std::string& original) {
    const std::string info = "[Trash Info]\nPath=" + escapedPath(original, place.top) +
                             "\nDeletionDate=" + deletionDate() + "\n";
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string name = trashName(nameOf(original), attempt);
        const std::string infoFile = place.folder + "/info/" + name + ".trashinfo";
        const std::string target = place.folder + "/files/" + name;
        // The info file comes first and claims the name.
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return TrashResult::Failed;
        }
        struct stat taken {};
        if (::lstat(target.c_str(), &taken) == 0) {  // an entry left without its info
            ::close(fd);
            ::unlink(infoFile.c_str());
            continue;
        }
        const bool written = writeAll(fd, info);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            ::unlink(infoFile.c_str());
            errno = error;
            return TrashResult::Failed;
        }
        if (renameWithoutReplacing(native, target)) return TrashResult::Moved;
        const int error = errno;
        ::unlink(infoFile.c_str());
        errno = error;
        if (error == EEXIST) continue;
        // Another mount of the same file system (a bind mount): not ours to copy.
        return error == EXDEV ? TrashResult::NoTrash : TrashResult::Failed;
    }
    errno = EEXIST;
    return TrashResult::Failed;
}

enum class Located { Found, Gone, NoTrash, Failed };

// The entry's absolute location with its folder's links resolved, and its
// trash.
Located locate(const std::string& native, std::string& original, TrashPlace& place) {
    struct stat entry {};
    if (native.empty() || ::lstat(native.c_str(), &entry) != 0) {
        if (native.empty() || errno == ENOENT) return Located::Gone;
        return Located::Failed;
    }
    char* resolved = ::realpath(parentOf(native).c_str(), nullptr);
    if (!resolved) return Located::Failed;
    const std::string parent = resolved;
    std::free(resolved);
    original = joined(parent, nameOf(native));
    return findTrash(parent, entry, place) ? Located::Found : Located::NoTrash;
}

}  // namespace

std::string trashFolderFor(const std::string& nativePath) {
    std::string original;
    TrashPlace place;
    return locate(withoutTrailingSlashes(nativePath), original, place) == Located::Found ? place.folder
                                                                                          : std::string();
}

bool hasTrash(const std::u16string& path) {
    std::string original;
    TrashPlace place;
    return locate(withoutTrailingSlashes(utf16ToPath(path)), original, place) != Located::NoTrash;
}

TrashResult moveToTrash(const std::u16string& path) {
    const std::string native = withoutTrailingSlashes(utf16ToPath(path));
    std::string original;
    TrashPlace place;
    switch (locate(native, original, place)) {
        case Located::Gone: return TrashResult::Moved;
        case Located::NoTrash: return TrashResult::NoTrash;
        case Located::Failed: return TrashResult::Failed;
        case Located::Found: break;
    }
    return moveInto(place, native, original);
}
