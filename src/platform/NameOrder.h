#pragma once
// The order in which people expect names: by the user's locale (letters before their
// accented forms, case not counting first), and runs of digits by their value, so that
// "file2" comes before "file10".
#include <memory>
#include <string>
#include <string_view>

namespace qplat {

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

 private:
  struct SImpl;
  std::unique_ptr<SImpl> m_Impl;
};

}  // namespace qplat
