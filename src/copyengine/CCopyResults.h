#pragma once
// The view's lists that a worker appends to: result records and copies of failed
// items. The view owns them; the lock covers the lists, not the records' fields
// (a record is handed over by the report and handed back by the decisions).
#include <memory>
#include <mutex>
#include <vector>

#include "copyengine/SCopyResult.h"
#include "document/CFileInfo.h"

class CCopyResults {
 public:
  // Appends a record, setting its index; returns it.
  SCopyResult* Add(std::unique_ptr<SCopyResult> result) {
    std::lock_guard lock(m_Lock);
    result->m_Index = int(m_Results.size());
    m_Results.push_back(std::move(result));
    return m_Results.back().get();
  }
  CFileInfo* AddFailed(std::unique_ptr<CFileInfo> item) {
    std::lock_guard lock(m_Lock);
    m_Failed.push_back(std::move(item));
    return m_Failed.back().get();
  }
  std::size_t Count() const {
    std::lock_guard lock(m_Lock);
    return m_Results.size();
  }
  SCopyResult* At(std::size_t i) const {
    std::lock_guard lock(m_Lock);
    return i < m_Results.size() ? m_Results[i].get() : nullptr;
  }
  // Frees every record and every failed item; the worker has ended or been detached.
  void Clear() {
    std::lock_guard lock(m_Lock);
    m_Results.clear();
    m_Failed.clear();
  }
  std::size_t FailedCount() const {
    std::lock_guard lock(m_Lock);
    return m_Failed.size();
  }

 private:
  mutable std::mutex m_Lock;
  std::vector<std::unique_ptr<SCopyResult>> m_Results;
  std::vector<std::unique_ptr<CFileInfo>> m_Failed;
};
