#include "platform/program_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/code_page.h"

namespace {

std::mutex overrideLock;
std::u16string overrideFolder;

std::u16string withSeparator(std::u16string folder) {
    if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');
    return folder;
}

std::string executableFolder() {
    std::array<char, 4096> buffer{};
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return "./";
    std::string path(buffer.data(), static_cast<size_t>(n));
    path.erase(path.rfind('/') + 1);
    return path;
}

// mkdir -p with mode 0700 for every folder it makes.
bool makeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string configurationFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative value.
    if (config && config[0] == '/') return config;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    return {};
}

#ifndef QUELMOR_PROGRAM_DIR
#define QUELMOR_PROGRAM_DIR "lib/quelmor"
#endif
#ifndef QUELMOR_BIN_DIR
#define QUELMOR_BIN_DIR "bin"
#endif

// A folder the install made: <prefix>/lib/quelmor/ with the link to the
// program in <prefix>/bin/. Its files are the system's, not the user's, even
// for a user (root) who could write there.
bool installedFolder(const std::string& program) {
    const std::string tail = "/" QUELMOR_PROGRAM_DIR "/";
    if (program.size() <= tail.size() || !program.ends_with(tail)) return false;
    const std::string prefix = program.substr(0, program.size() - tail.size());
    struct stat info {};
    return ::lstat((prefix + "/" QUELMOR_BIN_DIR "/quelmor").c_str(), &info) == 0;
}

}  // namespace

std::u16string programDirectory() {
    {
        std::lock_guard lock(overrideLock);
        if (!overrideFolder.empty()) return overrideFolder;
    }
    return pathToUtf16(executableFolder());
}

std::u16string settingsDirectoryFor(const std::u16string& programFolder) {
    const std::u16string program = withSeparator(programFolder);
    const std::string programPath = utf16ToPath(program);
    // The effective ids decide, as they do for the files written there.
    if (!installedFolder(programPath) && ::faccessat(AT_FDCWD, programPath.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return program;
    std::string base = configurationFolder();
    if (base.empty()) return program;
    if (base.back() != '/') base.push_back('/');
    const std::string folder = base + "quelmor/";
    if (!makeFolders(folder)) return program;
    return pathToUtf16(folder);
}

std::u16string settingsDirectory() {
    {
        std::lock_guard lock(overrideLock);
        if (!overrideFolder.empty()) return overrideFolder;
    }
    // Decided once: the three files must not move while the player runs.
    static const std::u16string folder = settingsDirectoryFor(pathToUtf16(executableFolder()));
    return folder;
}

void setProgramDirectoryOverride(const std::u16string& folder) {
    std::lock_guard lock(overrideLock);
    overrideFolder = folder.empty() ? folder : withSeparator(folder);
}
