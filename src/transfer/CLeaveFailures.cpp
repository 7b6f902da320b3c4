/*
 * Gathers failed results under a lock as the worker reports them. When the worker waits, marks
 * each gathered result Ignore and posts that many decisions to the current worker.
 */
#include "transfer/CLeaveFailures.h"

#include "copyengine/CopyConstants.h"
#include "copyengine/SCopyResult.h"

namespace qtransfer {

void CLeaveFailures::OnResult(SCopyResult* r) {
  if (r->m_State != qcopy::kStateFailed) return;
  if (onFailed) onFailed(*r);
  std::lock_guard lock(m_Lock);
  m_Failed.push_back(r);
}

void CLeaveFailures::OnWaiting(int) {
  std::vector<SCopyResult*> failed;
  {
    std::lock_guard lock(m_Lock);
    failed.swap(m_Failed);
  }
  for (SCopyResult* r : failed) r->m_State = qcopy::kDecIgnore;
  if (CThread* w = worker ? worker() : nullptr) w->PostDecisions(int(failed.size()));
}

}  // namespace qtransfer
