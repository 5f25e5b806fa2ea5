/*
 * Turns the kernel's mount table into the list of drives the program shows. Each mountinfo line
 * becomes a MountEntry, classify gives it a drive kind or rejects it, and listDrivesFrom keeps the
 * last mount per mount point in a map ordered by path, so / comes first and is added when missing.
 * MountSources carries the table text and optional callbacks for removability, labels and folder
 * checks; listDrives fills them from /proc, /sys and /dev/disk/by-label, and driveRootOf picks the
 * longest drive root containing a path.
 */
#include "platform/drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/code_page.h"

namespace {

struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;
    std::string mountPoint;
    std::string fsType;
    std::string source;
    std::string superOptions;
};

// mountinfo escapes blanks and backslashes as octal (\040).
std::string unescapeOctal(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: the field my\040disk gives my disk; a backslash not followed by three octal
        // digits is kept as it is.
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::all_of(text.begin() + static_cast<long>(i) + 1, text.begin() + static_cast<long>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Fields are split at whitespace, which works because mountinfo escapes blanks: the third is
// major:minor, the fourth the root and the fifth the mount point, and after the lone - come the
// type, the source and the super options. Lines without a readable device number or with fewer
// than two fields after the dash are skipped.
std::vector<MountEntry> parseMountInfo(const std::string& text) {
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        auto dash = std::find(words.begin(), words.end(), "-");
        if (words.size() < 6 || dash == words.end() || words.end() - dash < 3) continue;
        MountEntry entry;
        if (std::sscanf(words[2].c_str(), "%u:%u", &entry.major, &entry.minor) != 2) continue;
        entry.root = unescapeOctal(words[3]);
        entry.mountPoint = unescapeOctal(words[4]);
        entry.fsType = *(dash + 1);
        entry.source = unescapeOctal(*(dash + 2));
        if (words.end() - dash > 3) entry.superOptions = *(dash + 3);
        entries.push_back(std::move(entry));
    }
    return entries;
}

constexpr std::array<std::string_view, 9> RemoteTypes{"nfs",   "nfs4",       "cifs",      "smb3",       "smbfs",
                                                       "9p",    "fuse.sshfs", "davfs",     "fuse.rclone"};
constexpr std::array<std::string_view, 3> OpticalTypes{"iso9660", "udf", "cd9660"};
constexpr std::array<std::string_view, 2> RamTypes{"tmpfs", "ramfs"};
// Places where the system keeps its own mounts.
constexpr std::array<std::string_view, 6> SystemPrefixes{"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib"};
constexpr std::array<std::string_view, 3> MediaPrefixes{"/media/", "/run/media/", "/mnt/"};

template <size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Example: /run/user is under /run, /runner is not.
bool under(std::string_view path, std::string_view folder) {
    return path == folder || (startsWith(path, folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// A plain prefix test; the trailing slash of each prefix keeps /mnt itself out.
bool isMediaMount(std::string_view mountPoint) {
    return std::any_of(MediaPrefixes.begin(), MediaPrefixes.end(),
                       [&](std::string_view prefix) { return startsWith(mountPoint, prefix); });
}

// The value of one comma-separated option ("subvol=/@home"), or nullopt.
std::optional<std::string> optionValue(std::string_view options, std::string_view name) {
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        // Example: in rw,subvol=/@home the name subvol gives /@home; an option equal to the name
        // with no = never matches.
        if (option.size() > name.size() && startsWith(option, name) && option[name.size()] == '=')
            return unescapeOctal(option.substr(name.size() + 1));
        if (comma == std::string_view::npos) break;
        options.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

// A file system of its own rather than a bind mount of one of its folders.
// Disks are block devices mounted at their root. A btrfs subvolume (how
// /home is laid out on many systems) mounts a folder of the disk, which is
// the subvolume itself when the root matches its subvol= option. ZFS datasets
// name their pool instead of a device.
bool isWholeFileSystem(const MountEntry& entry) {
    // Example: the source pool/home with root / counts; a source starting with / or a root other
    // than / does not.
    if (entry.fsType == "zfs") return !startsWith(entry.source, "/") && entry.root == "/";
    if (!startsWith(entry.source, "/dev/")) return false;
    if (entry.root == "/") return true;
    if (entry.fsType != "btrfs") return false;
    const std::optional<std::string> subvolume = optionValue(entry.superOptions, "subvol");
    return subvolume && *subvolume == entry.root;
}

// The kind of a mount, or DRIVE_NO_ROOT_DIR for one that is not a drive.
UINT classify(const MountEntry& entry, const MountSources& sources) {
    // The order matters: / is always fixed; system places such as /run/user are skipped unless
    // also a media place like /run/media/; a mount point that is not a folder is skipped; remote
    // and optical types are decided before the bind-mount test, and RAM file systems count only at
    // /tmp or a media place.
    const std::string& point = entry.mountPoint;
    if (point == "/") return DRIVE_FIXED;
    bool media = isMediaMount(point);
    bool system = std::any_of(SystemPrefixes.begin(), SystemPrefixes.end(),
                              [&](std::string_view prefix) { return under(point, prefix); });
    if (system && !media) return DRIVE_NO_ROOT_DIR;
    if (sources.isDirectory && !sources.isDirectory(point)) return DRIVE_NO_ROOT_DIR;
    if (isOneOf(entry.fsType, RemoteTypes)) return DRIVE_REMOTE;
    if (isOneOf(entry.fsType, OpticalTypes)) return DRIVE_CDROM;
    if (isOneOf(entry.fsType, RamTypes)) return (point == "/tmp" || media) ? DRIVE_RAMDISK : DRIVE_NO_ROOT_DIR;
    if (!isWholeFileSystem(entry)) return DRIVE_NO_ROOT_DIR;
    // Media places are removable whatever the device reports.
    if (media || (sources.isRemovable && sources.isRemovable(entry.major, entry.minor))) return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

std::string readAll(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool blockDeviceRemovable(unsigned major, unsigned minor) {
    // A partition answers through its parent disk.
    std::string base = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    // The first file that reads as a number decides; when neither can be read the device counts as
    // not removable.
    for (const char* candidate : {"/removable", "/../removable"}) {
        std::ifstream in(base + candidate);
        int flag = 0;
        if (in >> flag) return flag == 1;
    }
    return false;
}

// Both the device and each by-label link are resolved, so different names for the same node match;
// the link name is then decoded from its \x escapes.
std::string volumeLabel(const std::string& device) {
    char resolvedDevice[PATH_MAX];
    if (!::realpath(device.c_str(), resolvedDevice)) return "";
    DIR* folder = ::opendir("/dev/disk/by-label");
    if (!folder) return "";
    std::string label;
    while (dirent* item = ::readdir(folder)) {
        if (item->d_name[0] == '.') continue;
        std::string link = std::string("/dev/disk/by-label/") + item->d_name;
        char target[PATH_MAX];
        if (::realpath(link.c_str(), target) && std::string_view(target) == resolvedDevice) {
            label = decodeDeviceName(item->d_name);
            break;
        }
    }
    ::closedir(folder);
    return label;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string decodeDeviceName(std::string_view name) {
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // One pass, so that a decoded backslash never starts another escape.
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Example: My\x20Disk gives My Disk; \x followed by fewer than two hex digits stays as it
        // is.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexValue(name[i + 2]) >= 0 &&
            hexValue(name[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3])));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

std::vector<DriveInfo> listDrivesFrom(const MountSources& sources) {
    // A later mount on the same point hides the earlier one.
    std::map<std::string, DriveInfo> byPoint;
    for (const MountEntry& entry : parseMountInfo(sources.mountInfo)) {
        UINT type = classify(entry, sources);
        if (type == DRIVE_NO_ROOT_DIR) {
            // A non-drive mount on a point also removes a drive recorded there earlier.
            byPoint.erase(entry.mountPoint);
            continue;
        }
        DriveInfo drive;
        std::string point = entry.mountPoint;
        // Roots end in a slash: /home becomes /home/, and / stays /.
        if (point.back() != '/') point.push_back('/');
        drive.mountPoint = pathToUtf16(point);
        if (startsWith(entry.source, "/dev/") && sources.labelOf) drive.label = pathToUtf16(sources.labelOf(entry.source));
        drive.type = type;
        byPoint[entry.mountPoint] = std::move(drive);
    }
    std::vector<DriveInfo> drives;
    for (auto& [point, drive] : byPoint) drives.push_back(std::move(drive));
    // The map orders its keys as strings, so / sorts before every other mount point and is at the
    // front when present.
    if (drives.empty() || drives.front().mountPoint != u"/") {
        drives.insert(drives.begin(), DriveInfo{u"/", u"", DRIVE_FIXED});
    }
    return drives;
}

std::vector<DriveInfo> listDrives() {
    MountSources sources;
    sources.mountInfo = readAll("/proc/self/mountinfo");
    sources.isRemovable = blockDeviceRemovable;
    sources.labelOf = volumeLabel;
    sources.isDirectory = isDirectory;
    return listDrivesFrom(sources);
}

std::u16string driveRootOf(std::u16string_view path) {
    std::u16string best = u"/";
    // Rereads the mount table on each call.
    for (const DriveInfo& drive : listDrives()) {
        std::u16string_view point = drive.mountPoint;
        // A path is inside a root when it starts with it or equals it without the slash: for the
        // roots / and /home/, both /home/u/f and /home give /home/, while /homes gives /.
        bool inside = path.substr(0, point.size()) == point || path == point.substr(0, point.size() - 1);
        if (inside && point.size() > best.size()) best = drive.mountPoint;
    }
    return best;
}
