#pragma once
// A stand-in for the owner view and panel: records every notification in order and lets
// a test wait until the worker waits for decisions or has ended.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "copyengine/CopyConstants.h"
#include "copyengine/ICopySink.h"
#include "copyengine/SCopyResult.h"
#include "document/CFileInfo.h"

namespace qtest {

class RecordingSink : public ICopySink {
 public:
  void OnResult(SCopyResult* r) override {
    Add("result " + std::to_string(r->m_Index) + " state " + std::to_string(r->m_State), r);
  }
  void OnItemStatus(int code, CFileInfo* item) override {
    char buf[32];
    std::snprintf(buf, sizeof buf, "item %#x ", unsigned(code));
    Add(buf + (item ? item->m_Path : std::string()));
  }
  void OnThreadStatus(int code, int kind) override {
    Add("status " + std::to_string(code) + " kind " + std::to_string(kind));
    std::lock_guard lock(m_Lock);
    if (code == qcopy::kStatusThreadExit) m_Exited = true;
    if (code == qcopy::kStatusJobFinished) m_Finished = true;
    m_Cv.notify_all();
  }
  void OnCopyProgress(std::uint64_t bytes) override {
    std::lock_guard lock(m_Lock);
    m_Progress.push_back(bytes);
    if (m_OnProgress) m_OnProgress(bytes);
  }
  void OnFileSize(std::uint64_t size) override { Add("size " + std::to_string(size)); }
  void OnWaiting(int) override {
    std::lock_guard lock(m_Lock);
    m_Waiting = true;
    m_Cv.notify_all();
  }

  // Waits until the worker waits for decisions or its thread has ended; true when waiting.
  bool WaitIdle(int seconds = 30) {
    std::unique_lock lock(m_Lock);
    m_Cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Waiting || m_Exited; });
    bool waiting = m_Waiting && !m_Exited;
    m_Waiting = false;
    return waiting;
  }
  bool Exited() {
    std::lock_guard lock(m_Lock);
    return m_Exited;
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(m_Lock);
    return m_Events;
  }
  // Records reported with state 6, in order (each record once).
  std::vector<SCopyResult*> Failed() {
    std::lock_guard lock(m_Lock);
    std::vector<SCopyResult*> out;
    for (auto* r : m_Results)
      if (r->m_State == qcopy::kStateFailed && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    return out;
  }
  std::vector<std::uint64_t> Progress() {
    std::lock_guard lock(m_Lock);
    return m_Progress;
  }
  std::function<void(std::uint64_t)> m_OnProgress;

 private:
  void Add(std::string e, SCopyResult* r = nullptr) {
    std::lock_guard lock(m_Lock);
    m_Events.push_back(std::move(e));
    if (r) m_Results.push_back(r);
  }
  std::mutex m_Lock;
  std::condition_variable m_Cv;
  std::vector<std::string> m_Events;
  std::vector<SCopyResult*> m_Results;
  std::vector<std::uint64_t> m_Progress;
  bool m_Waiting = false, m_Exited = false, m_Finished = false;
};

}  // namespace qtest
