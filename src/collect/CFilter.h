#pragma once
// The base of the collect scanners: the records found, the time window, the final pass
// that hands what passes to the document's results.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collect/CEvent.h"
#include "collect/ICollectSink.h"
#include "collect/SCondition.h"
#include "document/CFileInfo.h"
#include "document/SItemState.h"

class CKORDEXDoc;

class CFilter {
 public:
  CFilter();
  virtual ~CFilter();
  CFilter(const CFilter&) = delete;
  CFilter& operator=(const CFilter&) = delete;

  void SetDocument(CKORDEXDoc* doc) { m_Doc = doc; }
  void SetStopEvent(const CEvent* stop) { m_Stop = stop; }
  void SetStatusSink(ICollectSink* sink) { m_Status = sink; }

  // The window from a criterion.
  void SetCondition(const SItemState& criterion);
  // Scans a folder (or a list standing for one); Run's result.
  int SetPath(const std::string& folder);
  // Number of records in use, -1 when the place cannot be listed, 0 when stopped.
  virtual int Run() = 0;
  // The final pass: records later than `bound` (or inside a between window) go to the
  // document's results; returns how many were handed over.
  virtual int Apply(std::int64_t bound);
  void Clear();

  const SCondition& Window() const { return m_Window; }
  SCondition& Window() { return m_Window; }
  std::int64_t Bound() const { return m_Window.m_Bound; }
  int Used() const { return m_Used; }
  const std::vector<std::unique_ptr<CFileInfo>>& Items() const { return m_Items; }
  const std::string& Path() const { return m_Path; }

 protected:
  // The record at position `used` (reused when there is one), counted as used.
  CFileInfo& NextRecord();
  bool StopRequested() const { return m_Stop && m_Stop->IsSet(); }
  void ShowStatus(const std::string& text) const {
    if (m_Status) m_Status->ShowStatus(text);
  }
  // A folder's identity is entered once per scan, so links that lead back into the
  // tree (or around in a loop) are not followed twice.
  bool EnterFolder(std::uint64_t device, std::uint64_t inode);
  // Name of the transfer archive, which is never collected.
  std::string ArchiveName() const;
  // Marks a record listed when its time passes the window (later than `bound`, or between
  // the window's dates) and hands it to the document's results unless it is the archive.
  bool HandOver(CFileInfo& r, const SCondition& w, std::int64_t bound, const std::string& archiveName);
  // True at the outermost SetPath of a scan.
  bool AtTop() const { return m_Depth == 1; }

  std::string m_Path;
  std::vector<std::unique_ptr<CFileInfo>> m_Items;
  SCondition m_Window;
  int m_Used = 0;
  const CEvent* m_Stop = nullptr;
  CKORDEXDoc* m_Doc = nullptr;
  ICollectSink* m_Status = nullptr;
  const std::vector<std::string>* m_Patterns = nullptr;
  int m_Depth = 0;
  std::set<std::pair<std::uint64_t, std::uint64_t>> m_Visited;
};
