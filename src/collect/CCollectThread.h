#pragma once
// The collect worker: one background thread per collect run. A full run collects every
// source of the document's source list and then the special items; a one-group run
// collects the source of one group again.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collect/CEvent.h"
#include "collect/ICollectSink.h"

class CKORDEXDoc;
class CFilterLinks;
class CFilterFiles;
class ICollectNotices;

class CCollectThread {
 public:
  explicit CCollectThread(CKORDEXDoc* doc, ICollectSink* status = CollectStatusSink());
  ~CCollectThread();  // asks the thread to stop and waits for it
  CCollectThread(const CCollectThread&) = delete;
  CCollectThread& operator=(const CCollectThread&) = delete;

  // Stores the group to collect (-1: all sources) in the worker and the document and
  // registers the worker as the running one (after waiting once for another to go).
  void SetCollectIndex(int groupIndex);
  // Starts the thread, which runs Run once and ends. False when it cannot be made.
  bool CreateThread();
  // Waits for the thread to end.
  void Join();
  bool Finished() const { return m_Finished.load(); }

  int Run();
  int CollectSource(int kind);

  // Where a built-in source is read on this platform (the lists that are there, the main
  // one always first); empty for kinds without a place.
  static std::vector<std::string> SourcePaths(int kind);

  CEvent& StopEvent() { return m_Stop; }
  int GroupIndex() const { return m_GroupIndex; }

  // Signalled by every worker when it ends (auto reset).
  static CEvent& CollectFinished();

  // Starts a run for a group (-1: full run). The worker belongs to the engine and is
  // freed after it has ended; null when no thread could be made.
  static CCollectThread* StartCollect(CKORDEXDoc* doc, int groupIndex);
  // Asks the running worker to stop and waits up to a second for it to end.
  // `settle` adds a short pause for the worker to finish (not wanted when a view is
  // being replaced).
  static void StopCollect(CKORDEXDoc* doc, bool settle = true);
  // Waits for and frees the workers StartCollect made that have ended (all of them
  // with `all`, waiting for those still running).
  static void ReleaseFinished(bool all = false);

 private:
  void ThreadMain();
  void Ended();
  void Status(const std::string& text);
  int CollectSpecialItem(int itemIndex, bool notify);

  CKORDEXDoc* m_Doc = nullptr;
  ICollectSink* m_StatusSink = nullptr;
  ICollectNotices* m_Panel = nullptr;
  CEvent m_Stop{true};
  int m_GroupIndex = -1;
  std::unique_ptr<CFilterLinks> m_Links;
  std::unique_ptr<CFilterFiles> m_Files;
  std::thread m_Thread;
  std::atomic<bool> m_Finished{false};
};
