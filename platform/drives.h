// The machine's "drives": the mount points of real file systems (the root,
// home, removable media, network shares, optical discs, RAM disks), with
// their labels and kinds. Pseudo file systems and bind mounts of single
// files are left out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

struct DriveInfo {
    std::u16string mountPoint;  // ends in '/'
    std::u16string label;       // volume label, or empty
    UINT type = DRIVE_UNKNOWN;
};

// The drives in mount-point order, "/" first.
std::vector<DriveInfo> listDrives();

// The mount point (ending in '/') of the listed drive that holds path, or "/".
std::u16string driveRootOf(std::u16string_view path);

// What listDrives() reads, for tests: the text of /proc/self/mountinfo, and
// answers about block devices (major, minor) and labels (device path).
struct MountSources {
    std::string mountInfo;
    std::function<bool(unsigned major, unsigned minor)> isRemovable;
    std::function<std::string(const std::string& device)> labelOf;
    std::function<bool(const std::string& path)> isDirectory;
};
std::vector<DriveInfo> listDrivesFrom(const MountSources& sources);

// A name from /dev/disk/by-label as the label it stands for: udev writes
// blanks, slashes, backslashes and other unsafe bytes as \xHH. A backslash
// not followed by 'x' and two hex digits is kept as it is.
std::string decodeDeviceName(std::string_view name);
