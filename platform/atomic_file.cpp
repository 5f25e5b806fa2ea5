/*
 * Saves whole files by writing to a fresh, locked temporary file beside the link-resolved target,
 * flushing it, renaming it over the target and then flushing the folder; it also reads regular
 * files, compares them piece by piece, keeps a copy of a file before it is replaced, and deletes
 * temporaries a killed save left behind. A temporary's name is the target's name plus
 * TemporaryMark and six letters or digits. createTemporary and keepCopyOf make these names and
 * isTemporaryName recognises them. The flock held by createTemporary is what lets
 * removeAbandonedReplacements tell a running save from a dead one, so the lock must be taken
 * before any bytes are written.
 */
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/code_page.h"
#include "platform/memory_pages.h"
#include "platform/regular_file.h"

namespace {

// A temporary name has an exact length: for base "a.ini" it is 5 + 5 + 6 = 16 characters, which
// isTemporaryName checks first.
constexpr std::string_view TemporaryMark = ".tmp-";
constexpr std::size_t TemporaryTailLength = 6;
// resolveLinks looks at most 41 times (depth 0 to 40), so a cycle or an overly long chain ends
// with an empty result.
constexpr int MaxLinkDepth = 40;

// Owns one descriptor and closes it on destruction or reset. Copying is deleted so it is never
// closed twice, and a move leaves the source at -1.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// "a.ini" gives ".", "/a" gives "/", and "/x/y" gives "/x".
std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save really replaces: symbolic links are followed to their end,
// which need not exist yet. Empty for a loop or an unreadable link.
std::string resolveLinks(std::string path) {
    for (int depth = 0; depth <= MaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        // The buffer is one byte larger than the link's reported size, or 256 when none is
        // reported, so a result that fills it shows truncation.
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0) return {};
        // A retry still uses up one depth step, so a link that keeps changing cannot loop forever.
        if (static_cast<std::size_t>(length) >= target.size()) {
            // The link changed size under us; look again.
            continue;
        }
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder: a link "/h/cfg" to "../x.ini" gives
        // "/h/../x.ini".
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    return {};
}

// Partial writes continue from where they stopped and EINTR retries; an error or a zero-byte write
// gives false.
bool writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t put = ::write(fd, data, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        left -= static_cast<std::size_t>(put);
    }
    return true;
}

std::string randomTail() {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand generator(std::random_device{}());
    // The array holds 62 characters plus the terminator, so the valid indices are 0 to 61. The
    // generator is per thread, so threads share no state.
    std::uniform_int_distribution<int> pick(0, sizeof Letters - 2);
    std::string tail;
    for (std::size_t i = 0; i < TemporaryTailLength; ++i) tail.push_back(Letters[pick(generator)]);
    return tail;
}

// Creates and locks a fresh temporary file beside `target`. Created with 0666
// so the kernel applies the umask (and a folder's default ACL) itself.
int createTemporary(const std::string& target, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + std::string(TemporaryMark) + randomTail();
        // O_EXCL never takes over an existing name, and O_NOFOLLOW refuses a link planted under
        // that name; either collision just tries a new name, up to 100 times.
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            return -1;
        }
        // The lock tells a starting player that this file is in use. A cleaner
        // may have taken the file between open and lock; then it is no longer
        // ours under that name and we start again.
        if (::flock(fd, LOCK_EX) == 0) {
            struct stat mine {}, named {};
            // The open file and the name must still be the same inode before the descriptor is
            // handed out.
            if (::fstat(fd, &mine) == 0 && ::lstat(temporary.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
                mine.st_dev == named.st_dev)
                return fd;
        }
        ::close(fd);
    }
    return -1;
}

bool isTemporaryName(std::string_view candidate, std::string_view base) {
    if (candidate.size() != base.size() + TemporaryMark.size() + TemporaryTailLength) return false;
    if (candidate.substr(0, base.size()) != base) return false;
    if (candidate.substr(base.size(), TemporaryMark.size()) != TemporaryMark) return false;
    for (char c : candidate.substr(base.size() + TemporaryMark.size())) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain) return false;
    }
    return true;
}

}  // namespace

bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty()) return false;
    const std::string target = resolveLinks(path);
    if (target.empty()) return false;

    struct stat old {};
    bool exists = ::stat(target.c_str(), &old) == 0;
    // An existing FIFO, device or folder is refused before anything is created.
    if (exists && !S_ISREG(old.st_mode)) return false;

    std::string temporary;
    FileDescriptor file(createTemporary(target, temporary));
    if (file.get() < 0) return false;
    bool good = writeAll(file.get(), bytes);
    // Only the permission bits are copied; a new file keeps the umask-based mode set at creation.
    if (good && exists) good = ::fchmod(file.get(), old.st_mode & 07777) == 0;
    if (good) good = ::fsync(file.get()) == 0;
    // The rename comes after fsync, so the target name never points at bytes that are not yet on
    // disk.
    if (good) good = ::rename(temporary.c_str(), target.c_str()) == 0;
    // On any failure only the temporary is removed; the target stays as it was.
    if (!good) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The lock goes with the descriptor; the folder entry must reach the disk
    // too, or a crash could bring back the old name.
    file.reset();
    FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    return true;
}

