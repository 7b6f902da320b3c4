#pragma once
// Sorting the rows of a file list by one column: as numbers, text, dates or decimals,
// with folders before files whatever the direction and ".." at the top.
#include <cstdint>
#include <string>
#include <vector>

namespace panes {

// What a row contributes to a sort: its text in the sort column and whether it is a
// file (its "Size" text is not empty). The key is read from the text once.
struct SSortRecord {
  std::string text;
  bool file = false;
  std::int64_t number = 0;   // kinds 1 and 3
  double decimal = 0;        // kind 4
  bool valid = false;        // kind 3: the text read as a date
};

class CCJSortClass {
 public:
  // column: index into the list's columns (sort kind from its table); kind given directly
  // with the second constructor.
  CCJSortClass(int column, bool ascending);
  static CCJSortClass WithKind(int kind, bool ascending);

  int Kind() const { return m_Kind; }
  SSortRecord MakeRecord(const std::string& text, bool file) const;
  // Negative when a goes before b.
  int Compare(const SSortRecord& a, const SSortRecord& b) const;
  // Stable sort of row indexes by their records.
  void Sort(std::vector<int>& order, const std::vector<SSortRecord>& records) const;

  // The readers behind the kinds, exposed for their tests.
  static std::int64_t ReadNumber(const std::string& text);
  // "MM/DD/YYYY hh:mm" (the list's own format) or "YYYY-MM-DD[ hh:mm]"; false when unreadable.
  static bool ReadDate(const std::string& text, std::int64_t& minutes);
  static int CompareText(const std::string& a, const std::string& b);

 private:
  CCJSortClass() = default;
  int m_Kind = 2;
  bool m_Ascending = true;
};

}  // namespace panes
