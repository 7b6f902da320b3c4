#pragma once
// Collects the existing files whose full paths the user's settings name. The settings
// are walked as a tree of keys and values (on Linux the configuration folder); each
// special item may bring a pattern (a path prefix or a program) with its own window.
#include <string>
#include <vector>

#include "collect/CFilter.h"
#include "platform/SettingsTree.h"

class CCoRegistry : public CFilter {
 public:
  CCoRegistry();
  // The tree to walk (the user's settings tree by default).
  void SetTree(const qplat::ISettingsTree* tree) { m_Tree = tree; }
  // Windows and patterns from the document's criteria and special items; false when
  // the document holds fewer than the built-in criteria.
  bool Prepare();
  // Walks the tree, then the final pass; the number of files handed to the document.
  int Run() override;
  // Each record is judged by the window that took it.
  int Apply(std::int64_t bound) override;

  int FoundCount() const { return m_Found; }
  const std::vector<std::string>& Patterns() const { return m_PatternList; }
  const std::vector<SCondition>& Windows() const { return m_Windows; }

  // Whether a value's text is a local path worth looking up.
  static bool LooksLikePath(const std::string& text);

 private:
  void Walk();
  void AddFile(const std::string& path, const qplat::SFileData& d);

  int m_Found = 0;
  std::vector<std::string> m_PatternList;
  std::vector<SCondition> m_Windows;  // 0: files no pattern names; k+1: pattern k
  std::string m_KeyPath;
  int m_StopCount = 0;
  const qplat::ISettingsTree* m_Tree = nullptr;
};
