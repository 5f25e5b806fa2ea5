/*
 * Checks how mount records become drive entries. listDrivesFrom takes the text of a mountinfo
 * table and callbacks for removability, labels and directory checks, and returns drives sorted by
 * mount point, each with a trailing slash. The fixture feeds a mixed desktop table, while other
 * tests feed btrfs and ZFS tables or bare garbage. decodeDeviceName is checked on its own, and one
 * test runs listDrives and driveRootOf against the live machine.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

namespace {

// A desktop with a root disk, home on its own partition, a USB stick, a
// DVD, a network share and the usual pseudo and container mounts.
const char* const MountInfo =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "23 22 0:21 / /proc rw - proc proc rw\n"
    "24 22 0:22 / /sys rw - sysfs sysfs rw\n"
    "25 22 0:5 / /dev rw - devtmpfs udev rw\n"
    "26 22 0:25 / /run rw - tmpfs tmpfs rw\n"
    "27 22 8:3 / /home rw shared:2 - ext4 /dev/sda3 rw\n"
    "28 22 0:30 / /tmp rw - tmpfs tmpfs rw\n"
    "29 22 8:17 / /media/ann/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
    "30 22 11:0 / /media/ann/DVD rw - iso9660 /dev/sr0 ro\n"
    "31 22 0:40 / /mnt/share rw - cifs //server/music rw\n"
    "32 22 8:2 /var/lib/docker /srv/bound rw - ext4 /dev/sda2 rw\n"
    "33 22 8:2 /etc/hosts /etc/hosts rw - ext4 /dev/sda2 rw\n"
    "34 22 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
    "35 22 8:4 / /data rw - ext4 /dev/sdc1 rw\n"
    "36 22 0:50 / /dev/shm rw - tmpfs tmpfs rw\n";

// Only device 8:4, the /data line, counts as removable, only /dev/sda3 has a label, and /etc/hosts
// is not a directory, so the file mounted there cannot be a drive.
MountSources fixture() {
    MountSources sources;
    sources.mountInfo = MountInfo;
    sources.isRemovable = [](unsigned major, unsigned minor) { return major == 8 && minor == 4; };
    sources.labelOf = [](const std::string& device) { return device == "/dev/sda3" ? std::string("Home") : ""; };
    sources.isDirectory = [](const std::string& path) { return path != "/etc/hosts"; };
    return sources;
}

// Of the fifteen records only seven are expected. proc, sysfs, devtmpfs, squashfs, /run and
// /dev/shm are dropped, though /tmp is kept as a ramdisk, and the /srv/bound and /etc/hosts mounts
// of pieces of /dev/sda2 are dropped too.
TEST(Drives, ListsRealFileSystemsWithKinds) {
    std::vector<DriveInfo> drives = listDrivesFrom(fixture());
    struct Expected {
        std::u16string point;
        UINT type;
    };
    // Ordered by mount point as plain strings, so /data/ precedes /home/; the \040 escape in the
    // USB stick's path comes back as a space.
    std::vector<Expected> expected{{u"/", DRIVE_FIXED},
                                   {u"/data/", DRIVE_REMOVABLE},
                                   {u"/home/", DRIVE_FIXED},
                                   {u"/media/ann/DVD/", DRIVE_CDROM},
                                   {u"/media/ann/USB STICK/", DRIVE_REMOVABLE},
                                   {u"/mnt/share/", DRIVE_REMOTE},
                                   {u"/tmp/", DRIVE_RAMDISK}};
    ASSERT_EQ(drives.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drives[i].mountPoint, expected[i].point) << i;
        EXPECT_EQ(drives[i].type, expected[i].type) << i;
    }
    // Index 2 is /home/, whose device /dev/sda3 is the one labelOf names; the root on /dev/sda2
    // gets an empty label.
    EXPECT_EQ(drives[2].label, u"Home");
    EXPECT_EQ(drives[0].label, u"");
}

// No callbacks are set here; the garbage line, the line with non-numeric device numbers and the
// empty line are all skipped, yet / is still returned.
TEST(Drives, RootIsAlwaysListedAndGarbageIsSkipped) {
    MountSources sources;
    sources.mountInfo = "garbage line\n1 2 x:y / /z - ext4 /dev/sda1\n\n";
    std::vector<DriveInfo> drives = listDrivesFrom(sources);
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].mountPoint, u"/");
}

// btrfs mounts its subvolumes as folders of one device and ZFS names its
// pool instead of a device: both are drives, their bind mounts are not.
TEST(Drives, BtrfsSubvolumesAndZfsDatasetsAreDrives) {
    MountSources sources;
    sources.mountInfo =
        "29 1 0:26 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,ssd,subvolid=256,subvol=/@\n"
        "30 29 0:26 /@home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p2 "
        "rw,ssd,subvolid=257,subvol=/@home\n"
        "31 29 0:26 /@home/ann/music /srv/music rw - btrfs /dev/nvme0n1p2 rw,subvolid=257,subvol=/@home\n"
        "32 29 0:27 /@data /data rw - btrfs /dev/sdb1 rw,space_cache\n"
        "33 29 0:45 / /tank/media rw shared:20 - zfs tank/media rw,xattr,posixacl\n"
        "34 29 0:45 /films /srv/films rw - zfs tank/media rw,xattr\n";
    sources.labelOf = [](const std::string& device) { return device == "/dev/nvme0n1p2" ? "System" : ""; };
    // The /srv/music and /srv/films records mount a folder below their subvolume or dataset root
    // and are excluded, as is /data, leaving three of six records.
    std::vector<DriveInfo> drives = listDrivesFrom(sources);
    std::vector<std::u16string> points;
    for (const DriveInfo& drive : drives) points.push_back(drive.mountPoint);
    // /data has no subvol= option to check against: taken for a bind mount.
    EXPECT_EQ(points, (std::vector<std::u16string>{u"/", u"/home/", u"/tank/media/"}));
    ASSERT_EQ(drives.size(), 3u);
    // The btrfs /home shares the labelled device with /, so it is fixed and labelled System; the
    // ZFS dataset names a pool rather than a device and gets no label.
    EXPECT_EQ(drives[1].type, DRIVE_FIXED);
    EXPECT_EQ(drives[1].label, u"System");
    EXPECT_EQ(drives[2].type, DRIVE_FIXED);
    EXPECT_EQ(drives[2].label, u"");
}

// Each \xHH escape with two hex digits of either case is decoded once, and a decoded backslash
// does not start a new escape. Malformed or cut-off escapes stay as written, and a backslash not
// followed by x is kept while the next one may still escape.
TEST(Drives, DeviceNamesDecodeOnce) {
    const struct {
        const char* name;
        const char* label;
    } cases[] = {
        {"USB\\x20STICK", "USB STICK"},
        {"A\\x2fB\\x2F", "A/B/"},
        {"lit\\x5cx41", "lit\\x41"},  // a backslash in the label, then "x41"
        {"bad\\xZZ", "bad\\xZZ"},
        {"half\\x4", "half\\x4"},
        {"end\\x", "end\\x"},
        {"\\\\x41", "\\A"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeDeviceName(c.name), c.label) << c.name;
}

// Runs against the real mount table, so it asserts only what holds on any machine: the first drive
// is / and the root found for a path ends in a slash.
TEST(Drives, ThisMachineHasARootAndEveryPathHasADrive) {
    std::vector<DriveInfo> drives = listDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0].mountPoint, u"/");
    EXPECT_EQ(driveRootOf(u"/"), u"/");
    std::u16string root = driveRootOf(u"/usr/share/doc");
    EXPECT_EQ(root.back(), u'/');
    // rfind at position 0 is a starts-with test: the mount point minus its trailing slash must
    // prefix the path, which for / is the empty string.
    EXPECT_EQ(std::u16string(u"/usr/share/doc").rfind(root.substr(0, root.size() - 1), 0), 0u);
}

}  // namespace
