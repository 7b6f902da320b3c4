// The drive bar's logic with the drive double: size texts, the capacity bar, buttons as drives
// come, are ejected or pulled out, and the checks made before a transfer writes anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "support/FakeDrives.h"
#include "support/TempDir.h"
#include "transfer/CDriveList.h"
#include "transfer/CPreflight.h"
#include "transfer/CTransferSequence.h"
#include "transfer/DriveTexts.h"
#include "transfer/TransferConstants.h"

using namespace qtransfer;
using qtest::TempDir;

// The unit goes up only when the count is above 1024, so 1023 and 1024 stay in bytes and 1536
// becomes 1.5 KB. GB is the largest unit, so 3 TiB reads 3,072.0 GB. With exact set and a unit
// other than bytes, four spaces and the comma-grouped byte count follow.
TEST(DriveTexts, FormatSizeGroupsDigitsAndAddsTheExactCount) {
  const struct {
    std::uint64_t bytes;
    bool exact;
    const char* text;
  } cases[] = {
      {1536, true, "1.5 KB    1,536 bytes"},
      {1023, true, "1,023.0 bytes"},
      {1024, true, "1,024.0 bytes"},
      {0, false, "0.0 bytes"},
      {5ull << 30, false, "5.0 GB"},
      {3ull << 40, true, "3,072.0 GB    3,298,534,883,328 bytes"},
      {1572864, false, "1.5 MB"},
  };
  // Streaming c.bytes names the failing case, since every case goes through this one check.
  for (const auto& c : cases) EXPECT_EQ(FormatSize(c.bytes, c.exact), c.text) << c.bytes;
  // The plain form drops the comma grouping, so the same 3 TiB reads 3072.0 GB.
  EXPECT_EQ(FormatSizePlain(3ull << 40), "3072.0 GB");
}

TEST(DriveTexts, CapacityBarPlansTheTransferAndTurnsOverSize) {
  // Sizes are in MiB so the fractions come out round: 1000 MiB capacity with 400 MiB free leaves
  // 600 MiB used, an idle usedEnd of 600 / 1000 = 0.6.
  const std::uint64_t C = 1000ull << 20, F = 400ull << 20;
  SCapacityBar idle = ComputeCapacityBar(C, F, 0);
  EXPECT_EQ(idle.caption, "1000.0 MB Tolal \\ 400.0 MB Free");
  EXPECT_FALSE(idle.overSize);
  EXPECT_DOUBLE_EQ(idle.usedEnd, 0.6);

  // 100 MiB planned ends at (600 + 100) / 1000 = 0.7 and leaves 400 - 100 = 300 MiB free.
  SCapacityBar fits = ComputeCapacityBar(C, F, 100ull << 20);
  EXPECT_EQ(fits.caption, "100.0 MB Ready Transfer \\ 300.0 MB After transfer of free");
  EXPECT_DOUBLE_EQ(fits.plannedEnd, 0.7);

  // 600 MiB planned is 200 MiB over the free space; used plus planned is 1200 MiB, so the bar
  // spans 1200, the capacity mark falls at 1000 / 1200 and the planned part runs to 1.0.
  SCapacityBar over = ComputeCapacityBar(C, F, 600ull << 20);
  EXPECT_TRUE(over.overSize);
  EXPECT_EQ(over.caption, "600.0 MB Ready Transfer \\ 200.0 MB Over Size");
  EXPECT_DOUBLE_EQ(over.capacityMark, 1000.0 / 1200.0);
  EXPECT_DOUBLE_EQ(over.plannedEnd, 1.0);
  // a 2 TB drive does not fit a 31-bit control without scaling
  SCapacityBar big = ComputeCapacityBar(2ull << 40, 1ull << 40, 0);
  EXPECT_LT((2ull << 40) / big.divisor, 1ull << 31);
}

