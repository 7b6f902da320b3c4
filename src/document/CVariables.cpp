#include "document/CVariables.h"

namespace {
// Compaction starts only past this many elements, so small tables never pay for it.
constexpr std::size_t kCompactFloor = 1024;
}  // namespace

bool CVariables::NameAllowed(std::string_view name) { return name.find_first_of("/*?#") == std::string_view::npos; }

CVariables::SValue CVariables::ValueOf(std::uint32_t code) const {
  SValue v;
  int kind = int(code >> kKindShift);
  std::size_t index = code & kIndexMask;
  if (kind == kNumber && index < m_Numbers.size()) {
    v.kind = kNumber;
    v.number = m_Numbers[index];
  } else if (kind == kString && index < m_Strings.size()) {
    v.kind = kString;
    v.text = m_Strings[index];
  }
  return v;
}

CVariables::SValue CVariables::Get(const std::string& name) const {
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  if (it == m_Names.end()) return {};
  return ValueOf(it->second);
}

int CVariables::KindOf(const std::string& name) const {
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  return it == m_Names.end() ? kNull : int(it->second >> kKindShift);
}

std::size_t CVariables::TextLength(const std::string& name) const {
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  if (it == m_Names.end() || int(it->second >> kKindShift) != kString) return 0;
  return m_Strings[it->second & kIndexMask].size();
}

bool CVariables::Set(const std::string& name, int kind, std::int32_t number, const std::string& text) {
  if (!NameAllowed(name)) return false;
  std::lock_guard lock(m_Lock);
  if (kind != kNumber && kind != kString) {
    m_Names.erase(name);
    return true;
  }
  auto it = m_Names.find(name);
  if (it != m_Names.end() && int(it->second >> kKindShift) == kind) {
    std::size_t index = it->second & kIndexMask;
    if (kind == kNumber) m_Numbers[index] = number;
    else m_Strings[index] = text;
    return true;
  }
  std::uint32_t code;
  if (kind == kNumber) {
    code = Code(kNumber, m_Numbers.size());
    m_Numbers.push_back(number);
  } else {
    code = Code(kString, m_Strings.size());
    m_Strings.push_back(text);
  }
  if (it != m_Names.end()) it->second = code;
  else m_Names.emplace(name, code);
  CompactIfSparse();
  return true;
}

bool CVariables::AppendString(const std::string& name, std::string_view suffix) {
  std::lock_guard lock(m_Lock);
  auto it = m_Names.find(name);
  if (it == m_Names.end() || int(it->second >> kKindShift) != kString) return false;
  m_Strings[it->second & kIndexMask].append(suffix);
  return true;
}

void CVariables::CompactIfSparse() {
  std::size_t total = m_Numbers.size() + m_Strings.size();
  // The 29-bit index must never wrap, and abandoned slots must not pile up.
  if (total < kCompactFloor || total < 2 * m_Names.size() + kCompactFloor) return;
  std::vector<std::int32_t> numbers;
  std::vector<std::string> strings;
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
  m_Numbers.swap(numbers);
  m_Strings.swap(strings);
}

std::vector<std::pair<std::string, CVariables::SValue>> CVariables::All() const {
  std::lock_guard lock(m_Lock);
  std::vector<std::pair<std::string, SValue>> out;
  out.reserve(m_Names.size());
  for (const auto& [name, code] : m_Names) out.emplace_back(name, ValueOf(code));
  return out;
}

std::size_t CVariables::Count() const {
  std::lock_guard lock(m_Lock);
  return m_Names.size();
}

void CVariables::Clear() {
  std::lock_guard lock(m_Lock);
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
