// What the decision dialog and "quillet --copy" show for a failed item.
#include <gtest/gtest.h>

#include "copyengine/CCopyAskRows.h"
#include "copyengine/CopyConstants.h"
#include "document/CFileInfo.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

using namespace qcopy;

// Each row pairs an error and a comparison with the information text and proposed decision. When
// the target exists, a known comparison picks a fixed text, and every other case shows the
// system's message.
TEST(CopyAskRows, ConflictsReadAsTheComparisonSaysAndProposeADecision) {
  struct Case {
    int error, compare;
    bool folder;
    std::string information, proposed;
  };
  const Case cases[] = {
      {qplat::kErrFileExists, kCompareOlder, false, kTextTargetNewer, "Ignore"},
      {qplat::kErrFileExists, kCompareSame, false, kTextTargetSame, "Overwrite"},
      {qplat::kErrFileExists, kCompareNewer, false, kTextTargetOlder, "Overwrite"},
      {qplat::kErrFileExists, kCompareSizeDiffers, false, "the system's text", "Overwrite"},
      {kErrFolderExists, 0, true, "the system's text", "Updates"},
      {qplat::kErrDiskFull, 0, false, "the system's text", "Retry"},
  };
  for (const Case& c : cases) {
    CFileInfo item;
    item.m_Path = "/src/x";
    item.m_SecondPath = "/dst/x";
    if (c.folder) item.m_Attributes = qplat::kAttrDirectory;
    SCopyResult r;
    r.m_Item = &item;
    r.m_Error = c.error;
    r.m_Compare = c.compare;
    r.m_Kind = kKindToComputer;
    r.m_Message = "the system's text";
    const SCopyAskRow row = CCopyAskRows::MakeRow(r);
    EXPECT_EQ(row.m_Information, c.information) << c.error << " " << c.compare;
    EXPECT_EQ(row.m_State, c.proposed) << c.error << " " << c.compare;
    // The process column names the target path, with a trailing slash for a folder.
    EXPECT_EQ(row.m_Process, std::string("Copy to PC /dst/x") + (c.folder ? "/" : ""));
  }
}

TEST(CopyAskRows, SidesTellSizeAndTimeOfBoth) {
  qtest::TempDir dir;
  CFileInfo item;
  item.m_Path = dir.Write("a", "12345");
  item.m_SecondPath = dir.Write("b", "123");
  const qplat::FileTime t = qplat::FileTimeFromUnix(1700000000, 123456700);
  qplat::SetFileTimes(item.m_Path, t, t);
  SCopyResult r;
  r.m_Item = &item;
  const std::string text = CCopyAskRows::SidesText(r);
  EXPECT_EQ(text.rfind("source: 5 bytes, ", 0), 0u) << text;
  // The 123456700 ns fraction shows as seven digits, .1234567, one per 100 ns tick.
  EXPECT_NE(text.find(".1234567; target: 3 bytes, "), std::string::npos) << text;
  item.m_SecondPath = dir / "missing";
  // A target path that does not exist reads as missing instead of a size and time.
  EXPECT_NE(CCopyAskRows::SidesText(r).find("target: missing"), std::string::npos);
}
