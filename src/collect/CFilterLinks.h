#pragma once
// Collects the targets of shortcuts: a folder of shortcut files (".lnk" files as they
// come from other computers, symbolic links), or a list file that stands for such a
// folder (the recently-used list, the office suite's recent list, bookmarks).
#include "collect/CFilter.h"
#include "collect/RecentLists.h"

class CFilterLinks : public CFilter {
 public:
  int Run() override;

 private:
  int RunFolder();
  int RunList();
  // Tests one shortcut's target and keeps it when it passes.
  void Examine(const std::string& target, const std::string& linkPath, qplat::FileTime ownTime);
};
