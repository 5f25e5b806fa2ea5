#include "platform/program_directory.h"

#include <unistd.h>

#include <array>
#include <mutex>

#include "platform/code_page.h"

namespace {

std::mutex overrideLock;
std::u16string overrideFolder;

std::u16string withSeparator(std::u16string folder) {
    if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');
    return folder;
}

}  // namespace

std::u16string programDirectory() {
    {
        std::lock_guard lock(overrideLock);
        if (!overrideFolder.empty()) return overrideFolder;
    }
    std::array<char, 4096> buffer{};
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return u"./";
    std::string path(buffer.data(), static_cast<size_t>(n));
    path.erase(path.rfind('/') + 1);
    return pathToUtf16(path);
}

void setProgramDirectoryOverride(const std::u16string& folder) {
    std::lock_guard lock(overrideLock);
    overrideFolder = folder.empty() ? folder : withSeparator(folder);
}
