/*
 * Implements FileRecord over POSIX descriptors, translating the Windows-style access and creation
 * codes into open flags. open fills handle, size and path. read and write loop until the whole
 * count has moved and report it through transferred. close resets handle to -1, so a second close
 * does nothing.
 */
#include "core/file_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/text_case.h"
#include "platform/code_page.h"

bool FileRecord::open(const char16_t* newPath, DWORD access, DWORD creation) {
    close();
    // The path is copied before anything else changes, so a null newPath reopens the stored path.
    std::u16string wanted = newPath ? std::u16string(newPath) : std::u16string(path);
    std::string nativePath = utf16ToPath(wanted);
    if (nativePath.empty()) return false;

    int flags = O_CLOEXEC;
    // GENERIC_ALL counts as both reading and writing; with neither bit set the file opens
    // read-only.
    bool reads = access & (GENERIC_READ | GENERIC_ALL);
    bool writes = access & (GENERIC_WRITE | GENERIC_ALL);
    flags |= reads && writes ? O_RDWR : (writes ? O_WRONLY : O_RDONLY);
    switch (creation) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
        // OPEN_EXISTING and any unknown code add no flags, so the file must already exist.
        default: break;
    }
    int fd = ::open(nativePath.c_str(), flags, 0644);
    if (fd < 0) return false;
    struct stat info {};
    // If fstat fails, info stays zeroed, so the file stays open with size 0. A directory is closed
    // and refused.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            ::close(fd);
            return false;
        }
        size = 0;
    } else {
        size = static_cast<std::uint64_t>(info.st_size);
    }
    handle = fd;
    // Longer paths are cut to 259 units and terminated.
    std::size_t units = std::min<std::size_t>(wanted.size(), MaxPathUnits - 1);
    wanted.copy(path, units);
    path[units] = 0;
    return true;
}

void FileRecord::close() {
    if (handle >= 0) ::close(handle);
    handle = -1;
}

bool FileRecord::read(void* buffer, DWORD bytes) {
    transferred = 0;
    if (handle < 0) return false;
    auto* out = static_cast<char*>(buffer);
    while (transferred < bytes) {
        ssize_t got = ::read(handle, out + transferred, bytes - transferred);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        // End of file ends the loop with true, and transferred then tells how much was read.
        if (got == 0) break;
        transferred += static_cast<DWORD>(got);
    }
    return true;
}

bool FileRecord::write(const void* buffer, DWORD bytes) {
    transferred = 0;
    if (handle < 0) return false;
    const auto* in = static_cast<const char*>(buffer);
    while (transferred < bytes) {
        ssize_t put = ::write(handle, in + transferred, bytes - transferred);
        if (put < 0 && errno == EINTR) continue;
        // A write of 0 bytes is treated as failure so the loop cannot spin. transferred keeps the
        // bytes already written.
        if (put <= 0) return false;
        transferred += static_cast<DWORD>(put);
    }
    return true;
}

bool FileRecord::seek(std::uint64_t offset) {
    if (handle < 0) return false;
    return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) >= 0;
}
