// quillet --copy [--decide=WORD] SOURCE... FOLDER
// Copies each source into the folder under its own name without replacing anything, then
// settles every failed item with a decision (asked on a terminal, given by --decide, or
// ignored), as the decision dialog would.
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>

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
};

// A short explanation in front of the system's text, for the failures people meet most.
std::string Explain(const SCopyResult& r) {
  std::string why;
  switch (r.m_Error) {
    case qplat::kErrDiskFull: why = "disk full: "; break;
    case qplat::kErrAccessDenied: case qplat::kErrWriteProtect: why = "no permission: "; break;
    case qplat::kErrFileNotFound: why = "source vanished or not found: "; break;
    case qplat::kErrSourceChanged: why = "source changed during the copy: "; break;
    case qplat::kErrNotSameDevice: case qplat::kErrFileTooLarge: case qplat::kErrInvalidName:
      why = "the target file system cannot hold it: ";
      break;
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
  static const std::set<std::string> words = {"",       "proposed", "overwrite", "restorable",
                                              "retry",  "ignore",   "updates",   "backup-folder"};
  if (!words.count(word)) {
    std::fprintf(stderr, "quillet: unknown decision \"%s\" (proposed, overwrite, restorable, retry, ignore, "
                         "updates, backup-folder)\n", word.c_str());
    return 2;
  }
  const std::string folder = paths.back();
  paths.pop_back();
  if (!qplat::IsFolder(folder)) {
    std::fprintf(stderr, "quillet: %s is not a folder\n", folder.c_str());
    return 2;
  }

  CKORDEXDoc doc;
  doc.OnNewDocument();
  // Each run is a transfer of its own: a new id (which clears the old change records) and start.
  STransferHeader header;
  header.m_Magic = qdoc::kTransferMagic;
  std::random_device rd;
  do header.m_TransferId = rd(); while (header.m_TransferId == doc.m_TransferHeader.m_TransferId);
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

  const bool interactive = word.empty() && isatty(0) && isatty(1);
  worker.Start();
  std::map<SCopyResult*, int> tries;
  while (sink.WaitIdle()) {
    for (std::size_t i = 0; i < results.Count(); ++i) {
      SCopyResult* r = results.At(i);
      if (r->m_State != kStateFailed) continue;
      const SCopyAskRow row = CCopyAskRows::MakeRow(*r);
      std::printf("ask      %s | %s | %s\n", row.m_Process.c_str(), row.m_State.c_str(), Explain(*r).c_str());
      int d = kDecIgnore;
      if (++tries[r] > 3) d = kDecIgnore;  // a decision that keeps failing is given up
      else if (!word.empty()) d = DecisionOfWord(word, *r);
      else if (interactive) d = AskOnTerminal(*r);
      r->m_State = d;
    }
    worker.PostDecisions(int(results.Count()));
  }
  worker.Join();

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
  return allDone ? 0 : 1;
}

}  // namespace

QUILLET_CLI_VERB("--copy", "--copy [--decide=WORD] SOURCE... FOLDER",
                 "copy into FOLDER without replacing; WORD settles failures (proposed, overwrite, restorable, "
                 "retry, ignore, updates, backup-folder)",
                 &RunCopy);
