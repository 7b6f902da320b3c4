#pragma once
// Sorting the rows of a file list by one column: as numbers, text, dates or decimals,
// with folders before files whatever the direction and ".." at the top. Texts sort the way
// people read them (the user's locale, "file2" before "file10").
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/NameOrder.h"

namespace panes {

// What a row contributes to a sort: its text in the sort column and whether it is a
// file (its "Size" text is not empty). The key is read from the text once.
struct SSortRecord {
  std::string text;
  bool file = false;
  std::int64_t number = 0;  // kinds 1 and 3
  double decimal = 0;       // kind 4
  bool valid = false;       // kind 3: the text read as a date
  qplat::CNameKey key;      // kind 2: the text made ready for the name order
};

class CCJSortClass {
 public:
  // column: index into the list's columns (sort kind from its table); kind given directly
  // with the second constructor.
  CCJSortClass(int column, bool ascending);
  static CCJSortClass WithKind(int kind, bool ascending);

  int Kind() const { return m_Kind; }
  SSortRecord MakeRecord(const std::string& text, bool file) const;
  // A record for a number or time the caller already has (a size in bytes, a file time):
  // nothing is read back from a text written for the eye, whatever its locale.
  SSortRecord MakeValueRecord(std::int64_t value, bool file) const;
  // Negative when a goes before b.
  int Compare(const SSortRecord& a, const SSortRecord& b) const;
  // Stable sort of row indexes by their records.
  void Sort(std::vector<int>& order, const std::vector<SSortRecord>& records) const;

  // The readers behind the kinds, exposed for their tests.
  static std::int64_t ReadNumber(const std::string& text);
  // "MM/DD/YYYY hh:mm" (the list's own format) or "YYYY-MM-DD[ hh:mm]"; false when unreadable.
  static bool ReadDate(const std::string& text, std::int64_t& minutes);
  // Case folded, then byte by byte: a total order, which breaks the name order's ties.
  static int CompareText(const std::string& a, const std::string& b);

 private:
  CCJSortClass() = default;
  int CompareNames(const SSortRecord& a, const SSortRecord& b) const;

  int m_Kind = 2;
  bool m_Ascending = true;
  std::shared_ptr<const qplat::CNameOrder> m_Order;  // kind 2
};

}  // namespace panes
