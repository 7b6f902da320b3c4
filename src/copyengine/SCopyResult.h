#pragma once
// One failed or decided item travelling between a worker and its view. The worker
// fills it before it is reported and leaves it alone until the decisions come back.
#include <string>

class CFileInfo;

struct SCopyResult {
  CFileInfo* m_Item = nullptr;  // owned by the failed-items list (or the document in drive mode)
  int m_Error = 0;
  int m_State = 0;  // qcopy::kState* or a decision number
  int m_Kind = 0;   // qcopy::kKind* bits
  int m_Index = 0;  // position in the results list
  int m_Row = 0;    // set by the view
  int m_Compare = 0;
  std::string m_Message;
};
