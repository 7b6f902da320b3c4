/*
 * Runs collect passes on background threads and keeps the document's note of which worker is
 * running. StartCollect makes a worker, registers it through SetCollectIndex, starts its thread
 * and parks it in a pool. The thread runs Run, which either walks every source kind in the
 * document's kind list and then the special items, or collects the source of one group; Ended then
 * drops the registration and signals the shared finished event. StopCollect sets the registered
 * worker's stop event and waits on that finished event, and ReleaseFinished later frees ended
 * workers, whose destructors join their threads. Every read of the document's lists and view
 * pointers happens under the document's lock.
 */
#include "collect/CCollectThread.h"

#include <chrono>
#include <cstdio>
#include <list>
#include <mutex>

#include "collect/CCoRegistry.h"
#include "collect/CFilterFiles.h"
#include "collect/CFilterLinks.h"
#include "collect/CollectConstants.h"
#include "document/CKORDEXDoc.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/SpecialFolders.h"

namespace {

// Read by CollectStatusSink, which the constructor uses as its default sink; atomic so it can be
// set on one thread while another thread starts a worker.
std::atomic<ICollectSink*> g_StatusSink{nullptr};

// Defined in this order so that at exit the workers still running are awaited while the
// finished event they signal still exists.
CEvent g_CollectFinished(false);

// Workers started by StartCollect, freed once they have ended.
struct SWorkerPool {
  // Guards the list, since StartCollect adds workers and ReleaseFinished removes them, possibly
  // from different threads.
  std::mutex m_Mutex;
  std::list<std::unique_ptr<CCollectThread>> m_Workers;
  // At exit every worker still pooled is asked to stop first; clearing the list then runs each
  // destructor, which joins its thread.
  ~SWorkerPool() {
    for (auto& w : m_Workers) w->StopEvent().Set();
    m_Workers.clear();
  }
} g_Pool;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

void SetCollectStatusSink(ICollectSink* sink) { g_StatusSink = sink; }
ICollectSink* CollectStatusSink() { return g_StatusSink.load(); }

CEvent& CCollectThread::CollectFinished() { return g_CollectFinished; }

// The status sink defaults to the one set by SetCollectStatusSink at the time of construction.
CCollectThread::CCollectThread(CKORDEXDoc* doc, ICollectSink* status) : m_Doc(doc), m_StatusSink(status) {}

// Setting stop before joining makes a running scan end early instead of being awaited to
// completion.
CCollectThread::~CCollectThread() {
  m_Stop.Set();
  Join();
}

// For example, Recent with two sandboxed applications that each have a recent list yields three
// paths, the main list first. The main bookmarks path is returned even when neither it nor the old
// file exists.
std::vector<std::string> CCollectThread::SourcePaths(int kind) {
  using qplat::SpecialFolder;
  const std::string home = qplat::GetSpecialFolder(SpecialFolder::Home);
  const std::string data = qplat::GetSpecialFolder(SpecialFolder::DataHome);
  switch (kind) {
    case qcollect::kKindRecent: {
      std::vector<std::string> paths{qplat::JoinPath(data, qcollect::kRecentListName)};
      // Sandboxed applications keep their own recent lists inside their data folders.
      std::vector<qplat::SFileData> apps;
      const std::string sandboxes = qplat::JoinPath(home, qcollect::kFlatpakAppsPath);
      // With no home folder the sandbox folder is not listed at all.
      if (!home.empty() && qplat::ListFolder(sandboxes, apps) == 0) {
        for (auto& app : apps) {
          // Plain files and hidden entries in the sandbox folder are not applications.
          if (!app.IsFolder() || app.name.empty() || app.name[0] == '.') continue;
          std::string list =
              qplat::JoinPath(qplat::JoinPath(qplat::JoinPath(sandboxes, app.name), "data"), qcollect::kRecentListName);
          if (qplat::IsFile(list)) paths.push_back(std::move(list));
        }
      }
      return paths;
    }
    case qcollect::kKindOffice:
      return {qplat::JoinPath(qplat::GetSpecialFolder(SpecialFolder::ConfigHome), qcollect::kOfficeListPath)};
    case qcollect::kKindFavorites: {
      std::string p = qplat::JoinPath(qplat::GetSpecialFolder(SpecialFolder::ConfigHome), qcollect::kBookmarksPath);
      if (!qplat::IsFile(p)) {
        std::string old = qplat::JoinPath(home, qcollect::kOldBookmarksName);
        if (qplat::IsFile(old)) p = old;
      }
      std::vector<std::string> paths{p};
      std::string places = qplat::JoinPath(data, qcollect::kPlacesListName);
      if (qplat::IsFile(places)) paths.push_back(std::move(places));
      return paths;
    }
    default: return {};
  }
}

// Another registered worker only causes one fixed sleep, not a wait for it to end; this worker
// takes over the registration afterwards either way.
void CCollectThread::SetCollectIndex(int groupIndex) {
  m_GroupIndex = groupIndex;
  if (!m_Doc) return;
  bool other = false;
  {
    std::lock_guard lock(m_Doc->Lock());
    // The top bar is captured here and used for the run's start and end notices.
    m_Panel = m_Doc->m_pTopBar;
    m_Doc->m_CollectIndex = groupIndex;
    other = m_Doc->m_CollectWorker != nullptr && m_Doc->m_CollectWorker != this;
  }
  if (other) SleepMs(qcollect::kWaitForRunningWorkerMs);
  std::lock_guard lock(m_Doc->Lock());
  m_Doc->m_CollectWorker = this;
}

bool CCollectThread::CreateThread() {
  try {
    // std::thread throws when no thread can be started; any exception becomes false.
    m_Thread = std::thread([this] { ThreadMain(); });
  } catch (...) {
    return false;
  }
  return true;
}

void CCollectThread::Join() {
  // A join from the worker's own thread would throw, and a thread that was never started or is
  // already joined is not joinable.
  if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) m_Thread.join();
}

