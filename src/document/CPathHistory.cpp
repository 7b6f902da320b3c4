/*
 * Keeps a bounded back/forward list of folders for one pane, each entry a folder path optionally
 * followed by item names. m_Position counts entries back from the newest, where 0 is the newest,
 * or holds kHistoryLive while the pane has not moved through its history. CurrentIndex turns that
 * position into a deque index, and Push, Go, PathAt and TakeSelection all work through it.
 */
#include "document/CPathHistory.h"

int CPathHistory::CurrentIndex() const {
  const int n = static_cast<int>(m_Entries.size());
  if (n == 0) return -1;
  if (IsLive()) return n - 1;
  // Example: with 5 entries, position 2 gives index 2, and position 5 or more gives -1.
  const int index = n - 1 - m_Position;
  return (index >= 0 && index < n) ? index : -1;
}

int CPathHistory::Push(const std::string& path) {
  if (path.empty()) return 0;
  if (!IsLive()) {
    const int cur = CurrentIndex();
    // Coming back to the folder that is already current changes nothing and keeps the position.
    if (cur >= 0 && !m_Entries[cur].empty() && m_Entries[cur][0] == path) return 0;
    // Going somewhere new from inside the history forgets the entries ahead of it.
    if (cur >= 0) m_Entries.erase(m_Entries.begin() + cur + 1, m_Entries.end());
    // The new entry becomes the newest, so the pane is live again.
    m_Position = qdoc::kHistoryLive;
  }
  m_Entries.push_back(Entry{path});
  while (static_cast<int>(m_Entries.size()) > m_Limit) m_Entries.pop_front();
  return 1;
}

std::optional<std::string> CPathHistory::Go(int steps, bool fromNewest) {
  const long long n = static_cast<long long>(m_Entries.size());
  if (n == 0) return std::nullopt;
  // When live or fromNewest, steps count from the newest, so -1 gives target 1, the second newest.
  // Otherwise steps are taken off the position, so +1 moves toward the newest.
  const long long target =
      (IsLive() || fromNewest) ? -static_cast<long long>(steps) : static_cast<long long>(m_Position) - steps;
  if (target < 0 || target >= n) return std::nullopt;
  m_Position = static_cast<int>(target);
  const Entry& e = m_Entries[static_cast<std::size_t>(n - 1 - target)];
  const std::string first = e.empty() ? std::string() : e[0];
  // The last name is the one TakeSelection put last, the focused item. A name starting with '.' is
  // not joined, and the folder alone is returned with a trailing separator.
  if (e.size() > 1 && !e.back().empty() && e.back()[0] != '.') m_Result = qplat::JoinPath(first, e.back(), m_Style);
  else m_Result = first + m_Style.separator;
  return m_Result;
}

bool CPathHistory::CanGo(int direction) const {
  if (m_Entries.empty()) return false;
  if (direction == 1) return !IsLive() && m_Position != 0;
  return IsLive() || m_Position < static_cast<int>(m_Entries.size()) - 1;
}

std::optional<std::string> CPathHistory::PathAt(int steps) const {
  const long long n = static_cast<long long>(m_Entries.size());
  if (n == 0) return std::nullopt;
  // Steps count back (older) from the current entry; 0 is the current one.
  const bool live = IsLive() || m_Position == -1;
  const long long target = (live ? 0LL : static_cast<long long>(m_Position)) + steps;
  if (target < 0 || target >= n) return std::nullopt;
  const Entry& e = m_Entries[static_cast<std::size_t>(n - 1 - target)];
  return e.empty() ? std::string() : e[0];
}

int CPathHistory::TakeSelection(const IFileListRows& list) {
  const int cur = CurrentIndex();
  if (cur < 0) return 0;
  const int rows = list.RowCount();
  bool anySelected = false;
  for (int r = 0; r < rows && !anySelected; ++r) anySelected = list.IsRowSelected(r);
  if (!anySelected) return 0;
  Entry& e = m_Entries[cur];
  // Keeps only the folder string before the names are gathered again.
  if (e.size() > 1) e.resize(1);
  std::string focused;
  bool haveFocused = false;
  for (int r = 0; r < rows; ++r) {
    if (!list.IsRowSelected(r)) continue;
    std::string name = list.RowName(r);
    // Skips empty names and any name starting with '.', which covers "." and "..".
    if (name.empty() || name[0] == '.') continue;
    if (list.IsRowFocused(r)) {
      focused = std::move(name);
      haveFocused = true;
    } else {
      e.push_back(std::move(name));
    }
  }
  // With no focused name among the kept rows, the other names stay on the entry but 0 is returned.
  if (!haveFocused) return 0;
  e.push_back(std::move(focused));
  return 1;
}
