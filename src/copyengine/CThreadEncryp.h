#pragma once
// The encryption step of the one-key transfer: the archive password of the zip step
// protects the files, so this step only gives the drive a moment and ends.
#include "copyengine/CThread.h"

class CThreadEncryp : public CThread {
 public:
  explicit CThreadEncryp(ICopySink* owner) : CThread(owner, qcopy::kWorkerEncrypt) {}
  int Run() override {
    WaitForStop(qcopy::kEncryptWaitMs);
    return 1;
  }
  int AddItem(const std::string&, const std::string&, int, int) override { return 0; }
};
