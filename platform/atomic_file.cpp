#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

AtomicFileWriter::~AtomicFileWriter() {
    abandon();
}

bool AtomicFileWriter::begin(const std::string& path) {
    abandon();
    target_ = path;
    temporary_ = path + ".XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        temporary_.clear();
        return false;
    }
    pending_.clear();
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) return false;
    const char* data = pending_.data();
    size_t left = pending_.size();
    while (left > 0) {
        ssize_t put = ::write(fd_, data, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            abandon();
            return false;
        }
        data += put;
        left -= static_cast<size_t>(put);
    }
    // Keep the old file's permission bits; a new file gets the usual 0666
    // less the umask.
    struct stat old {};
    mode_t mode;
    if (::stat(target_.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
        abandon();
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    pending_.clear();
    return true;
}

void AtomicFileWriter::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    pending_.clear();
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer;
    if (!writer.begin(path)) return false;
    writer.append(bytes);
    return writer.commit();
}
