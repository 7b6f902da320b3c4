#pragma once
// History of the paths that changed while the program ran, counted per path, kept in
// "hisrec.sur" in the data folder.
#include <cstdint>
#include <map>
#include <string>

#include "document/CHDocBHis.h"
#include "document/SVisit.h"

class CHistoryRecords {
 public:
  // Loads the history file of the given folder (nothing is read when it is empty).
  explicit CHistoryRecords(const std::string& dataFolder = std::string());
  // Writes the history back when it changed.
  ~CHistoryRecords();
  CHistoryRecords(const CHistoryRecords&) = delete;
  CHistoryRecords& operator=(const CHistoryRecords&) = delete;

  // Sets the file from a folder and loads it.
  void Open(const std::string& dataFolder);

  void RecordVisit(const std::string& path, int event);
  // A shortcut's target (a ".lnk" file or a symbolic link), else the path itself.
  std::string LinkTarget(const std::string& path);

  const CHDocBHis::ByPath& ByPath() const { return m_ByPath; }
  // Walk from the newest end for the most recent paths: it->second->first is the path.
  const CHDocBHis::ByTime& ByTime() const { return m_ByTime; }
  CHDocBHis& File() { return m_File; }

 private:
  CHDocBHis::ByPath m_ByPath;
  CHDocBHis::ByTime m_ByTime;
  std::string m_LinkBuffer;
  CHDocBHis m_File;
  std::string m_LastPath;
  int m_LastEvent = 0;
};
