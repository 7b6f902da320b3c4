/*
 * Tests the text helpers behind the file panes: size strings for the list column and the status
 * bar, transfer labels and zip target proposals, status and tooltip lines, the row sorter,
 * clipboard path lists and the mail helper. The sorter builds SSortRecord values from cell text or
 * raw numbers. Its Sort rearranges a vector of row indices and leaves the records where they are.
 * The clipboard tests pass the three clipboard sources to ReadClipboardFiles as plain strings, so
 * no real clipboard is involved.
 */
#include <gtest/gtest.h>

#include "panes/CCJSortClass.h"
#include "panes/CSendFileTo.h"
#include "panes/ClipboardPaths.h"
#include "panes/PaneTexts.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

using namespace panes;

// The column text rounds up to whole kilobytes with thousands separators, so 1 byte already shows
// as 1 KB and 1536 bytes as 2 KB; zero stays 0 KB. The status text keeps exact bytes below 1024,
// then uses two decimals in KB, and in MB from 1048576 on: 1536/1024 gives 1.50 KB, and
// 1263800000/1048576 gives about 1205.25 MB.
TEST(PaneTexts, SizeTexts) {
  struct {
    std::uint64_t bytes;
    const char* column;
    const char* status;
  } cases[] = {
      {0, "0 KB", "0 bytes"},
      {1, "1 KB", "1 bytes"},
      {1023, "1 KB", "1023 bytes"},
      {1024, "1 KB", "1.00 KB"},
      {1536, "2 KB", "1.50 KB"},
      {1048576, "1,024 KB", "1.00 MB"},
      {1263800000ULL, "1,234,180 KB", "1,205.25 MB"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(SizeColumnText(c.bytes), c.column) << c.bytes;
    EXPECT_EQ(SizeStatusText(c.bytes), c.status) << c.bytes;
  }
}

TEST(PaneTexts, CopyLabelsAndProposals) {
  // A single name is joined to the folder inside quotes. With several names, only the first is
  // shown, followed by an ellipsis and the total count.
  EXPECT_EQ(TransferLabel("Copy", "/a", {"x.txt"}), " Copy \n\"/a/x.txt\" to:");
  EXPECT_EQ(TransferLabel("Move", "/a", {"x.txt", "y", "z"}), " Move \n\"/a/x.txt... \" 3 files to:");
  // The zip proposals come in a fixed order. First the target folder with the source folder's
  // name, then the target folder with the file name whose last extension becomes .zip, then the
  // same two in the source folder. report.final.txt keeps its inner dot.
  auto zip = ZipProposals("/home/u/docs", "/mnt/usb", "report.final.txt");
  ASSERT_EQ(zip.size(), 4u);
  EXPECT_EQ(zip[0], "/mnt/usb/docs.zip");
  EXPECT_EQ(zip[1], "/mnt/usb/report.final.zip");
  EXPECT_EQ(zip[2], "/home/u/docs/docs.zip");
  EXPECT_EQ(zip[3], "/home/u/docs/report.final.zip");
  auto unzip = UnzipProposals("/a", "/b", "pack.zip");
  EXPECT_EQ(unzip, (std::vector<std::string>{"/b", "/b/pack/", "/a", "/a/pack"}));
  EXPECT_EQ(ZipPreselection(13, 1), 1);
  EXPECT_EQ(ZipPreselection(13, 3), 0);
  EXPECT_EQ(ZipPreselection(15, 1), 3);
  EXPECT_EQ(ZipPreselection(16, 2), 2);
  EXPECT_EQ(UnzipPreselection(14), 0);
  EXPECT_EQ(UnzipPreselection(17), 3);
  // A last component holding a wildcard is cut off, leaving its folder; a plain path comes back
  // unchanged.
  EXPECT_EQ(CutWildcardTarget("/b/*.txt"), "/b");
  EXPECT_EQ(CutWildcardTarget("/b/c"), "/b/c");
}

TEST(PaneTexts, StatusAndTooltip) {
  // For a file, the status line puts name, modified date, size and created date in a row with
  // three spaces between them; a folder gets no size. A tooltip made with true starts at the size
  // line, and one made with false starts with the name; rfind with position 0 is a starts-with
  // test.
  SItemInfo f{"a.txt", false, 2048, 0, 0};
  std::string s = StatusDetails(f);
  EXPECT_NE(s.find("a.txt   Date modified: "), std::string::npos);
  EXPECT_NE(s.find("   Size: 2.00 KB   Date created: "), std::string::npos);
  SItemInfo d{"dir", true, 0, 0, 0};
  EXPECT_EQ(StatusDetails(d).find("Size"), std::string::npos);
  EXPECT_EQ(TooltipText(f, true).rfind("Size: 2.00 KB\nDate modified: ", 0), 0u);
  EXPECT_EQ(TooltipText(f, false).rfind("a.txt\nSize: ", 0), 0u);
  EXPECT_EQ(ItemsText(3), "3 items");
  EXPECT_EQ(ItemsSelectedText(2), "2 items selected");
}

TEST(SortClass, FoldersFirstBothDirectionsAndSizeText) {
  for (bool asc : {true, false}) {
    // Column 1 sorts as sizes. MakeRecord reads "1,024 KB" as the number 1024 by skipping the
    // separator and the unit. Records made with false come first in both directions, and only the
    // two file rows swap when the direction turns.
    CCJSortClass s(1, asc);
    std::vector<SSortRecord> r = {s.MakeRecord("1,024 KB", true), s.MakeRecord("", false), s.MakeRecord("3 KB", true),
                                  s.MakeRecord("", false)};
    EXPECT_EQ(r[0].number, 1024);
    std::vector<int> order = {0, 1, 2, 3};
    s.Sort(order, r);
    EXPECT_FALSE(r[static_cast<size_t>(order[0])].file);
    EXPECT_FALSE(r[static_cast<size_t>(order[1])].file);
    EXPECT_EQ(order[2], asc ? 2 : 0);
    EXPECT_EQ(order[3], asc ? 0 : 2);
  }
}

TEST(SortClass, NamesDatesAndParentRow) {
  // In the name column, ".." comes first, then the non-file "zeta", then the files compared
  // without case, so Alpha precedes beta.
  CCJSortClass name(0, true);
  std::vector<SSortRecord> r = {name.MakeRecord("beta", true), name.MakeRecord("..", false),
                                name.MakeRecord("Alpha", true), name.MakeRecord("zeta", false)};
  std::vector<int> order = {0, 1, 2, 3};
  name.Sort(order, r);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0}));

  // Column 3 reads month/day/year dates, so the year-end moment sorts before the next one. An
  // unreadable date makes Compare return 0 rather than place the record, and ReadDate rejects
  // month 13.
  CCJSortClass date(3, true);
  auto a = date.MakeRecord("12/31/2023 23:59", true), b = date.MakeRecord("01/01/2024 00:00", true);
  EXPECT_TRUE(a.valid && b.valid);
  EXPECT_LT(date.Compare(a, b), 0);
  EXPECT_EQ(date.Compare(a, date.MakeRecord("garbage", true)), 0);
  std::int64_t m;
  EXPECT_FALSE(CCJSortClass::ReadDate("13/01/2024 00:00", m));
}

