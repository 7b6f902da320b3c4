// The special files dialog's effect on the child-selection list.
#include <gtest/gtest.h>

#include "collect/SpecialFiles.h"
#include "document/CKORDEXDoc.h"
#include "support/TempDir.h"

using namespace qcollect;

TEST(SpecialFiles, RowsAndRewrite) {
  qtest::TempDir tmp;
  std::string dir = tmp.MakeDir("d");
  std::string a = tmp.Write("d/a.txt", "a"), b = tmp.Write("e/b.txt", "b");
  CKORDEXDoc doc{std::string{}};
  EXPECT_TRUE(SpecialFileRows(doc).empty());
  ApplySpecialFileRows(doc, {});
  EXPECT_TRUE(doc.m_Selection.empty());

  EXPECT_EQ(SpecialFileRowFor(0, "/x").m_Constraint, "Ignore");
  EXPECT_EQ(SpecialFileRowFor(1, "/x").m_Constraint, "Specify");
  // A missing path is shown but not kept; overlapping rows merge; any tag but 0 is "Specify".
  ApplySpecialFileRows(doc, {SpecialFileRowFor(1, tmp / "missing"),
                             SpecialFileRowFor(0, a),
                             SpecialFileRowFor(1, dir),
                             SpecialFileRowFor(0, b),
                             {"specify", a}});
  std::vector<SSpecialFileRow> rows = SpecialFileRows(doc);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].m_Path, dir);
  EXPECT_EQ(rows[0].m_Constraint, "Specify");
  EXPECT_EQ(rows[1].m_Path, b);
  EXPECT_EQ(rows[1].m_Constraint, "Ignore");
  EXPECT_EQ(rows[2].m_Path, a);  // "specify" is not the exact word: an Ignore row
  EXPECT_EQ(rows[2].m_Constraint, "Ignore");
  doc.m_Selection[0]->m_Tag = 5;
  EXPECT_EQ(SpecialFileRows(doc)[0].m_Constraint, "Specify");
  ApplySpecialFileRows(doc, SpecialFileRows(doc));
  EXPECT_EQ(doc.m_Selection[0]->m_Tag, 1);
  // "Clean" and OK: empty.
  ApplySpecialFileRows(doc, {});
  EXPECT_TRUE(doc.m_Selection.empty());
}
