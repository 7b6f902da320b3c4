// Comparing files and dated backup copies, on real folders.
#include <gtest/gtest.h>

#include "support/ExfatVolume.h"
#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

using qtest::TempDir;

namespace {

struct FixedDay {
  explicit FixedDay(int year, int month, int day) {
    qplat::SLocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = 12;
    qplat::SetFixedClock(qplat::FromLocalTime(t));
  }
  ~FixedDay() { qplat::SetFixedClock(std::nullopt); }
};

std::vector<std::string> BackupPaths(CKORDEXDoc& doc) {
  std::vector<std::string> out;
  for (auto& b : doc.m_BackupItems) out.push_back(b->m_Path);
  return out;
}

}  // namespace

TEST(Backup, NamesDigitsAndAtMostThreePerPath) {
  TempDir dir;
  TempDir data;
  CKORDEXDoc doc(data.path());
  doc.m_TransferHeader.m_TransferId = 7;
  FixedDay day(2024, 3, 5);
  const std::string f = dir / "report.txt";
  const std::string base = f + ".tw20240305";
  for (int i = 0; i < 3; ++i) {
    qtest::WriteFile(f, std::string(std::size_t(i + 1), 'v'));
    ASSERT_EQ(doc.BackupFile(f, true), 1);
    EXPECT_FALSE(qplat::Exists(f));
  }
  EXPECT_EQ(BackupPaths(doc), (std::vector<std::string>{base + "2", base + "1", base}));
  EXPECT_EQ(qtest::ReadFile(base), "v");
  EXPECT_EQ(doc.FindLatestBackup(f), base + "2");

  // a fourth backup gives the oldest up and reuses its record
  qtest::WriteFile(f, "vvvv");
  SBackupItem* oldest = doc.m_BackupItems.back().get();
  ASSERT_EQ(doc.BackupFile(f, true), 1);
  EXPECT_EQ(BackupPaths(doc), (std::vector<std::string>{base + "3", base + "2", base + "1"}));
  EXPECT_EQ(doc.m_BackupItems.front().get(), oldest);
  EXPECT_FALSE(qplat::Exists(base));
  EXPECT_EQ(qtest::ReadFile(base + "3"), "vvvv");

  // a backup that cannot be made costs no older backup
  EXPECT_EQ(doc.BackupFile(dir / "missing.txt", true), 0);
  EXPECT_EQ(doc.BackupFile(f, true), 0);  // nothing at the path any more
  EXPECT_EQ(doc.m_BackupItems.size(), 3u);
  EXPECT_TRUE(qplat::Exists(base + "1"));

  // backups of another transfer are not "latest" for this one
  doc.m_TransferHeader.m_TransferId = 8;
  EXPECT_EQ(doc.FindLatestBackup(f), "");
  doc.m_TransferHeader.m_TransferId = 7;
  qplat::RemoveFile(base + "3");
  EXPECT_EQ(doc.FindLatestBackup(f), base + "2");
}

// "a.txt.old" begins with "a.txt": its backups are no backups of "a.txt", are never restored
// in its place and never give way to its backups.
TEST(Backup, AnotherFilesBackupsAreNeverTakenForAPathsOwn) {
  TempDir dir, data;
  CKORDEXDoc doc(data.path());
  doc.m_TransferHeader.m_TransferId = 7;
  FixedDay day(2024, 3, 5);
  const std::string f = dir.Write("a.txt", "a0"), old = dir.Write("a.txt.old", "the old one");
  ASSERT_EQ(doc.BackupFile(old, true), 1);
  const std::string oldBackup = old + ".tw20240305";
  EXPECT_EQ(doc.FindLatestBackup(f), "");
  EXPECT_EQ(doc.FindLatestBackup(old), oldBackup);
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(doc.BackupFile(f, true), 1) << i;
    // Each new content has a size of its own: written within the file system's time tick, a
    // file of the same size and time would rightly count as the one already backed up.
    qtest::WriteFile(f, "a" + std::string(static_cast<std::size_t>(i) + 1, '+'));  // 3, 4, 5, 6 bytes after "a0"
  }
  EXPECT_EQ(qtest::ReadFile(oldBackup), "the old one");
  EXPECT_EQ(doc.FindRecords(f, qdoc::kFindBackupsOf).m_Backups.size(), 3u);
  EXPECT_EQ(doc.FindRecords(old, qdoc::kFindBackupsOf).m_Backups.size(), 1u);
  EXPECT_EQ(doc.FindLatestBackup(f), f + ".tw202403053");
}