// Names sort as people read them, whatever the locale of the machine running the test: digit
// runs by value, case not counting first, ".." on top and folders before files.
TEST(SortClass, NamesSortNaturally) {
  CCJSortClass name(0, true);
  const std::vector<std::string> names = {"file10.txt",    "..",     "File1.txt", "file2.txt", "zeta", "beta", "Alpha",
                                          "file2.txt.bak", "img007", "img7b",     "dir10",     "dir9"};
  std::vector<SSortRecord> r;
  // Names starting with "dir", and the ".." row, are made as non-files so that they sort ahead of
  // the files.
  for (const std::string& n : names) r.push_back(name.MakeRecord(n, n.rfind("dir", 0) != 0 && n != ".."));
  std::vector<int> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Digit runs compare by value, so dir9 precedes dir10 and file2 precedes file10. img007 and
  // img7b have the same digit value, so the trailing b decides.
  name.Sort(order, r);
  std::vector<std::string> sorted;
  for (int i : order) sorted.push_back(names[static_cast<size_t>(i)]);
  EXPECT_EQ(sorted, (std::vector<std::string>{"..", "dir9", "dir10", "Alpha", "beta", "File1.txt", "file2.txt",
                                              "file2.txt.bak", "file10.txt", "img007", "img7b", "zeta"}));
  // descending turns the names round but keeps ".." and the folders first
  CCJSortClass down(0, false);
  std::vector<SSortRecord> d;
  for (const std::string& n : names) d.push_back(down.MakeRecord(n, n.rfind("dir", 0) != 0 && n != ".."));
  // The index vector left by the ascending sort is the input here, and the descending sort
  // reorders it.
  down.Sort(order, d);
  EXPECT_EQ(names[static_cast<size_t>(order[0])], "..");
  // dir10 before dir9 shows that the direction also turns within the folders, while ".." stays on
  // top.
  EXPECT_EQ(names[static_cast<size_t>(order[1])], "dir10");
  // Position 3 is the first file after ".." and the two folders, which in descending order is the
  // greatest name.
  EXPECT_EQ(names[static_cast<size_t>(order[3])], "zeta");
  // names equal to the order (case only) still get a fixed order
  EXPECT_NE(name.Compare(name.MakeRecord("a", true), name.MakeRecord("A", true)), 0);
  EXPECT_EQ(name.Compare(name.MakeRecord("a", true), name.MakeRecord("a", true)), 0);
}