TEST(DriveList, FolderWithoutDrivesThenDrivesArriveAreEjectedAndPulledOut) {
  TempDir data;
  qtest::FakeDrives drives;
  CDriveList list(drives, data.path());
  list.Rescan();
  ASSERT_EQ(list.Buttons().size(), 1u);
  EXPECT_EQ(list.Buttons()[0].caption, "Folder");
  EXPECT_EQ(list.Buttons()[0].kind, kKindFolder);
  EXPECT_EQ(list.CopyTip(), "Copy Collect set files to " + data.path());

  // Plug takes the root, the capacity and the free space: CARD's 2 GiB and 1 GiB show below as
  // Capacity 2.0 GB and Free space 1,024.0 MB.
  drives.Plug("/media/u/STICK", 8ull << 30, 6ull << 30);
  drives.Plug("/media/u/CARD", 2ull << 30, 1ull << 30, "exfat");
  // Update reports only what changed since the last scan, one notice per drive: here an Arrived
  // for each of the two.
  auto n = list.Update();
  ASSERT_EQ(list.Buttons().size(), 2u);  // the folder button goes when drives are there
  EXPECT_EQ(list.Buttons()[0].caption, "STICK");
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].event, EDriveEvent::Arrived);
  // Index 1 is CARD, because STICK was plugged first and heads the list.
  ASSERT_TRUE(list.Select(1));
  // exactly 1 GiB stays in MB: the unit goes up only above 1024
  EXPECT_EQ(list.InfoText(),
            "CARD (/media/u/CARD)    Free space: 1,024.0 MB    1,073,741,824 bytes    Capacity: 2.0 GB    "
            "2,147,483,648 bytes");
  EXPECT_EQ(list.EjectTip(), "Safely remove /media/u/CARD");

  // ejected: the volume goes, the device stays; the selection stays with its drive
  drives.Unplug("/media/u/CARD", true);
  // Unplug with true means the volume was ejected first, so CARD's button stays and is marked
  // ejected instead of going away.
  n = list.Update();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].event, EDriveEvent::Ejected);
  EXPECT_EQ(list.Buttons()[1].state, kButtonEjected);
  EXPECT_EQ(list.Selected(), 1);
  // pulled out without ejecting
  drives.Unplug("/media/u/STICK", false);
  n = list.Update();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].event, EDriveEvent::PulledOut);
  EXPECT_EQ(n[0].text, "No safely remove USB Mass Storage Device");
  ASSERT_EQ(list.Buttons().size(), 1u);
  EXPECT_EQ(list.Buttons()[0].root, "/media/u/CARD");
  // Once STICK's button is gone, CARD moves to index 0 and the selection follows the drive, not
  // the index.
  EXPECT_EQ(list.Selected(), 0);
  // the ejected card taken out: no complaint, and the folder button comes back
  std::string msg;
  qplat::SDriveInfo card;
  card.root = "/media/u/CARD";
  card.deviceId = "usb:/media/u/CARD";
  // Taking the device of an already ejected card away turns into Removed, not PulledOut, since the
  // volume had gone before.
  drives.Eject(card, true, msg);
  n = list.Update();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].event, EDriveEvent::Removed);
  ASSERT_EQ(list.Buttons().size(), 1u);
  EXPECT_EQ(list.Buttons()[0].caption, "Folder");
}

TEST(DriveList, DriveSwitchedOffByTheBarIsNoPullingOut) {
  TempDir data;
  qtest::FakeDrives drives;
  drives.Plug("/media/u/STICK", 1 << 20, 1 << 19);
  CDriveList list(drives, data.path());
  list.Rescan();
  std::string msg;
  // Noting the eject before it happens makes the drive's going a plain Removed, without the
  // pulled-out warning of the test above.
  list.NoteEjectedByUs("/media/u/STICK");
  ASSERT_EQ(drives.Eject(list.Buttons()[0].info, true, msg), qplat::kDriveOk);
  auto n = list.Update();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].event, EDriveEvent::Removed);
}