TEST(Backup, SameFileTwiceInOneTransferMakesNoSecondBackup) {
  TempDir dir, data;
  CKORDEXDoc doc(data.path());
  doc.m_TransferHeader.m_TransferId = 3;
  const std::string f = dir.Write("a.doc", "contents");
  ASSERT_EQ(doc.BackupFile(f, true), 1);
  const std::string backup = doc.m_BackupItems.front()->m_Path;
  // the old file comes back unchanged (same time and size): nothing new to keep
  ASSERT_EQ(qplat::CopyFileSafe(backup, f), 0);
  EXPECT_EQ(doc.BackupFile(f, true), 2);
  EXPECT_TRUE(qplat::Exists(f));
  EXPECT_EQ(doc.m_BackupItems.size(), 1u);
  // in another transfer it is backed up again
  doc.m_TransferHeader.m_TransferId = 4;
  EXPECT_EQ(doc.BackupFile(f, true), 1);
  EXPECT_EQ(doc.m_BackupItems.size(), 2u);
}

TEST(Backup, TakenNamesGetACounterUpTo201AndFoldersMoveWhole) {
  TempDir dir, data;
  CKORDEXDoc doc(data.path());
  FixedDay day(2024, 3, 5);
  const std::string folder = dir.MakeDir("work");
  dir.Write("work/inner/x.txt", "x");
  const std::string base = folder + ".tw20240305";
  dir.Write("work.tw20240305", "someone else's file");
  ASSERT_EQ(doc.BackupFile(folder, false), 1);
  EXPECT_EQ(doc.m_BackupItems.front()->m_Path, base + "1");
  EXPECT_EQ(qtest::ReadFile(base + "1/inner/x.txt"), "x");
  EXPECT_EQ(qtest::ReadFile(base), "someone else's file");

  dir.Write("work/y.txt", "y");
  ASSERT_EQ(doc.BackupFile(folder, false), 1);
  EXPECT_EQ(doc.m_BackupItems.front()->m_Path, base + "2");

  // every counter taken: no backup, and the path stays where it is
  for (int i = 3; i <= 201; ++i) dir.Write("work.tw20240305" + std::to_string(i), "t");
  dir.Write("work/z.txt", "z");
  EXPECT_EQ(doc.BackupFile(folder, false), 0);
  EXPECT_EQ(qtest::ReadFile(folder + "/z.txt"), "z");
}

TEST(Compare, ExactTimesAndSizes) {
  TempDir dir, data;
  CKORDEXDoc doc(data.path());
  const std::string a = dir.Write("a", "12345"), b = dir.Write("b", "12345"), c = dir.Write("c", "123");
  const qplat::FileTime t = qplat::FileTimeFromUnix(1700000000, 500000000);
  for (auto& p : {a, b, c}) qplat::SetFileTimes(p, t, t);
  EXPECT_EQ(doc.CompareFiles(a, b), 0);
  EXPECT_EQ(doc.CompareFiles(a, c), -2);
  EXPECT_EQ(doc.CompareFiles(a, dir / "missing"), -4);
  EXPECT_EQ(doc.CompareFiles(dir / "missing", a), -4);
  // one tick later counts as newer
  qplat::SetFileTimes(b, t + 1, t + 1);
  EXPECT_EQ(doc.CompareFiles(a, b), -1);
  EXPECT_EQ(doc.CompareFiles(b, a), 1);
}

TEST(Compare, CoarseVolumeTimesCountAsEqual) {
  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << "exFAT volume not available: " << vol.Why();
  TempDir dir, data;
  CKORDEXDoc doc(data.path());
  const std::string src = dir.Write("photo.jpg", "jpegdata");
  const qplat::FileTime t = qplat::FileTimeFromUnix(1700000001, 567891200);
  qplat::SetFileTimes(src, t, t);
  const std::string dst = vol.Path() + "/photo.jpg";
  ASSERT_EQ(qplat::CopyFileSafe(src, dst), 0);
  qplat::SFileData d;
  ASSERT_EQ(qplat::GetFileData(dst, d), 0);
  EXPECT_NE(d.lastWriteTime, t) << "the volume kept the full precision; nothing to show";
  EXPECT_EQ(doc.CompareFiles(src, dst), 0);
  // a real difference is still seen
  qplat::SetFileTimes(src, t + 30000000, t + 30000000);
  EXPECT_EQ(doc.CompareFiles(src, dst), 1);
  // a name differing only in case is the same file there, and is not replaced
  const std::string other = dir.Write("PHOTO.JPG", "other");
  EXPECT_EQ(qplat::CopyFileSafe(other, vol.Path() + "/PHOTO.JPG"), qplat::kErrFileExists);
  EXPECT_EQ(qtest::ReadFile(dst), "jpegdata");
}
