/*
 * Gives the transfer tests a way to put a file or folder into the document's results and to watch
 * a CTransferSequence through its report. AddResult fills a CFileInfo from the path's file data
 * and appends it under the document's lock, keeping m_ResultCount equal to the list size.
 * RecordingReport turns each step, stage and verify failure into a text event under one mutex.
 * OnFinished stores the summary and wakes WaitFinished, so tests wait on it before reading
 * Summary.
 */
#pragma once
// What the transfer tests share: collected results in a document, a report that records the
// sequence's steps, and a view that takes every decision as "Ignore".
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "copyengine/CopyConstants.h"
#include "copyengine/ICopySink.h"
#include "copyengine/SCopyResult.h"
#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "transfer/CLeaveFailures.h"
#include "transfer/CTransferSequence.h"

namespace qtest {

inline void AddResult(CKORDEXDoc& doc, const std::string& path, bool listed = true) {
  auto r = std::make_unique<CFileInfo>();
  qplat::SFileData d;
  qplat::GetFileData(path, d);
  r->SetFindData(d);
  r->m_Path = path;
  r->m_Listed = listed ? 1 : 0;
  std::lock_guard lock(doc.Lock());
  doc.m_Results.push_back(std::move(r));
  doc.m_ResultCount = std::int32_t(doc.m_Results.size());
}

class RecordingReport : public qtransfer::ITransferReport {
 public:
  void OnStep(int step, bool active) override {
    Add("step " + std::to_string(step) + (active ? " active" : " done"));
    // The hook runs after the event is recorded and outside the lock, so it may call Events
    // without deadlocking.
    if (m_OnStep) m_OnStep(step, active);
  }
  void OnStage(const std::string& text) override { Add("stage " + text); }
  void OnVerifyFailed(const std::string& source, const std::string& target, const std::string& why) override {
    Add("verify failed " + target + " <- " + source + ": " + why);
  }
  void OnFinished(const qtransfer::STransferSummary& s) override {
    std::lock_guard lock(m_Lock);
    m_Summary = s;
    m_Done = true;
    m_Events.push_back("finished " + s.text);
    m_Cv.notify_all();
  }
  bool WaitFinished(int seconds = 120) {
    std::unique_lock lock(m_Lock);
    // The predicate also catches a finish that came before the wait began; false means no summary
    // arrived within the given seconds.
    return m_Cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Done; });
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(m_Lock);
    return m_Events;
  }
  qtransfer::STransferSummary Summary() {
    std::lock_guard lock(m_Lock);
    return m_Summary;
  }
  std::function<void(int, bool)> m_OnStep;

 private:
  void Add(std::string e) {
    std::lock_guard lock(m_Lock);
    m_Events.push_back(std::move(e));
  }
  std::mutex m_Lock;
  std::condition_variable m_Cv;
  std::vector<std::string> m_Events;
  qtransfer::STransferSummary m_Summary;
  bool m_Done = false;
};

// A view that answers every failure with "Ignore" once the worker waits.
using IgnoringView = qtransfer::CLeaveFailures;

}  // namespace qtest