TEST(Preflight, NamesSizesAndSpaceAreCheckedBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    bool refused;
  } names[] = {{"report.doc", false}, {"a:b.txt", true},    {"what?.txt", true},    {"x<y", true},
               {"trail.", true},      {"trail ", true},     {"CON", true},          {"con.txt", true},
               {"com1.log", true},    {"com10.log", false}, {"Console.txt", false}, {"back\\slash", true},
               {"pipe|d", true},      {"tab\tname", true}};
  // Refused are a colon, ?, <, |, a backslash, a tab, a trailing dot or space, and CON or COM1 in
  // any case with or without an extension; COM10 and Console are allowed.
  for (const auto& c : names) EXPECT_EQ(!NameProblem(c.name).empty(), c.refused) << c.name;

  TempDir src, data;
  CKORDEXDoc doc(data.path());
  src.Write("F/ok.txt", "ok");
  src.Write("F/bad:name.txt", "x");
  src.Write("F/.hidden", "not carried");
  src.Write("plain.txt", std::string(1000, 'p'));
  src.Write("skip.txt", "not listed");
  src.Write("F/left/out.txt", "deselected");
  const std::string big = src / "big.bin";
  qtest::WriteFile(big, "");
  // One byte over 4 GiB, which the vfat check flags and the exfat check lets through; truncate
  // leaves the file sparse, so nothing that large is written.
  ASSERT_EQ(::truncate(big.c_str(), (4ll << 30) + 1), 0);  // sparse
  // Builds a result row from the file's data on disk and keeps m_ResultCount equal to the size of
  // m_Results.
  auto add = [&](const std::string& p, bool listed) {
    auto r = std::make_unique<CFileInfo>();
    qplat::SFileData d;
    qplat::GetFileData(p, d);
    r->SetFindData(d);
    r->m_Path = p;
    r->m_Listed = listed;
    doc.m_Results.push_back(std::move(r));
    doc.m_ResultCount = std::int32_t(doc.m_Results.size());
  };
  add(src / "F", true);
  add(src / "plain.txt", true);
  add(big, true);
  add(src / "skip.txt", false);
  // Takes F/left out of the selection, so out.txt is in neither the files nor the total.
  ASSERT_GE(doc.SetSelection(src / "F/left", 0), 0);

  SPreflightResult fat = RunPreflight(doc, "/media/u/S/dest", "vfat", 8ull << 30, false);
  // 2 for ok.txt, 1 for bad:name.txt, 1000 for plain.txt and 4 GiB + 1 for big.bin; .hidden, the
  // unlisted skip.txt and the deselected file add nothing.
  EXPECT_EQ(fat.totalBytes, 2 + 1 + 1000 + (4ull << 30) + 1);
  std::vector<std::string> flagged;
  for (const auto& p : fat.problems) flagged.push_back(p.path);
  // On vfat just two files are flagged, in walk order: the name with a colon and the file over 4
  // GiB.
  EXPECT_EQ(flagged, (std::vector<std::string>{src / "F/bad:name.txt", big})) << fat.problems.size();
  for (const auto& f : fat.files) EXPECT_EQ(f.relative.find("left"), std::string::npos) << f.relative;

  // exFAT takes big files; too little space is said first
  SPreflightResult ex = RunPreflight(doc, "/media/u/S/dest", "exfat", 1000, false);
  ASSERT_EQ(ex.problems.size(), 2u);
  // The space problem belongs to no file, so its path is empty, and it comes before the problems
  // of single files.
  EXPECT_TRUE(ex.problems[0].path.empty());
  EXPECT_NE(ex.problems[0].text.find("Not enough free space"), std::string::npos);
  // ext4 takes any name; into an archive the names do not matter
  EXPECT_TRUE(RunPreflight(doc, "/media/u/S/dest", "ext4", 8ull << 30, false).problems.empty());
  SPreflightResult zip = RunPreflight(doc, "/media/u/S/a.zip", "vfat", 8ull << 30, true);
  ASSERT_EQ(zip.problems.size(), 1u);  // the archive itself would pass 4 GB
  // a path too long for the drive
  SPreflightResult deep = RunPreflight(doc, "/" + std::string(4090, 'd'), "ext4", 8ull << 30, false);
  EXPECT_FALSE(deep.problems.empty());
}

// A big selection is told as it is walked and can be stopped there; a stopped check says so.
TEST(Preflight, TellsProgressAndStops) {
  TempDir src, data;
  CKORDEXDoc doc(data.path());
  // 700 files of 5 bytes in seven subfolders make 3500 bytes, enough entries to be reported
  // several times on the way.
  for (int i = 0; i < 700; ++i) src.Write("F/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt", "12345");
  auto r = std::make_unique<CFileInfo>();
  qplat::SFileData d;
  qplat::GetFileData(src / "F", d);
  r->SetFindData(d);
  r->m_Path = src / "F";
  r->m_Listed = 1;
  doc.m_Results.push_back(std::move(r));
  doc.m_ResultCount = 1;

  std::vector<std::pair<std::size_t, std::uint64_t>> told;
  SPreflightResult all =
      RunPreflight(doc, "/media/u/S/dest", "exfat", 1ull << 30, false, [&](std::size_t files, std::uint64_t bytes) {
        told.emplace_back(files, bytes);
        return true;
      });
  EXPECT_FALSE(all.stopped);
  EXPECT_EQ(all.totalBytes, 700u * 5);
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(told.back(), std::make_pair(all.files.size(), all.totalBytes));  // the last report is the whole
  // File counts never go back between reports.
  for (std::size_t i = 1; i < told.size(); ++i) EXPECT_GE(told[i].first, told[i - 1].first);

  int calls = 0;
  SPreflightResult stopped = RunPreflight(doc, "/media/u/S/dest", "exfat", 1ull << 30, false,
                                          [&](std::size_t, std::uint64_t) { return ++calls < 2; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(calls, 2);
  EXPECT_LT(stopped.files.size(), all.files.size());
}

TEST(TransferOptions, EncryptTurnsZipOn) {
  // The second flag alone turns zip on; with only the third and fourth set, zip stays off.
  EXPECT_TRUE(Normalise({false, true, false, false}).zip);
  EXPECT_FALSE(Normalise({false, false, true, true}).zip);
  // For an archive the default name starts Quillet_ right below the drive root; for a folder the
  // name holds no colon, which vfat would refuse.
  EXPECT_EQ(CTransferSequence::DefaultDestination("/media/u/S", true, 0).rfind("/media/u/S/Quillet_", 0), 0u);
  EXPECT_EQ(CTransferSequence::DefaultDestination("/media/u/S", false, 0).find(':'), std::string::npos);
}
