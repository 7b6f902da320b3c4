/*
 * Turns each row's sort-column text into a record once, read according to the sort kind: a number,
 * a name key, a date as minutes, or a decimal. A stable sort then orders the row indexes by those
 * records. Compare puts ".." first in the text kind and folders before files before it compares
 * values; the direction applies only to the value comparison.
 */
#include "panes/CCJSortClass.h"

#include <algorithm>
#include <cstdlib>

#include "panes/PaneConstants.h"

namespace panes {

CCJSortClass::CCJSortClass(int column, bool ascending) : m_Ascending(ascending) {
  // Columns out of range fall back to the text kind; a name order is built only for that kind.
  m_Kind = (column >= 0 && column < kColumnCount) ? kColumnSortKinds[column] : kSortText;
  if (m_Kind == kSortText) m_Order = std::make_shared<const qplat::CNameOrder>();
}

CCJSortClass CCJSortClass::WithKind(int kind, bool ascending) {
  CCJSortClass s;
  s.m_Kind = kind;
  s.m_Ascending = ascending;
  if (kind == kSortText) s.m_Order = std::make_shared<const qplat::CNameOrder>();
  return s;
}

// Commas, blanks, 'K' and 'B' are dropped, so "1,234 KB" reads as 1234; text with no leading
// digits gives 0.
std::int64_t CCJSortClass::ReadNumber(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ' && c != 'K' && c != 'B') digits += c;
  return std::strtoll(digits.c_str(), nullptr, 10);
}

namespace {
// Reads at most maxDigits digits, advancing i past them; false when no digit was read.
bool ReadInt(const std::string& s, std::size_t& i, int maxDigits, int& out) {
  int n = 0, v = 0;
  while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    ++i;
    ++n;
  }
  out = v;
  return n > 0;
}
bool Expect(const std::string& s, std::size_t& i, char c) {
  if (i < s.size() && s[i] == c) {
    ++i;
    return true;
  }
  return false;
}
// Counts days from 1970-01-01 on a year that starts in March. Tracing (1970,1,1): y=1969, era=4,
// yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 gives 0.
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097LL + static_cast<int>(doe) - 719468;
}
}  // namespace

// The slash form is read as month/day/year and the dash form as year-month-day. A time after one
// blank is optional, and the whole text must be used. Day 1 at 00:01 gives (1*24+0)*60+1 = 1441
// minutes.
bool CCJSortClass::ReadDate(const std::string& text, std::int64_t& minutes) {
  std::size_t i = 0;
  int a = 0, b = 0, c = 0, hh = 0, mm = 0;
  int year, month, day;
  if (!ReadInt(text, i, 4, a)) return false;
  if (Expect(text, i, '/')) {
    if (!ReadInt(text, i, 2, b) || !Expect(text, i, '/') || !ReadInt(text, i, 4, c)) return false;
    month = a, day = b, year = c;
  } else if (Expect(text, i, '-')) {
    if (!ReadInt(text, i, 2, b) || !Expect(text, i, '-') || !ReadInt(text, i, 2, c)) return false;
    year = a, month = b, day = c;
  } else {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (Expect(text, i, ' ')) {
    if (!ReadInt(text, i, 2, hh) || !Expect(text, i, ':') || !ReadInt(text, i, 2, mm)) return false;
    if (hh > 23 || mm > 59) return false;
  }
  if (i != text.size()) return false;
  minutes = (DaysFromCivil(year, month, day) * 24 + hh) * 60 + mm;
  return true;
}

int CCJSortClass::CompareText(const std::string& a, const std::string& b) {
  // Case is folded first so "apple" and "Banana" sort as a reader expects; the bytes
  // break ties so the order is total.
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  // Texts that match when folded are ordered by length, then by their bytes: "ABC" comes before
  // "abc" because 'A' is below 'a'.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

SSortRecord CCJSortClass::MakeRecord(const std::string& text, bool file) const {
  SSortRecord r;
  r.text = text;
  r.file = file;
  switch (m_Kind) {
    case kSortNumber: r.number = ReadNumber(text); break;
    case kSortDate: r.valid = ReadDate(text, r.number); break;
    case kSortDecimal: r.decimal = std::strtod(text.c_str(), nullptr); break;
    case kSortText:
      if (m_Order) r.key = m_Order->Key(text);
      break;
    default: break;
  }
  return r;
}

// Number and decimal are both filled and valid is set, so the record compares under the number,
// date and decimal kinds alike; its text stays empty.
SSortRecord CCJSortClass::MakeValueRecord(std::int64_t value, bool file) const {
  SSortRecord r;
  r.file = file;
  r.number = value;
  r.decimal = static_cast<double>(value);
  r.valid = true;
  return r;
}

int CCJSortClass::CompareNames(const SSortRecord& a, const SSortRecord& b) const {
  // The name key decides first, and CompareText breaks its ties.
  const int r = a.key.Compare(b.key);
  return r != 0 ? r : CompareText(a.text, b.text);
}

int CCJSortClass::Compare(const SSortRecord& a, const SSortRecord& b) const {
  // ".." stays on top and folders stay before files, whatever the direction.
  if (m_Kind == kSortText) {
    bool ua = a.text == "..", ub = b.text == "..";
    if (ua != ub) return ua ? -1 : 1;
  }
  // This returns before the direction is applied, so folders lead in both directions.
  if (a.file != b.file) return a.file ? 1 : -1;
  int r = 0;
  switch (m_Kind) {
    case kSortNumber: r = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0); break;
    case kSortText: r = CompareNames(a, b); break;
    case kSortDate:
      // If either date is unreadable, the pair compares equal, so the stable sort keeps their
      // incoming order.
      if (a.valid && b.valid) r = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
      break;
    case kSortDecimal: r = a.decimal < b.decimal ? -1 : (a.decimal > b.decimal ? 1 : 0); break;
    default: break;
  }
  return m_Ascending ? r : -r;
}

void CCJSortClass::Sort(std::vector<int>& order, const std::vector<SSortRecord>& records) const {
  // Stable, so rows that compare equal keep the order they came in.
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return Compare(records[static_cast<std::size_t>(x)], records[static_cast<std::size_t>(y)]) < 0;
  });
}

}  // namespace panes
