#pragma once
// Collects what a folder tree holds, file by file against the time window, with the
// optional name patterns of a special item. A bookmarks list given instead of a folder
// stands for a folder whose entries are the bookmarked files and folders.
#include "collect/CFilter.h"
#include "platform/FolderHandle.h"

class CFilterFiles : public CFilter {
 public:
  int Run() override;

  // How the lines of a special item judge an entry.
  enum class EPattern { None, Skip, Take };
  static EPattern MatchPatterns(const std::vector<std::string>& lines, const std::string& name, bool isFolder);

 protected:
  // Returns false when the scan is to end (stopped).
  bool Visit(const std::string& full, const qplat::SFileData& e);
  // Per record in use: taken by a pattern line rather than by the time window.
  std::vector<bool> m_ByPattern;

 private:
  // Folders deeper than this below the scan's start are listed whole and entered by their
  // paths, so a deep tree does not hold a descriptor open for every level.
  static constexpr int kMaxOpenFolders = 64;
  // While a folder is entered: the open folder that holds it and its name there.
  const qplat::CFolderHandle* m_Parent = nullptr;
  const std::string* m_EntryName = nullptr;
};

class CFilterSpecial : public CFilterFiles {
 public:
  // Takes the item's lines as patterns and scans the folders its '+' lines name;
  // -1 plus the sum of the scans' results.
  int SetSpecial(const std::vector<std::string>& lines);
  // Hands the records in use to the document under the item's group; the number handed
  // over. A file the sliding window took early, before newer files moved the window
  // past it, is left out.
  int Collect(int itemIndex);

 private:
  std::vector<std::string> m_Lines;
};
