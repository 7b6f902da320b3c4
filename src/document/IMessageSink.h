#pragma once
// Where the document's notices to the collect view's windows go (left bar, result
// list, top bar). A window implements it by handing the call to its event loop.
#include <cstdint>

class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  // Delivered before the call returns (the receiver may read the document meanwhile).
  virtual void SendMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
  // Queued; order is kept.
  virtual void PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
};
