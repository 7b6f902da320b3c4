// Back/forward history of a pane.
#include <gtest/gtest.h>

#include "document/CPathHistory.h"

namespace {

// A fake pane for TakeSelection. Each IFileListRows query reads one field of one Row in the
// vector, so r must lie in [0, RowCount()). Rows can be edited between calls to change what the
// history sees.
struct Rows : IFileListRows {
  struct Row {
    std::string name;
    bool selected, focused;
  };
  std::vector<Row> rows;
  int RowCount() const override { return static_cast<int>(rows.size()); }
  bool IsRowSelected(int r) const override { return rows[r].selected; }
  bool IsRowFocused(int r) const override { return rows[r].focused; }
  std::string RowName(int r) const override { return rows[r].name; }
};

}  // namespace

// Pushing an empty path returns 0 and records nothing, and each new folder returns 1. The 65th
// push drops the oldest entry, leaving /p1 to /p64. Going back from live skips the newest entry,
// which is the current folder, so it reaches /p63 and then /p62. Pushing /other there drops /p63
// and /p64, keeping 62 entries plus the new one, 63 in all.
TEST(PathHistory, PushKeepsAtMost64AndForgetsEntriesAheadAfterGoingBack) {
  CPathHistory h;
  EXPECT_EQ(h.Push(""), 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(h.Push("/p" + std::to_string(i)), 1);
  EXPECT_EQ(h.Push("/p64"), 1);
  EXPECT_EQ(h.Entries().size(), 64u);
  EXPECT_EQ(h.Entries().front()[0], "/p1");

  EXPECT_EQ(h.Go(-1).value(), "/p63/");
  EXPECT_EQ(h.Go(-1).value(), "/p62/");
  EXPECT_EQ(h.Position(), 2);
  EXPECT_EQ(h.Push("/p62"), 0);  // the current folder again: nothing changes
  EXPECT_EQ(h.Push("/other"), 1);
  EXPECT_TRUE(h.IsLive());
  EXPECT_EQ(h.Entries().size(), 63u);
  EXPECT_EQ(h.Entries().back()[0], "/other");
  EXPECT_EQ(h.Entries()[h.Entries().size() - 2][0], "/p62");
  EXPECT_EQ(h.Push("/other"), 1);  // while live the same folder is added again
}

TEST(PathHistory, GoCanGoAndPathAt) {
  CPathHistory h;
  EXPECT_FALSE(h.Go(0).has_value());
  EXPECT_FALSE(h.CanGo(-1));
  h.Push("/a");
  EXPECT_FALSE(h.Go(-1).has_value());  // one entry, live: none, stays live
  EXPECT_TRUE(h.IsLive());
  EXPECT_TRUE(h.CanGo(-1));  // live counts as able to go back
  h.Push("/b");
  h.Push("/c");
  EXPECT_FALSE(h.CanGo(1));
  EXPECT_EQ(h.PathAt(1).value(), "/b");
  EXPECT_TRUE(h.IsLive());
  // Go results end with a separator, while PathAt gives the bare path counted back from the
  // current entry. So at /a, nothing lies one step back.
  EXPECT_EQ(h.Go(-2).value(), "/a/");
  EXPECT_EQ(h.PathAt(0).value(), "/a");
  EXPECT_FALSE(h.PathAt(1).has_value());
  EXPECT_FALSE(h.CanGo(-1));
  EXPECT_TRUE(h.CanGo(1));
  EXPECT_EQ(h.Go(1).value(), "/b/");
  EXPECT_EQ(h.Go(0, true).value(), "/c/");  // from the newest end
  EXPECT_EQ(h.Position(), 0);
  EXPECT_FALSE(h.CanGo(1));
  EXPECT_FALSE(h.Go(1).has_value());
  EXPECT_EQ(h.Position(), 0);
  h.Clear();
  EXPECT_FALSE(h.Go(0).has_value());
}

TEST(PathHistory, TakeSelectionPutsTheFocusedNameLast) {
  CPathHistory h;
  Rows none;
  none.rows = {{"x", false, true}};
  EXPECT_EQ(h.TakeSelection(none), 0);
  h.Push("/a");
  h.Push("/docs");
  EXPECT_EQ(h.TakeSelection(none), 0);

  Rows list;
  list.rows = {{"one.txt", true, false}, {"..", true, false},        {"focus.txt", true, true},
               {"", true, false},        {"three.txt", true, false}, {"not.txt", false, false}};
  // Only selected rows count, and .. and the empty name are dropped. The focused selected name
  // goes last, after the folder and the other names, and Go(0) joins the folder with that last
  // name.
  EXPECT_EQ(h.TakeSelection(list), 1);
  EXPECT_EQ(h.Entries().back(), (CPathHistory::Entry{"/docs", "one.txt", "three.txt", "focus.txt"}));
  EXPECT_EQ(h.Go(0).value(), "/docs/focus.txt");

  list.rows[2].selected = false;  // focused row not selected: the last selected item wins
  EXPECT_EQ(h.TakeSelection(list), 0);
  EXPECT_EQ(h.Entries().back(), (CPathHistory::Entry{"/docs", "one.txt", "three.txt"}));
  EXPECT_EQ(h.Go(0).value(), "/docs/three.txt");

  Rows dots;
  dots.rows = {{".hidden", true, true}};
  // .hidden leaves no name in the entry, so Go(0) returns only the folder with its separator.
  h.TakeSelection(dots);
  EXPECT_EQ(h.Go(0).value(), "/docs/");
}
