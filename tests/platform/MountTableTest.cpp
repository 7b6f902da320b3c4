// The mount table as the kernel writes it, and which mounts count as drives.
#include <gtest/gtest.h>

#include "platform/MountTable.h"

using namespace qplat;

TEST(MountTable, ParsesLinesWithOptionalFieldsAndEscapes) {
  // A line is kept only when it has the fields up to the separator dash plus a file system type
  // and a source. Optional tags such as shared: and master: before the dash are skipped, and
  // escapes in the mount point are decoded, as \040 becoming a space. The garbage line and the
  // cut-short last line are dropped, which leaves three entries.
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "98 22 8:17 / /media/ann/MY\\040STICK rw,nosuid shared:50 master:3 - exfat /dev/sdb1 rw,uid=1000\n"
      "garbage line\n"
      "99 22 0:52 / /proc rw - proc proc rw\n"
      "100 22 0:60 / /mnt/back\\134slash rw -";  // cut short: no source
  const auto m = ParseMountInfo(text);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].mountPoint, "/");
  EXPECT_EQ(m[0].device, "/dev/sda1");
  EXPECT_EQ(m[1].mountPoint, "/media/ann/MY STICK");
  EXPECT_EQ(m[1].fsType, "exfat");
  EXPECT_EQ(m[1].device, "/dev/sdb1");
  EXPECT_EQ(m[2].fsType, "proc");
}

TEST(MountTable, UserVolumesAreBlockDevicesBelowTheMountFolders) {
  // A mount counts only when it lies strictly below /media, /run/media or /mnt and its source is a
  // /dev node. The folders themselves, pseudo file systems, network shares, overlays and
  // look-alike prefixes such as /mediafiles do not count.
  const std::pair<SMount, bool> cases[] = {
      {{"/media/ann/STICK", "/dev/sdb1", "vfat"}, true},
      {{"/run/media/ann/CARD", "/dev/mmcblk0p1", "exfat"}, true},
      {{"/mnt/backup", "/dev/sdc1", "ext4"}, true},
      {{"/mnt", "/dev/sdc1", "ext4"}, false},
      {{"/media", "tmpfs", "tmpfs"}, false},
      {{"/mnt/auto", "systemd-1", "autofs"}, false},
      {{"/home", "/dev/sda2", "ext4"}, false},
      {{"/mediafiles/x", "/dev/sdd1", "ext4"}, false},
      {{"/mnt/share", "server:/export", "nfs4"}, false},
      {{"/mnt/sandbox", "overlay", "overlay"}, false},
  };
  for (const auto& [mount, expected] : cases) EXPECT_EQ(IsUserVolume(mount), expected) << mount.mountPoint;
}

TEST(MountTable, ReadsThisProcessTable) {
  // Reads the live table of the running process and expects the root mount among the entries.
  const auto m = ReadMounts();
  ASSERT_FALSE(m.empty());
  bool root = false;
  for (const auto& e : m) root |= e.mountPoint == "/";
  EXPECT_TRUE(root);
}