// Ended runs whatever Run returned, so the registration is dropped and the finished event is
// signalled on every path.
void CCollectThread::ThreadMain() {
  m_Links.reset();
  m_Files.reset();
  Run();
  m_Links.reset();
  Ended();
}

// The worker pointer is cleared only while it still names this worker, so a newer worker that took
// over keeps its registration. m_Finished is set before the event, so a woken waiter already sees
// Finished true.
void CCollectThread::Ended() {
  if (m_Doc) {
    std::lock_guard lock(m_Doc->Lock());
    m_Doc->m_CollectIndex = -1;
    if (m_Doc->m_CollectWorker == this) m_Doc->m_CollectWorker = nullptr;
  }
  m_Finished = true;
  CollectFinished().Set();
}

void CCollectThread::Status(const std::string& text) {
  if (m_StatusSink) m_StatusSink->ShowStatus(text);
}

// Returns 0 for a full run or a collected group, -1 when the group or its special item no longer
// exists.
int CCollectThread::Run() {
  if (!m_Doc) return 0;
  if (m_Panel) m_Panel->RunStarted();
  // These re-read the view pointers under the lock at each use, since the views can change during
  // the run.
  auto leftBar = [&] {
    std::lock_guard lock(m_Doc->Lock());
    return m_Doc->m_pLeftBar;
  };
  auto listView = [&] {
    std::lock_guard lock(m_Doc->Lock());
    return m_Doc->m_pResultView;
  };

  // Full run: results are emptied, then every listed source is collected in order.
  if (m_GroupIndex < 0) {
    m_Doc->ResetResults();
    int num = 0;
    char buf[64];
    // The kind list is re-read under the lock each round, so sources added or removed meanwhile
    // are honoured; num ends as the index of the interrupted source, or the list size.
    for (;; ++num) {
      int kind = 0;
      {
        std::lock_guard lock(m_Doc->Lock());
        if (num >= static_cast<int>(m_Doc->m_KindList.size())) break;
        kind = m_Doc->m_KindList[num];
      }
      int n = CollectSource(kind);
      // The collect position advances even when a source yielded nothing; the left bar and list
      // view are told only when it yielded files.
      if (!m_Stop.IsSet()) {
        if (n) {
          if (ICollectNotices* bar = leftBar()) bar->SourceYielded(num);
          if (ICollectNotices* list = listView()) list->ResultsReload();
        }
        std::lock_guard lock(m_Doc->Lock());
        ++m_Doc->m_CollectPos;
      } else {
        Status(qcollect::kTextCollectStopMessage);
        std::snprintf(buf, sizeof buf, qcollect::kTextStopNum, num);
        Status(buf);
        break;
      }
    }
    // Special items are collected only after every source finished without a stop.
    if (!m_Stop.IsSet()) CollectSource(qcollect::kKindSpecial);
    if (!m_Stop.IsSet()) {
      Status(qcollect::kTextCollectCompleted);
    } else {
      Status(qcollect::kTextCollectStop);
      std::snprintf(buf, sizeof buf, qcollect::kTextStopEnd, num);
      Status(buf);
    }
    ICollectNotices* panel = nullptr;
    {
      std::lock_guard lock(m_Doc->Lock());
      // m_Panel is used only while the document still has a top bar.
      panel = m_Doc->m_pTopBar ? m_Panel : nullptr;
    }
    if (panel) panel->RunEnded();
    return 0;
  }

  // One-group run: the group's kind is looked up and the collect position set to that kind's index
  // in the kind list, or to the list size when absent.
  int kind = -1;
  {
    std::lock_guard lock(m_Doc->Lock());
    if (m_GroupIndex < static_cast<int>(m_Doc->m_GroupKinds.size())) {
      kind = m_Doc->m_GroupKinds[m_GroupIndex];
      int pos = 0;
      int count = static_cast<int>(m_Doc->m_KindList.size());
      while (pos < count && m_Doc->m_KindList[pos] != kind) ++pos;
      m_Doc->m_CollectPos = pos;
    }
  }
  int n = 0;
  // kind stays -1 when the group index is past the document's group list.
  if (kind < 0) {
    // The group is gone (the results were emptied meanwhile): nothing to collect, but
    // the top bar is still told that the run is over.
    if (m_Panel) m_Panel->RunEnded();
    return -1;
  }
  if (kind != qcollect::kKindSpecial) {
    n = CollectSource(kind);
  } else {
    // CollectSpecialItem is called with notify false, so GroupYielded below is the only notice for
    // this group.
    int item = m_Doc->SpecialItemForGroup(m_GroupIndex);
    if (item < 0) {
      if (m_Panel) m_Panel->RunEnded();
      return -1;
    }
    n = CollectSpecialItem(item, false);
  }
  if (n) {
    if (ICollectNotices* bar = leftBar()) bar->GroupYielded(m_GroupIndex, -1);
  }
  if (m_Panel) m_Panel->RunEnded();
  return 0;
}