// Sizes and times given as values sort by them, not by any text written for the eye.
TEST(SortClass, ValueRecords) {
  CCJSortClass size(1, true);
  // MakeValueRecord takes the number itself, so 1025 and 1536 bytes order correctly although both
  // show as 2 KB in the column. The record made with false leads as a non-file, and 1 shifted left
  // by 40 goes beyond 32 bits.
  std::vector<SSortRecord> r = {size.MakeValueRecord(1536, true), size.MakeValueRecord(0, false),
                                size.MakeValueRecord(1025, true), size.MakeValueRecord(1LL << 40, true)};
  std::vector<int> order = {0, 1, 2, 3};
  size.Sort(order, r);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 3}));
  CCJSortClass date(3, false);
  // In descending order the larger time comes first, so Compare is negative for 200 against 100.
  EXPECT_LT(date.Compare(date.MakeValueRecord(200, true), date.MakeValueRecord(100, true)), 0);
}

TEST(PaneTexts, LongTooltipEndsOnAWholeCharacter) {
  SItemInfo f;
  for (int i = 0; i < 300; ++i) f.name += "\xC3\xA9";  // 300 times "é", two bytes each
  // The name alone is 600 bytes, past the length limit of the tooltip, so the text must be cut.
  const std::string t = TooltipText(f, false);
  // 511 bytes would end in the first half of a character
  EXPECT_EQ(t.size(), 510u);
  EXPECT_EQ(t.substr(508), "\xC3\xA9");
}

// A pasted or dropped "p/sub/.." is the folder p itself, so the into-itself check sees it.
TEST(Clipboard, PastedPathsWithDotsAreResolved) {
  qtest::TempDir d;
  d.MakeDir("p/sub");
  // CanonicalPath resolves any links in the temporary folder's own path, so the expected values
  // match what ReadClipboardFiles produces.
  const std::string p = qplat::CanonicalPath(d / "p");
  // The first argument is the copy-or-cut text: an action line, then one file URL per line. Both
  // "/.." and "/." inside the paths are resolved.
  auto files = ReadClipboardFiles("copy\nfile://" + d / "p/sub/.." + "\nfile://" + d / "p/./sub", "", "");
  EXPECT_EQ(files.paths, (std::vector<std::string>{p, p + "/sub"}));
  // The second argument is a URI list with CRLF line ends. The entry with an escaped zero byte is
  // dropped, and the entries around it still come through.
  files = ReadClipboardFiles("", "file://" + d / "p/sub/..\r\nfile:///x/a%00b\r\nfile:///x/plain\r\n", "");
  EXPECT_EQ(files.paths, (std::vector<std::string>{p, "/x/plain"}));  // a zero byte is no path
}

TEST(Clipboard, RoundTripsAndEffects) {
  std::vector<std::string> paths = {"/tmp/a b.txt", "/tmp/ü"};
  // Encoding and then parsing gives back paths that hold a space and non-ASCII bytes.
  EXPECT_EQ(ParseUriList(MakeUriList(paths)), paths);
  SClipboardFiles f;
  // With true, the copied-files text parses back to effect 2, the value ChooseDropEffect uses for
  // a move. Text without the action line is rejected.
  ASSERT_TRUE(ParseGnomeCopiedFiles(MakeGnomeCopiedFiles(paths, true), f));
  EXPECT_EQ(f.effect, 2u);
  EXPECT_EQ(f.paths, paths);
  EXPECT_FALSE(ParseGnomeCopiedFiles("file:///x", f));
  // A third argument of "1" makes a plain URI list effect 2; an empty one leaves it at 1.
  auto kde = ReadClipboardFiles("", MakeUriList(paths), "1");
  EXPECT_EQ(kde.effect, 2u);
  EXPECT_EQ(ReadClipboardFiles("", MakeUriList(paths), "").effect, 1u);
  // same volume: move; Ctrl: copy; other volume: copy; Shift there: move
  EXPECT_EQ(ChooseDropEffect(true, false, false, false), 2u);
  EXPECT_EQ(ChooseDropEffect(true, false, true, false), 1u);
  EXPECT_EQ(ChooseDropEffect(false, false, false, false), 1u);
  EXPECT_EQ(ChooseDropEffect(false, true, false, false), 2u);
  EXPECT_EQ(ChooseDropEffect(false, false, false, true), 2u);
}

TEST(SendFileTo, SubjectBodyAndCommand) {
  CSendFileTo m;
  // With no files added, MailCommand is empty. Afterwards the subject joins the base names with
  // commas, the body lists one per line, and the command has nine parts, starting with xdg-email
  // and holding the first file's full path at index 6.
  EXPECT_TRUE(m.MailCommand().empty());
  m.AddFile("/d/a.txt");
  m.AddFile("/d/b.doc");
  EXPECT_EQ(m.Subject(), "Emailing: a.txt, b.doc");
  EXPECT_EQ(
      m.Body().rfind("Your message is ready to be sent with the following file or link attachments:\n\na.txt\nb.doc\n"
                     "\n\nNote: To protect",
                     0),
      0u);
  auto cmd = m.MailCommand();
  ASSERT_EQ(cmd.size(), 9u);
  EXPECT_EQ(cmd[0], "xdg-email");
  EXPECT_EQ(cmd[6], "/d/a.txt");
}
