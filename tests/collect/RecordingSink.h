/*
 * Implements every notice of ICollectNotices by appending a short text naming the notice and its
 * numbers, so a test can compare the whole sequence with a Notices vector. Add, Messages and Clear
 * all take the same mutex, so notices may arrive from a collecting thread while the test reads.
 * Messages returns a copy taken under the lock.
 */
#pragma once
// Records the notices told to a collect window, one short text each ("listed 3").
#include <mutex>
#include <string>
#include <vector>

#include "document/ICollectNotices.h"

class RecordingSink : public ICollectNotices {
 public:
  void RunStarted() override { Add("started"); }
  void RunEnded() override { Add("ended"); }
  void SourceYielded(int position) override { Add("source " + std::to_string(position)); }
  void GroupYielded(int group, int folder) override {
    Add("group " + std::to_string(group) + " " + std::to_string(folder));
  }
  void FolderRemoved(int group, int folder) override {
    Add("folder removed " + std::to_string(group) + " " + std::to_string(folder));
  }
  void ResultListed(int index) override { Add("listed " + std::to_string(index)); }
  void ResultUnlisted(int index) override { Add("unlisted " + std::to_string(index)); }
  void ResultsReload() override { Add("reload"); }
  void MarksCleared() override { Add("marks cleared"); }
  void ResultMarked(int index) override { Add("marked " + std::to_string(index)); }

  std::vector<std::string> Messages() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_List;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_List.clear();
  }

 private:
  void Add(std::string m) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_List.push_back(std::move(m));
  }
  // Mutable so that the const Messages can lock it.
  mutable std::mutex m_Mutex;
  std::vector<std::string> m_List;
};

using Notices = std::vector<std::string>;