// The item's lines are copied under the lock so the scan itself runs without holding it; an index
// out of range yields 0.
int CCollectThread::CollectSpecialItem(int itemIndex, bool notify) {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(m_Doc->Lock());
    if (itemIndex < 0 || itemIndex >= static_cast<int>(m_Doc->m_Items.size())) return 0;
    lines = m_Doc->m_Items[itemIndex]->m_Lines;
  }
  CFilterSpecial special;
  special.SetDocument(m_Doc);
  special.SetStopEvent(&m_Stop);
  special.SetStatusSink(m_StatusSink);
  special.SetSpecial(lines);
  // Collect assigns the item's group in the document, so the group is read back only after it.
  int n = special.Collect(itemIndex);
  if (n && notify) {
    int group = -1;
    ICollectNotices *leftBar = nullptr, *listView = nullptr;
    {
      std::lock_guard lock(m_Doc->Lock());
      if (itemIndex < static_cast<int>(m_Doc->m_Items.size())) group = m_Doc->m_Items[itemIndex]->m_Group;
      leftBar = m_Doc->m_pLeftBar;
      listView = m_Doc->m_pResultView;
    }
    if (leftBar) leftBar->GroupYielded(group, -1);
    if (listView) listView->ResultsReload();
  }
  return n;
}

