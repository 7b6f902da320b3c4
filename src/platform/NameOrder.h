#pragma once
// The order in which people expect names: by the user's locale (letters before their
// accented forms, case not counting first), and runs of digits by their value, so that
// "file2" comes before "file10".
#include <memory>
#include <string>
#include <string_view>

namespace qplat {

// A name made ready for many comparisons (a sort): comparing two keys made by one
// CNameOrder gives what comparing their names would, at a fraction of the cost.
class CNameKey {
 public:
  CNameKey() = default;  // no name: before every other key
  int Compare(const CNameKey& other) const;

 private:
  friend class CNameOrder;
  struct SImpl;
  std::shared_ptr<const SImpl> m_Impl;
};

class CNameOrder {
 public:
  // The user's locale; a "C" or POSIX locale, which has no order of its own, orders as English.
  CNameOrder();
  ~CNameOrder();
  CNameOrder(const CNameOrder&) = delete;
  CNameOrder& operator=(const CNameOrder&) = delete;

  // Negative when a goes first. Names that differ only where the order does not look
  // (case, for instance) compare equal.
  int Compare(std::u16string_view a, std::u16string_view b) const;
  int Compare(std::string_view utf8a, std::string_view utf8b) const;
  CNameKey Key(std::string_view utf8) const;

 private:
  struct SImpl;
  std::unique_ptr<SImpl> m_Impl;
};

}  // namespace qplat