bool replaceFileAtomically(const std::u16string& path, std::string_view bytes) {
    return replaceFileAtomically(utf16ToPath(path), bytes);
}

bool canReplaceFile(const std::string& path) {
    const std::string target = resolveLinks(path);
    if (target.empty()) return false;
    struct stat info {};
    // A missing target passes; the folder needs write and search rights to create and rename
    // within it.
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    return ::access(folderOf(target).c_str(), W_OK | X_OK) == 0;
}

int removeAbandonedReplacements(const std::string& path) {
    const std::string target = resolveLinks(path);
    if (target.empty()) return 0;
    const std::string folder = folderOf(target);
    const std::string base = nameOf(target);
    FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) return 0;
    // closedir closes the descriptor it was given, so the listing gets a duplicate and folderFd
    // stays open for openat. A failed dup makes fdopendir fail, and the result is 0.
    DIR* listing = ::fdopendir(::dup(folderFd.get()));
    if (!listing) return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name, base)) continue;
        FileDescriptor candidate(
            ::openat(folderFd.get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (candidate.get() < 0) continue;
        struct stat info {};
        if (::fstat(candidate.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // A save in progress holds the lock; only a dead one's file is free.
        if (::flock(candidate.get(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat named {};
        // If the name now points at a different file than the one locked, it is left alone.
        if (::fstatat(folderFd.get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_ino != info.st_ino || named.st_dev != info.st_dev)
            continue;
        if (::unlinkat(folderFd.get(), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

bool keepCopyOf(const std::string& path, const std::string& copyPath) {
    const std::string source = resolveLinks(path);
    const std::string target = resolveLinks(copyPath);
    struct stat info {};
    if (source.empty()) return false;
    // A missing source counts as kept; any other stat failure does not.
    if (::stat(source.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode) || info.st_size == 0) return true;
    if (target.empty()) return false;
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) return false;
    // Linked under a temporary name first: the rename replaces an older copy
    // in one step.
    const std::string temporary = target + std::string(TemporaryMark) + randomTail();
    // If linking fails (another file system, or no link support) or the rename fails, the bytes
    // are copied through a read and an atomic replace.
    if (::link(source.c_str(), temporary.c_str()) == 0) {
        if (::rename(temporary.c_str(), target.c_str()) == 0) return true;
        ::unlink(temporary.c_str());
    }
    std::string bytes;
    return readRegularFile(source, bytes) && replaceFileAtomically(target, bytes);
}

namespace {

FileDescriptor openRegularFile(const std::string& path, struct stat& info) {
    return FileDescriptor(openRegularFileForReading(path, &info));
}

}  // namespace

bool readRegularFile(const std::string& path, std::string& out) {
    out.clear();
    struct stat info {};
    FileDescriptor file = openRegularFile(path, info);
    if (file.get() < 0) return false;
    if (info.st_size > 0) {
        out.reserve(static_cast<std::size_t>(info.st_size));
        prefaultPages(out.data(), static_cast<std::size_t>(info.st_size));
    }
    // Reading runs until end of file, not until the stat size, so a file that grows while being
    // read is taken whole.
    char chunk[16384];
    for (;;) {
        ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // On an error, partial contents are discarded so `out` is left empty.
        if (got < 0) {
            out.clear();
            return false;
        }
        if (got == 0) return true;
        out.append(chunk, static_cast<std::size_t>(got));
    }
}

bool regularFileHolds(const std::string& path, const std::function<bool(std::string& piece)>& produce) {
    struct stat info {};
    FileDescriptor file = openRegularFile(path, info);
    if (file.get() < 0) return false;
    std::string piece;
    std::string held;
    // Reads up to `count` bytes; fewer only at the end of the file.
    const auto readHeld = [&file, &held](std::size_t count) {
        held.resize(count);
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = ::read(file.get(), held.data() + got, count - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        held.resize(got);
        return got == count;
    };
    bool more = true;
    while (more) {
        piece.clear();
        more = produce(piece);
        // A file shorter than the piece makes readHeld return false; unequal bytes also end the
        // comparison. An empty piece reads nothing and passes.
        if (!readHeld(piece.size()) || held != piece) return false;
    }
    // Nothing may follow the last piece.
    return !readHeld(1) && held.empty();
}