// Returns how many files the source handed to the document's results.
int CCollectThread::CollectSource(int kind) {
  switch (kind) {
    case qcollect::kKindRecent:
    case qcollect::kKindOffice:
    case qcollect::kKindFavorites: {
      // Each built-in source is judged by the criterion at its fixed position in the item states.
      int pos = kind == qcollect::kKindRecent   ? qcollect::kCriterionRecent
                : kind == qcollect::kKindOffice ? qcollect::kCriterionOffice
                                                : qcollect::kCriterionFavorites;
      SItemState criterion;
      {
        std::lock_guard lock(m_Doc->Lock());
        // A store without the built-in criteria collects nothing for the source.
        if (pos >= static_cast<int>(m_Doc->m_ItemStates.size())) return 0;
        criterion = m_Doc->m_ItemStates[pos];
      }
      CFilter* filter = nullptr;
      // Favorites get a fresh CFilterFiles each time; the link sources reuse m_Links after
      // clearing its records.
      if (kind == qcollect::kKindFavorites) {
        m_Files = std::make_unique<CFilterFiles>();
        filter = m_Files.get();
      } else {
        if (m_Links) m_Links->Clear();
        else m_Links = std::make_unique<CFilterLinks>();
        filter = m_Links.get();
      }
      filter->SetDocument(m_Doc);
      filter->SetStopEvent(&m_Stop);
      filter->SetStatusSink(m_StatusSink);
      filter->SetCondition(criterion);
      // Every place is scanned into the same filter, so records accumulate; a stop ends the loop,
      // but the final pass still runs over what was found.
      for (const std::string& place : SourcePaths(kind)) {
        if (m_Stop.IsSet()) break;
        filter->SetPath(place);
      }
      int n = filter->Apply(filter->Bound());
      // Recent's link filter is freed here, while Office's stays until ThreadMain resets it after
      // Run.
      if (kind == qcollect::kKindFavorites) m_Files.reset();
      else if (kind == qcollect::kKindRecent) m_Links.reset();
      return n;
    }
    case qcollect::kKindRegistry: {
      CCoRegistry registry;
      registry.SetDocument(m_Doc);
      registry.SetStopEvent(&m_Stop);
      registry.SetStatusSink(m_StatusSink);
      if (!registry.Prepare()) return 0;
      return registry.Run();
    }
    // Items are read one at a time under the lock, so the list may change between items; the stop
    // event is checked only before special items.
    case qcollect::kKindSpecial: {
      int total = 0;
      for (int i = 0;; ++i) {
        std::uint32_t itemKind = 0;
        {
          std::lock_guard lock(m_Doc->Lock());
          if (i >= static_cast<int>(m_Doc->m_Items.size())) break;
          itemKind = m_Doc->m_Items[i]->m_Kind;
        }
        if (itemKind != qcollect::kKindSpecial) continue;
        if (m_Stop.IsSet()) break;
        total += CollectSpecialItem(i, true);
      }
      return total;
    }
    default: return 0;
  }
}

// Ended workers from earlier runs are freed first. When no thread starts, the registration made by
// SetCollectIndex is undone and the worker is destroyed on return.
CCollectThread* CCollectThread::StartCollect(CKORDEXDoc* doc, int groupIndex) {
  ReleaseFinished();
  auto worker = std::make_unique<CCollectThread>(doc);
  worker->SetCollectIndex(groupIndex);
  if (!worker->CreateThread()) {
    if (doc) {
      std::lock_guard lock(doc->Lock());
      if (doc->m_CollectWorker == worker.get()) doc->m_CollectWorker = nullptr;
      doc->m_CollectIndex = -1;
    }
    return nullptr;
  }
  // The returned pointer stays valid until ReleaseFinished frees the worker after it has ended.
  CCollectThread* raw = worker.get();
  std::lock_guard lock(g_Pool.m_Mutex);
  g_Pool.m_Workers.push_back(std::move(worker));
  return raw;
}

// Returns at once when no worker is registered.
void CCollectThread::StopCollect(CKORDEXDoc* doc, bool settle) {
  if (!doc) return;
  {
    std::lock_guard lock(doc->Lock());
    if (!doc->m_CollectWorker) return;
    // The worker clears its registration under this lock before it can be freed.
    doc->m_CollectWorker->StopEvent().Set();
  }
  // Returns on the first signal from any ending worker or after the time-out; the result is not
  // used.
  CollectFinished().Wait(qcollect::kStopWaitMs);
  if (settle) SleepMs(qcollect::kAfterStopSleepMs);
}

// Workers are moved out under the pool mutex and destroyed outside it, so their joins do not block
// StartCollect; with all, running workers are stopped and joined by their destructors.
void CCollectThread::ReleaseFinished(bool all) {
  std::list<std::unique_ptr<CCollectThread>> done;
  {
    std::lock_guard lock(g_Pool.m_Mutex);
    auto& workers = g_Pool.m_Workers;
    for (auto it = workers.begin(); it != workers.end();) {
      if (all || (*it)->Finished()) {
        done.push_back(std::move(*it));
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
  }
  done.clear();  // joins each
}
