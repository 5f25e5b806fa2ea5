/*
 * Opens the path with O_NONBLOCK so that a FIFO or device cannot stall the open, refuses anything
 * that fstat on the opened descriptor does not report as a regular file, and then returns to
 * blocking reads.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

int openRegularFileForReading(const std::string& path, struct stat* info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (info) *info = status;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

FILE* openRegularFileStream(const std::string& path) {
    const int fd = openRegularFileForReading(path);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "rb");
    if (!stream) ::close(fd);
    return stream;
}
