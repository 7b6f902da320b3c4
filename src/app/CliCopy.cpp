// quillet --copy [--decide=WORD] SOURCE... FOLDER
// Copies each source into the folder under its own name without replacing anything, then
// settles every failed item with a decision (asked on a terminal, given by --decide, or
// ignored), as the decision dialog would.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "app/CliVerbs.h"
#include "copyengine/CCopyAskRows.h"
#include "copyengine/CThreadCopy.h"
#include "document/CKORDEXDoc.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

using namespace qcopy;

namespace {

class CCliCopySink : public ICopySink {
 public:
  void OnResult(SCopyResult*) override {}
  void OnItemStatus(int code, CFileInfo* item) override {
    std::lock_guard lock(m_Lock);
    if (code == kStatusListDone && item) m_Done.insert(item);
  }
  void OnThreadStatus(int code, int) override {
    std::lock_guard lock(m_Lock);
    if (code == kStatusThreadExit) m_Exited = true;
    m_Cv.notify_all();
  }
  void OnWaiting(int) override {
    std::lock_guard lock(m_Lock);
    m_Waiting = true;
    m_Cv.notify_all();
  }
  // A new file starts: what the earlier one reached is final.
  void OnFileSize(std::uint64_t) override {
    m_Finished.fetch_add(m_Current.exchange(0));
    m_Files.fetch_add(1);
  }
  void OnCopyProgress(std::uint64_t bytes) override { m_Current.store(bytes); }
  std::uint64_t Bytes() const { return m_Finished.load() + m_Current.load(); }
  std::uint64_t Files() const { return m_Files.load(); }
  // True when the worker waits for decisions, false once it has ended.
  bool WaitIdle() {
    std::unique_lock lock(m_Lock);
    m_Cv.wait(lock, [this] { return m_Waiting || m_Exited; });
    const bool waiting = m_Waiting && !m_Exited;
    m_Waiting = false;
    return waiting;
  }
  bool Done(CFileInfo* item) {
    std::lock_guard lock(m_Lock);
    return m_Done.count(item) != 0;
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Cv;
  std::set<CFileInfo*> m_Done;
  bool m_Waiting = false, m_Exited = false;
  std::atomic<std::uint64_t> m_Finished{0}, m_Current{0}, m_Files{0};
};

// Ctrl+C stops the copy after the file in hand, so that what was copied is recorded and can
// be undone; a second Ctrl+C ends the program at once. The handler only writes to a pipe;
// a watcher thread does the rest and, on a terminal, shows the progress.
int g_SignalPipe[2] = {-1, -1};
std::atomic<int> g_Interrupts{0};

void OnInterrupt(int) {
  if (g_Interrupts.fetch_add(1) >= 1) {
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    return;
  }
  const char c = 'i';
  [[maybe_unused]] ssize_t n = write(g_SignalPipe[1], &c, 1);
}

class CCliWatcher {
 public:
  CCliWatcher(CThreadCopy& worker, CCliCopySink& sink) : m_Worker(worker), m_Sink(sink) {
    if (pipe(g_SignalPipe) != 0) return;
    // The worker and this thread inherit a mask without SIGINT, so the signal reaches the
    // main thread, where it interrupts a question waiting for an answer.
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    m_Thread = std::thread([this] { Watch(); });
    m_Ready = true;
  }
  // Call after the worker started, so that it too keeps SIGINT blocked.
  void Arm() {
    if (!m_Ready) return;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a read waiting for an answer ends
    sigaction(SIGINT, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
  ~CCliWatcher() {
    if (!m_Ready) return;
    signal(SIGINT, SIG_DFL);
    const char c = 'q';
    [[maybe_unused]] ssize_t n = write(g_SignalPipe[1], &c, 1);
    m_Thread.join();
    close(g_SignalPipe[0]);
    close(g_SignalPipe[1]);
  }
  bool Interrupted() const { return m_Interrupted.load(); }

 private:
  void Watch() {
    const bool show = isatty(2);
    for (;;) {
      pollfd p{g_SignalPipe[0], POLLIN, 0};
      if (poll(&p, 1, 250) > 0) {
        char c = 0;
        if (read(g_SignalPipe[0], &c, 1) == 1 && c == 'i') {
          m_Interrupted.store(true);
          m_Worker.Stop();
          std::fprintf(stderr, "\rstopping after the current file (Ctrl+C again ends at once)\n");
        } else {
          break;
        }
      }
      if (show) {
        const double mib = double(m_Sink.Bytes()) / 1048576.0, total = double(m_Worker.TotalSize()) / 1048576.0;
        std::fprintf(stderr, "\r%llu files, %.1f of %.1f MiB ", static_cast<unsigned long long>(m_Sink.Files()), mib,
                     total);
        m_Shown = true;
      }
    }
    if (m_Shown) std::fprintf(stderr, "\r\033[K");
  }

  CThreadCopy& m_Worker;
  CCliCopySink& m_Sink;
  std::thread m_Thread;
  bool m_Ready = false, m_Shown = false;
  std::atomic<bool> m_Interrupted{false};
};

// A short explanation in front of the system's text, for the failures people meet most.
std::string Explain(const SCopyResult& r) {
  std::string why;
  switch (r.m_Error) {
    case qplat::kErrDiskFull: why = "disk full: "; break;
    case qplat::kErrAccessDenied:
    case qplat::kErrWriteProtect: why = "no permission: "; break;
    case qplat::kErrFileNotFound: why = "source vanished or not found: "; break;
    case qplat::kErrSourceChanged: why = "source changed during the copy: "; break;
    case qplat::kErrNotSameDevice:
    case qplat::kErrFileTooLarge:
    case qplat::kErrInvalidName: why = "the target file system cannot hold it: "; break;
    default: break;
  }
  return why + r.m_Message;
}

// The decision a word stands for on this record, or 0 for an unknown word.
int DecisionOfWord(const std::string& word, const SCopyResult& r) {
  const SCopyAskRow row = CCopyAskRows::MakeRow(r);
  int d = 0;
  if (word == "proposed") d = CCopyAskRows::DecisionOfText(row.m_State);
  else if (word == "overwrite") d = kDecOverwrite;
  else if (word == "restorable") d = kDecOverwriteRestorable;
  else if (word == "retry") d = kDecRetry;
  else if (word == "ignore") d = kDecIgnore;
  else if (word == "updates") d = kDecUpdates;
  else if (word == "backup-folder") d = kDecBackupFolder;
  else return 0;
  // Folder and file words stand for each other where only the other applies.
  const bool folderRow = CCopyAskRows::IsFolderExists(r);
  if (folderRow && d == kDecOverwrite) d = kDecUpdates;
  if (folderRow && d == kDecOverwriteRestorable) d = kDecBackupFolder;
  if (!folderRow && d == kDecUpdates) d = kDecOverwrite;
  if (!folderRow && d == kDecBackupFolder) d = kDecOverwriteRestorable;
  return d;
}

int AskOnTerminal(const SCopyResult& r) {
  const auto allowed = CCopyAskRows::AllowedTexts(r);
  const SCopyAskRow row = CCopyAskRows::MakeRow(r);
  for (;;) {
    std::printf("  choose:");
    for (std::size_t i = 0; i < allowed.size(); ++i) std::printf(" %zu) %s", i + 1, allowed[i].c_str());
    std::printf("  [Enter: %s] ", row.m_State.c_str());
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return kDecIgnore;
    if (line.empty()) return CCopyAskRows::DecisionOfText(row.m_State);
    const int n = std::atoi(line.c_str());
    if (n >= 1 && std::size_t(n) <= allowed.size()) return CCopyAskRows::DecisionOfText(allowed[std::size_t(n) - 1]);
  }
}

int RunCopy(const std::vector<std::string>& args) {
  std::string word;
  std::vector<std::string> paths;
  for (const auto& a : args) {
    if (a.rfind("--decide=", 0) == 0) word = a.substr(9);
    else paths.push_back(a);
  }
  if (paths.size() < 2) {
    std::fprintf(stderr, "usage: quillet --copy [--decide=WORD] SOURCE... FOLDER\n");
    return 2;
  }
  static const std::set<std::string> words = {"",      "proposed", "overwrite", "restorable",
                                              "retry", "ignore",   "updates",   "backup-folder"};
  if (!words.count(word)) {
    std::fprintf(stderr,
                 "quillet: unknown decision \"%s\" (proposed, overwrite, restorable, retry, ignore, "
                 "updates, backup-folder)\n",
                 word.c_str());
    return 2;
  }
  const std::string folder = paths.back();
  paths.pop_back();
  if (qplat::Exists(folder) && !qplat::IsFolder(folder)) {
    std::fprintf(stderr, "quillet: %s is not a folder\n", folder.c_str());
    return 2;
  }

  CKORDEXDoc doc;
  doc.OnNewDocument();
  // Each run is a transfer of its own: a new id (which clears the old change records) and start.
  STransferHeader header;
  header.m_Magic = qdoc::kTransferMagic;
  std::random_device rd;
  do header.m_TransferId = rd();
  while (header.m_TransferId == doc.m_TransferHeader.m_TransferId);
  doc.AdoptTransfer(header);

  CCliCopySink sink;
  CCopyResults results;
  CThreadCopy worker(nullptr);
  worker.SetView(&sink);
  worker.SetResults(&results);
  worker.SetDocument(&doc);
  std::vector<std::pair<std::string, std::string>> pairs;
  bool refused = false;
  for (const auto& src : paths) {
    const std::string s = qplat::StripTrailingSeparator(src);
    const std::string target = qplat::JoinPath(folder, std::string(qplat::FileNameOf(s)));
    const std::size_t before = worker.Items().size();
    const int pos = worker.AddItem(s, target, 1, int(pairs.size()));
    if (worker.Items().size() == before) {  // position 0 and a refusal look alike
      std::printf("failed   %s -> %s: %s\n", s.c_str(), target.c_str(),
                  pos < 0 ? "source not found" : worker.Message().c_str());
      refused = true;
      continue;
    }
    pairs.emplace_back(s, target);
  }
  if (pairs.empty()) return 1;
  // A destination folder that is not there yet is made, as the engine makes missing folders;
  // the sources were checked first, so a refused copy makes nothing.
  if (!qplat::IsFolder(folder)) {
    const int rc = qplat::CreateFolderTree(folder);
    if (rc != qplat::kErrNone) {
      std::fprintf(stderr, "quillet: cannot make the folder %s: %s\n", folder.c_str(), qplat::ErrorText(rc).c_str());
      return 1;
    }
  }

  const bool interactive = word.empty() && isatty(0) && isatty(1);
  auto watcher = std::make_unique<CCliWatcher>(worker, sink);
  worker.Start();
  watcher->Arm();
  std::map<SCopyResult*, int> tries;
  while (sink.WaitIdle()) {
    for (std::size_t i = 0; i < results.Count(); ++i) {
      SCopyResult* r = results.At(i);
      if (r->m_State != kStateFailed) continue;
      const SCopyAskRow row = CCopyAskRows::MakeRow(*r);
      // the decision dialog's information: what the comparison found, else the failure's text;
      // a conflict also shows both sides
      const std::string info = row.m_Information != r->m_Message ? row.m_Information : Explain(*r);
      std::printf("ask      %s | %s | %s\n", row.m_Process.c_str(), row.m_State.c_str(), info.c_str());
      if (r->m_Error == qplat::kErrFileExists || r->m_Error == kErrFolderExists)
        std::printf("         %s\n", CCopyAskRows::SidesText(*r).c_str());
      int d = kDecIgnore;
      if (++tries[r] > 3) d = kDecIgnore;  // a decision that keeps failing is given up
      else if (!word.empty()) d = DecisionOfWord(word, *r);
      else if (interactive) d = AskOnTerminal(*r);
      r->m_State = d;
    }
    worker.PostDecisions(int(results.Count()));
  }
  worker.Join();
  const bool interrupted = watcher->Interrupted();
  watcher.reset();

  bool allDone = !refused;
  for (const auto& item : worker.Items()) {
    const std::string line = item->m_Path + " -> " + item->m_SecondPath;
    if (sink.Done(item.get())) {
      std::printf("done     %s\n", line.c_str());
      continue;
    }
    // the item's record, found by its paths
    const SCopyResult* rec = nullptr;
    for (std::size_t i = 0; i < results.Count(); ++i) {
      const SCopyResult* r = results.At(i);
      if (r->m_Item && (r->m_Kind & 0xF00) == 0 && r->m_Item->m_Path == item->m_Path &&
          r->m_Item->m_SecondPath == item->m_SecondPath)
        rec = r;
    }
    if (rec && rec->m_State == kStateDone) {
      std::printf("done     %s\n", line.c_str());
    } else {
      allDone = false;
      std::printf("%s %s: %s\n", rec && rec->m_State == kStateNotDone ? "not done" : "failed  ", line.c_str(),
                  rec ? Explain(*rec).c_str() : "stopped");
    }
  }
  for (std::size_t i = 0; i < results.Count(); ++i) {
    const SCopyResult* r = results.At(i);
    if ((r->m_Kind & 0xF00) == 0 || !r->m_Item) continue;
    if (r->m_State != kStateDone) allDone = false;
    std::printf("  %s %s: %s\n", r->m_State == kStateDone ? "done    " : "not done", r->m_Item->m_SecondPath.c_str(),
                r->m_State == kStateDone ? "copied" : Explain(*r).c_str());
  }
  doc.SaveModified();
  if (interrupted) {
    std::printf("stopped: what was copied is recorded (quillet --undo takes it back)\n");
    return 130;
  }
  return allDone ? 0 : 1;
}

}  // namespace

QUILLET_CLI_VERB("--copy", "--copy [--decide=WORD] SOURCE... FOLDER",
                 "copy into FOLDER without replacing; WORD settles failures (proposed, overwrite, restorable, "
                 "retry, ignore, updates, backup-folder)",
                 &RunCopy);
