/*
 * Lists one folder through a POSIX directory stream kept in the hidden State. open turns the
 * UTF-16 name into a byte path and opens it, next reads one entry per call, and close ends the
 * stream. open and the destructor close first, so one object can be reopened.
 */
#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/code_page.h"

struct DirectoryListing::State {
    DIR* folder = nullptr;
};

DirectoryListing::DirectoryListing() : state_(std::make_unique<State>()) {}

DirectoryListing::~DirectoryListing() {
    close();
}

bool DirectoryListing::open(const std::u16string& folder) {
    close();
    std::string path = utf16ToPath(folder);
    if (path.empty()) return false;
    state_->folder = ::opendir(path.c_str());
    return state_->folder != nullptr;
}

bool DirectoryListing::next(FolderEntry& entry) {
    if (!state_->folder) return false;
    dirent* item = ::readdir(state_->folder);
    if (!item) return false;
    entry.name = pathToUtf16(item->d_name);
    entry.hidden = item->d_name[0] == '.';
    if (item->d_type == DT_DIR) {
        entry.directory = true;
    } else if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
        // Links to folders are browsed like folders.
        struct stat info {};
        // With flag 0, fstatat follows the link, and a link that cannot be resolved counts as a
        // file.
        entry.directory = ::fstatat(::dirfd(state_->folder), item->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    } else {
        entry.directory = false;
    }
    return true;
}

void DirectoryListing::close() {
    if (state_ && state_->folder) ::closedir(state_->folder);
    if (state_) state_->folder = nullptr;
}
