/*
 * Implements the shared variable table. Every public method except NameAllowed locks m_Lock, so
 * callers on different threads see one table. A lookup finds the slot code by name, then ValueOf
 * decodes it into the numbers or strings array. Set reuses a slot when the kind is unchanged and
 * otherwise appends a fresh element, leaving the old one abandoned. CompactIfSparse then rebuilds
 * both arrays once abandoned elements dominate.
 */
#include "document/CVariables.h"

#include <algorithm>

namespace {
// Compaction starts only past this many elements, so small tables never pay for it.
constexpr std::size_t kCompactFloor = 1024;
}  // namespace

bool CVariables::NameAllowed(std::string_view name) { return name.find_first_of("/*?#") == std::string_view::npos; }

CVariables::SValue CVariables::ValueOf(std::uint32_t code) const {
  SValue v;
  int kind = int(code >> kKindShift);
  std::size_t index = code & kIndexMask;
  // An unknown kind or an index past its array yields the default kNull value. Example: code
  // 0x40000005 is kind 2, a string, at index 5.
  if (kind == kNumber && index < m_Numbers.size()) {
    v.kind = kNumber;
    v.number = m_Numbers[index];
  } else if (kind == kString && index < m_Strings.size()) {
    v.kind = kString;
    v.text = m_Strings[index];
  }
  return v;
}

CVariables::SValue CVariables::Get(std::string_view name) const {
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  if (it == m_Names.end()) return {};
  return ValueOf(it->second);
}

int CVariables::KindOf(std::string_view name) const {
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  // The kind comes straight from the code's top bits, and neither array is read.
  return it == m_Names.end() ? kNull : int(it->second >> kKindShift);
}

std::size_t CVariables::TextLength(std::string_view name) const {
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  if (it == m_Names.end() || int(it->second >> kKindShift) != kString) return 0;
  return m_Strings[it->second & kIndexMask].size();
}

bool CVariables::Set(std::string_view name, int kind, std::int32_t number, std::string_view text) {
  // The name is checked before locking, and a refused name leaves the table as it was.
  if (!NameAllowed(name)) return false;
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  // Any kind other than number or string removes the name and reports success, even when the name
  // was absent. The element it used stays in its array until compaction.
  if (kind != kNumber && kind != kString) {
    if (it != m_Names.end()) m_Names.erase(it);
    return true;
  }
  // With the same kind the value is overwritten in place, so the code and index stay valid.
  if (it != m_Names.end() && int(it->second >> kKindShift) == kind) {
    std::size_t index = it->second & kIndexMask;
    if (kind == kNumber) m_Numbers[index] = number;
    else m_Strings[index].assign(text);
    return true;
  }
  // For a new name or a changed kind an element is appended, and the element a changed variable
  // used is abandoned.
  std::uint32_t code;
  if (kind == kNumber) {
    code = Code(kNumber, m_Numbers.size());
    m_Numbers.push_back(number);
  } else {
    code = Code(kString, m_Strings.size());
    m_Strings.emplace_back(text);
  }
  if (it != m_Names.end()) it->second = code;
  else m_Names.emplace(std::string(name), code);
  // This runs while m_Lock is held, which CompactIfSparse relies on because it takes no lock
  // itself.
  CompactIfSparse();
  return true;
}

bool CVariables::AddToNumber(std::string_view name, std::int32_t amount) {
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  if (it == m_Names.end() || int(it->second >> kKindShift) != kNumber) return false;
  std::int32_t& number = m_Numbers[it->second & kIndexMask];
  // The sum is done in unsigned arithmetic so it wraps instead of overflowing: 2147483647 plus 1
  // gives -2147483648.
  number = std::int32_t(std::uint32_t(number) + std::uint32_t(amount));
  return true;
}

CVariables::EAppend CVariables::AppendString(std::string_view name, std::string_view suffix, std::size_t maxLength) {
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  if (it == m_Names.end() || int(it->second >> kKindShift) != kString) return kNoString;
  std::string& text = m_Strings[it->second & kIndexMask];
  // The would-be length is checked before appending, so a refused append leaves the text
  // untouched.
  if (text.size() + suffix.size() > maxLength) return kTooLong;
  text.append(suffix);
  return kAppended;
}

void CVariables::CompactIfSparse() {
  std::size_t total = m_Numbers.size() + m_Strings.size();
  // The 29-bit index must never wrap, and abandoned slots must not pile up.
  if (total < kCompactFloor || total < 2 * m_Names.size() + kCompactFloor) return;
  std::vector<std::int32_t> numbers;
  std::vector<std::string> strings;
  // Each map value is rewritten in place through the reference, packing live elements at fresh
  // indices in the map's iteration order. Strings are moved rather than copied.
  for (auto& [name, code] : m_Names) {
    int kind = int(code >> kKindShift);
    std::size_t index = code & kIndexMask;
    if (kind == kNumber) {
      code = Code(kNumber, numbers.size());
      numbers.push_back(m_Numbers[index]);
    } else {
      code = Code(kString, strings.size());
      strings.push_back(std::move(m_Strings[index]));
    }
  }
  // Swapping in the packed arrays drops every abandoned element.
  m_Numbers.swap(numbers);
  m_Strings.swap(strings);
}

std::vector<std::pair<std::string, CVariables::SValue>> CVariables::All() const {
  std::lock_guard lock(m_Lock);
  std::vector<std::pair<std::string, SValue>> out;
  out.reserve(m_Names.size());
  for (const auto& [name, code] : m_Names) out.emplace_back(name, ValueOf(code));
  // The map is unordered, so sorting here gives the byte-wise name order that All promises.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::size_t CVariables::Count() const {
  std::lock_guard lock(m_Lock);
  return m_Names.size();
}

void CVariables::Clear() {
  std::lock_guard lock(m_Lock);
  // All three containers are emptied together, because the codes in m_Names index the two arrays.
  m_Names.clear();
  m_Numbers.clear();
  m_Strings.clear();
}

std::size_t CVariables::NumberSlots() const {
  std::lock_guard lock(m_Lock);
  return m_Numbers.size();
}

std::size_t CVariables::StringSlots() const {
  std::lock_guard lock(m_Lock);
  return m_Strings.size();
}
