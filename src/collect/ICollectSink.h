#pragma once
// Where the collect engine and its filters show their progress: the main window's
// status bar. The window implements it by handing the text to its event loop; a text
// may come many times a second, so the window shows only the latest.
#include <string>

class ICollectSink {
 public:
  virtual ~ICollectSink() = default;
  virtual void ShowStatus(const std::string& text) = 0;
};

// The sink new collect workers use (the main window sets it once); none by default.
void SetCollectStatusSink(ICollectSink* sink);
ICollectSink* CollectStatusSink();
