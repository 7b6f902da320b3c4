#pragma once
// The view of a transfer with nobody to ask (the command line, tests): every failure is left as
// it is ("Ignore") once the worker waits for decisions, so nothing is ever replaced.
#include <functional>
#include <mutex>
#include <vector>

#include "copyengine/CThread.h"
#include "copyengine/ICopySink.h"

namespace qtransfer {

class CLeaveFailures : public ICopySink {
 public:
  // The worker waiting for the decisions (it may change between transfers).
  std::function<CThread*()> worker;
  // Hears each failure as it comes (on the worker's thread).
  std::function<void(const SCopyResult& failed)> onFailed;

  void OnResult(SCopyResult* r) override;
  void OnItemStatus(int, CFileInfo*) override {}
  void OnThreadStatus(int, int) override {}
  void OnWaiting(int) override;

 private:
  std::mutex m_Lock;
  std::vector<SCopyResult*> m_Failed;
};

}  // namespace qtransfer
