#pragma once
// Back/forward history of one pane: entries oldest first, each a folder path that may
// carry names of items in it (the last one is the item to show when going there).
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "document/DocConstants.h"
#include "document/IFileListRows.h"
#include "platform/PathStyle.h"

class CPathHistory {
 public:
  using Entry = std::vector<std::string>;

  explicit CPathHistory(qplat::PathStyle style = qplat::PathStyle::Native()) : m_Style(style) {}

  // Adds a folder at the newest end; 1 when an entry was added, else 0.
  int Push(const std::string& path);
  // Moves by steps (-1 back, +1 forward, 0 current) and builds the path; none when out of range.
  std::optional<std::string> Go(int steps, bool fromNewest = false);
  // +1 forward; anything else back.
  bool CanGo(int direction) const;
  // The first string of the entry `steps` back (older) from the current one, without moving.
  std::optional<std::string> PathAt(int steps) const;
  // Replaces the current entry's item names with the list's selected names (focused last).
  int TakeSelection(const IFileListRows& list);
  void Clear() { m_Entries.clear(); }

  bool IsLive() const { return m_Position == qdoc::kHistoryLive; }
  int Position() const { return m_Position; }
  void SetPosition(int position) { m_Position = position; }
  int Limit() const { return m_Limit; }
  const std::deque<Entry>& Entries() const { return m_Entries; }
  std::deque<Entry>& Entries() { return m_Entries; }
  // The path the last Go built.
  const std::string& Result() const { return m_Result; }

 private:
  int CurrentIndex() const;  // index into m_Entries of the current entry, -1 when none

  std::string m_Result;
  std::deque<Entry> m_Entries;
  int m_Position = 0;
  int m_Limit = qdoc::kHistoryLimit;
  qplat::PathStyle m_Style;
};
