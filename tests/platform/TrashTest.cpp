// Which Trash a path may go to, on real volumes: an ext2 image on a loop device stands in for
// another volume with POSIX permissions, a tmpfs for a volume that has no Trash.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

class Ext2Volume {
 public:
  Ext2Volume() {
    if (geteuid() != 0) return;
    const std::string image = m_Dir / "ext2.img";
    m_Mount = m_Dir.MakeDir("mnt");
    if (qtest::RunProgram({"truncate", "-s", "4M", image}).exitCode != 0 ||
        qtest::RunProgram({"mkfs.ext2", "-q", image}).exitCode != 0 ||
        qtest::RunProgram({"mount", "-o", "loop", image, m_Mount}).exitCode != 0)
      return;
    m_Ok = true;
  }
  ~Ext2Volume() {
    if (m_Ok && umount2(m_Mount.c_str(), 0) != 0) umount2(m_Mount.c_str(), MNT_DETACH);
  }
  bool Ok() const { return m_Ok; }
  const std::string& Path() const { return m_Mount; }

 private:
  qtest::TempDir m_Dir;
  std::string m_Mount;
  bool m_Ok = false;
};

}  // namespace

TEST(Trash, UsableTrashFollowsTheVolumeRules) {
  qtest::TempDir home;
  qtest::ScopedEnv xdg("XDG_DATA_HOME", home / "data");
  // the home volume: the home Trash
  const std::string here = home.Write("h.txt", "h");
  EXPECT_EQ(qplat::UsableTrashFor(here), home / "data/Trash");

  Ext2Volume vol;
  if (!vol.Ok()) GTEST_SKIP() << "cannot mount an ext2 image here";
  const std::string top = vol.Path(), uid = std::to_string(getuid());
  const std::string f = top + "/f.txt";
  qtest::WriteFile(f, "f");
  EXPECT_EQ(qplat::UsableTrashFor(f), top + "/.Trash-" + uid);
  // a shared .Trash with the sticky bit: the user's folder in it
  ASSERT_EQ(mkdir((top + "/.Trash").c_str(), 01777), 0);
  chmod((top + "/.Trash").c_str(), 01777);
  EXPECT_EQ(qplat::UsableTrashFor(f), top + "/.Trash/" + uid);
  // without the sticky bit it is not used
  qplat::RemoveTree(top + "/.Trash");
  ASSERT_EQ(mkdir((top + "/.Trash").c_str(), 0777), 0);
  EXPECT_EQ(qplat::UsableTrashFor(f), top + "/.Trash-" + uid);
  // a link in its place is never followed
  qplat::RemoveTree(top + "/.Trash");
  ASSERT_EQ(symlink(home.path().c_str(), (top + "/.Trash-" + uid).c_str()), 0);
  EXPECT_EQ(qplat::UsableTrashFor(f), "");
  EXPECT_EQ(qplat::MoveToUsableTrash(f), qplat::kErrNotSupported);
  EXPECT_EQ(qtest::ReadFile(f), "f");
  qplat::RemoveFile(top + "/.Trash-" + uid);
  EXPECT_EQ(qplat::MoveToUsableTrash(f), qplat::kErrNone);
  EXPECT_EQ(qtest::ReadFile(top + "/.Trash-" + uid + "/files/f.txt"), "f");

  // no Trash on a tmpfs
  const std::string mnt = home.MakeDir("tmp");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  qtest::WriteFile(mnt + "/t.txt", "t");
  EXPECT_EQ(qplat::UsableTrashFor(mnt + "/t.txt"), "");
  EXPECT_EQ(qplat::MoveToUsableTrash(mnt + "/t.txt"), qplat::kErrNotSupported);
  EXPECT_TRUE(qplat::Exists(mnt + "/t.txt"));
  umount2(mnt.c_str(), MNT_DETACH);
}
