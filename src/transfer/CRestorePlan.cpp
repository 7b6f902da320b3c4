/*
 * Finds transfer sets, either a folder holding the transfer log or a zip archive, at a starting
 * place or beside it, and turns one set into rows of carried items. Each row gets the places on
 * this computer it may go back to, drawn from the document's records and the set's log. Each
 * chosen place is judged by the guard rules for the home folder, by whether the document has seen
 * it, and by which copy is newer. Load comes first; the tick methods and CheckDamage then narrow
 * the rows, and MakeWorker queues the rows still ticked into a copy or zip worker.
 */
#include "transfer/CRestorePlan.h"

#include <algorithm>

#include "copyengine/CThreadCopy.h"
#include "copyengine/CThreadZIP.h"
#include "copyengine/CZipReader.h"
#include "document/CKORDEXDoc.h"
#include "platform/Drives.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "platform/PathStyle.h"
#include "transfer/TransferConstants.h"

namespace qtransfer {

namespace {

constexpr qplat::FileTime kTimeSlack = 20000000;  // drives keep times to 2 s at worst
// Entries one row's walk may visit, shared through NewestTime's recursion.
constexpr int kMaxWalk = 20000;

bool EndsWithNoCase(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && qplat::EqualNoCase(std::string_view(s).substr(s.size() - t.size()), t);
}

// The newest last-write time of a file, or of the files in a folder (a bounded walk).
qplat::FileTime NewestTime(const std::string& path, int& budget) {
  qplat::SFileData d;
  if (qplat::GetFileData(path, d) != 0) return 0;
  if (!d.IsFolder()) return d.lastWriteTime;
  qplat::FileTime newest = 0;
  std::vector<qplat::SFileData> entries;
  qplat::ListFolder(path, entries);
  for (const qplat::SFileData& e : entries) {
    if (--budget < 0) break;
    if (e.name.empty() || e.name[0] == '.') continue;
    if (e.IsFolder()) {
      if (!(e.attributes & qplat::kAttrSymlink))
        newest = std::max(newest, NewestTime(qplat::JoinPath(path, e.name), budget));
    } else {
      newest = std::max(newest, e.lastWriteTime);
    }
  }
  return newest;
}

// A folder holding an entry named as the log. Nothing of the log is read here: a log that is
// a link, a pipe or a device still makes a set, which then says why it cannot be read.
bool IsSetFolder(const std::string& path) {
  qplat::SFileData d;
  return qplat::IsFolder(path) && qplat::GetLinkData(qplat::JoinPath(path, qdoc::kTransferLogName), d) == 0;
}

// An archive is opened only when it is a regular file; a link found on a drive is not
// followed (the place the user started from is).
bool IsSetArchive(const std::string& path, bool followLink) {
  // The suffix test ignores case, so "SET.ZIP" counts; the archive must also open as a zip.
  if (!EndsWithNoCase(path, ".zip")) return false;
  qplat::SFileData d;
  if ((followLink ? qplat::GetFileData(path, d) : qplat::GetLinkData(path, d)) != 0 || !qplat::IsRegularMode(d.mode))
    return false;
  CZipReader r;
  return r.Open(path) == kZipOk;
}

// With itself set, the folder is first tested as a set; then each entry in it is tested. A path
// already found is not added twice.
void TestForSets(const std::string& folder, bool itself, std::vector<STransferSet>& out) {
  auto add = [&](const std::string& p, bool archive) {
    for (const auto& s : out)
      if (s.path == p) return;
    qplat::SFileData d;
    qplat::GetFileData(p, d);
    out.push_back({p, d.lastWriteTime, archive});
  };
  if (itself) {
    if (IsSetFolder(folder)) add(folder, false);
    else if (IsSetArchive(folder, true)) add(folder, true);
  }
  std::vector<qplat::SFileData> entries;
  if (qplat::ListFolder(folder, entries) != 0) return;
  for (const qplat::SFileData& e : entries) {
    const std::string p = qplat::JoinPath(folder, e.name);
    if (e.IsFolder()) {
      if (!(e.attributes & qplat::kAttrSymlink) && IsSetFolder(p)) add(p, false);
    } else if (IsSetArchive(p, false)) {
      add(p, true);
    }
  }
}

}  // namespace

// The parent is tried only when the start and its entries held no set and the start is not a root.
// The sets come oldest first, with equal times kept in the order found.
std::vector<STransferSet> FindTransferSets(const std::string& start) {
  std::vector<STransferSet> sets;
  TestForSets(start, true, sets);
  if (sets.empty() && !qplat::IsRoot(start)) TestForSets(qplat::ParentOf(start), false, sets);
  std::stable_sort(sets.begin(), sets.end(),
                   [](const STransferSet& a, const STransferSet& b) { return a.time < b.time; });
  return sets;
}

CRestorePlan::CRestorePlan(CKORDEXDoc& doc, std::string home)
    : m_Doc(doc), m_Home(qplat::StripTrailingSeparator(home)) {}

std::string CRestorePlan::GuardReason(const std::string& dest, const std::string& homeIn) {
  const std::string home = qplat::StripTrailingSeparator(homeIn);
  // Dropping the leading '/' lets SafeRelative refuse empty, "." and ".." parts, so "/home/u//x"
  // or a trailing slash fails here.
  if (!qplat::IsAbsolute(dest) || !SafeRelative(std::string_view(dest).substr(1)))
    return "The log names no plain path here.";
  // The place must lie strictly below the home; the home itself is refused.
  if (home.empty() || !qplat::PathIsWithin(dest, home) || qplat::SamePath(dest, home))
    return "The place lies outside your home folder.";
  const std::string rel = dest.substr(home.size() + 1);
  // any name beginning with '.' below the home: start-up files, autostart, program entries
  std::size_t pos = 0;
  // Tests the first character of each part. For home "/home/u" and "/home/u/docs/.config/x", rel
  // is "docs/.config/x", and its second part fails.
  while (pos < rel.size()) {
    if (rel[pos] == '.') return "The place lies in a hidden folder of your home or is a hidden file.";
    const std::size_t slash = rel.find('/', pos);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  // every existing step from the home on must stay inside the folder that shows it
  std::string folder = home;
  pos = 0;
  // Looks at each existing step without following it, and the walk ends at the first step that is
  // not there. A link as the last step is refused; a link on the way must resolve strictly inside
  // the resolved folder above it.
  while (pos <= rel.size()) {
    std::size_t slash = rel.find('/', pos);
    if (slash == std::string::npos) slash = rel.size();
    const std::string step = qplat::JoinPath(folder, rel.substr(pos, slash - pos));
    qplat::SFileData d;
    if (qplat::GetLinkData(step, d) != 0) break;  // not there yet: nothing further to follow
    if (d.attributes & qplat::kAttrSymlink) {
      if (slash == rel.size()) return "The place is a link to somewhere else.";
      const std::string target = qplat::CanonicalPath(step);
      const std::string shown = qplat::CanonicalPath(folder);
      if (target.empty() || shown.empty() || !qplat::PathIsWithin(target, shown) || target == shown)
        return "The place is reached through a link out of its folder.";
    }
    folder = step;
    pos = slash + 1;
  }
  return {};
}

// A recent file, or the text after a change record's first ']', must equal the place. A result, a
// selection or a recent destination counts when the place lies within it.
bool CRestorePlan::RecordedHere(CKORDEXDoc& doc, const std::string& path) {
  std::lock_guard lock(doc.Lock());
  auto same = [&](const std::string& p) { return qplat::SamePath(p, path, doc.m_PathStyle); };
  auto within = [&](const std::string& folder) { return qplat::PathIsWithin(path, folder, doc.m_PathStyle); };
  for (const auto& r : doc.m_RecentFiles)
    if (same(r)) return true;
  for (const auto& c : doc.m_ChangeRecords) {
    const std::size_t close = c.find(']');
    if (close != std::string::npos && same(c.substr(close + 1))) return true;
  }
  for (const auto& r : doc.m_Results)
    if (r && within(r->m_Path)) return true;
  for (const auto& s : doc.m_Selection)
    if (s && within(s->m_Path)) return true;
  for (const auto& d : doc.m_RecentDestinations)
    if (within(d)) return true;
  return false;
}

// Takes only the key's last name ("Docs/" gives "Docs") and looks for it first in the document's
// recent names, then in the log. Of names equal but for case, the first is kept.
std::vector<std::string> CRestorePlan::Candidates(const std::string& key) {
  std::string name = key;
  while (!name.empty() && name.back() == '/') name.pop_back();
  name = std::string(qplat::FileNameOf(name));
  std::vector<std::string> out;
  auto add = [&](const std::string& c) {
    if (c.empty()) return;
    for (const auto& o : out)
      if (qplat::EqualNoCase(o, c)) return;
    out.push_back(c);
  };
  for (const auto& c : m_Doc.FindRecords("/" + name, qdoc::kFindRecentName).m_Names) add(c);
  m_Log.FindLoggedPaths("/" + name, false);
  for (const auto& c : m_Log.m_Candidates) {
    // a file carried from another user's home comes back to the same place in this one: that
    // place is offered first, the other home (outside this one, never restored unasked) after it
    if (c.rfind("/home/", 0) == 0 && !m_Home.empty() && !qplat::PathIsWithin(c, m_Home)) {
      // For home "/home/me", "/home/other/Docs/a.txt" first adds "/home/me/Docs/a.txt". The test
      // user > 6 passes over "/home//...".
      const std::size_t user = c.find('/', 6);
      if (user != std::string::npos && user > 6) add(m_Home + c.substr(user));
    }
    add(c);
  }
  return out;
}

void CRestorePlan::Evaluate(SRestoreRow& row) {
  row.guard =
      row.destination.empty() ? "No place on this computer is known for it." : GuardReason(row.destination, m_Home);
  row.unknown = !row.destination.empty() && !RecordedHere(m_Doc, row.destination);
  int budget = kMaxWalk;
  qplat::SFileData d;
  if (row.destination.empty() || qplat::GetLinkData(row.destination, d) != 0) {
    row.newer = kNewerMissing;
    row.destinationTime = 0;
  } else {
    row.destinationTime = NewestTime(row.destination, budget);
    const qplat::FileTime diff = row.time - row.destinationTime;
    // Compares the drive's time with the newest time here: a drive copy 3 s newer is kNewerDrive,
    // and within 2 s either way is kNewerSame.
    row.newer = diff > kTimeSlack ? kNewerDrive : (diff < -kTimeSlack ? kNewerComputer : kNewerSame);
  }
  // Evaluate only ever clears the tick; ticking again is left to the callers.
  if (!row.guard.empty() || row.unknown) row.ticked = false;
}

// One row per top entry of the set folder; a carried folder is one row whose time is the newest
// found inside it.
void CRestorePlan::FillFolder() {
  std::vector<qplat::SFileData> entries;
  qplat::ListFolder(m_Set.path, entries);
  std::sort(entries.begin(), entries.end(),
            [](const qplat::SFileData& a, const qplat::SFileData& b) { return a.name < b.name; });
  for (const qplat::SFileData& e : entries) {
    if (e.name.empty() || e.name[0] == '.' || e.name == qdoc::kTransferLogName || e.name == kManifestName) continue;
    // a link on a drive leads anywhere: it is no carried file
    if (e.attributes & qplat::kAttrSymlink) continue;
    SRestoreRow row;
    row.kind = kRowFile;
    row.attributes = e.attributes;
    row.size = e.size;
    row.source = qplat::JoinPath(m_Set.path, e.name);
    int budget = kMaxWalk;
    row.time = e.IsFolder() ? NewestTime(row.source, budget) : e.lastWriteTime;
    m_Rows.push_back(std::move(row));
  }
}

// The set counts only when its transfer log extracts and loads. Otherwise the rows are dropped and
// -1 is returned, as when the archive does not open.
int CRestorePlan::FillArchive(const std::string& password) {
  CZipReader r;
  if (!password.empty()) r.SetPassword(password);
  if (r.Open(m_Set.path) != kZipOk) return -1;
  bool haveLog = false;
  for (std::int64_t i = 0; i < r.Count(); ++i) {
    const SZipEntry& e = r.Entries()[std::size_t(i)];
    if (e.name == qdoc::kTransferLogName) {
      std::string bytes;
      if (r.ExtractToMemory(i, bytes, qdoc::kMaxTransferLogBytes) == kZipOk &&
          m_Log.LoadFromMemory(bytes.data(), bytes.size()) == 1)
        haveLog = true;
      continue;
    }
    std::string rel;
    if (!CZipReader::SafeRelativePath(e.name, rel)) continue;
    const std::size_t slash = e.name.find('/');
    const bool inFolder = slash != std::string::npos;
    // "Docs/a/b.txt" gives key "Docs/". Entries with that key that follow one another fold into
    // one row, adding their sizes and keeping the newest time.
    const std::string key = inFolder ? e.name.substr(0, slash + 1) : e.name;
    if (inFolder && !m_Rows.empty() && m_Rows.back().source == key) {
      SRestoreRow& last = m_Rows.back();
      last.time = std::max(last.time, e.lastWrite);
      last.size += e.size;
      continue;
    }
    SRestoreRow row;
    row.kind = inFolder ? int(kRowArchiveFolder) : int(kRowFile);
    row.attributes = inFolder ? std::uint32_t(qplat::kAttrDirectory) : 0u;
    row.size = e.size;
    row.time = e.lastWrite;
    row.source = key;
    m_Rows.push_back(std::move(row));
  }
  if (!haveLog) {
    m_Rows.clear();
    return -1;
  }
  return 0;
}

// Every piece of state is reset first, so a set that fails to load leaves an empty plan.
int CRestorePlan::Load(const STransferSet& set, const std::string& password) {
  m_Set = set;
  m_Rows.clear();
  m_Log = CDataLogFile();
  m_Manifest = CHashManifest();
  m_AllTicked = false;
  if (set.archive) {
    if (FillArchive(password) != 0) return -1;
  } else {
    int readError = 0;
    if (m_Log.LoadFromFile(qplat::JoinPath(set.path, qdoc::kTransferLogName), &readError) != qdoc::kLoadOk) {
      m_Log = CDataLogFile();
      if (readError == qplat::kErrFileTooLarge) return kSetLogTooLarge;
      // An access-denied read is taken as a log that is no plain file; any other failure as no log
      // at all.
      return readError == qplat::kErrAccessDenied ? kSetLogNotPlain : kSetNoLog;
    }
    // The manifest is optional: when it fails to load it stays empty, and CheckDamage then checks
    // nothing.
    m_Manifest.Load(qplat::JoinPath(set.path, kManifestName));
    FillFolder();
  }
  for (SRestoreRow& row : m_Rows) {
    row.candidates = Candidates(row.source);
    row.destination = row.candidates.empty() ? std::string() : row.candidates.front();
    // Each row starts ticked on its first candidate. Evaluate then unticks it when the place is
    // guarded or unknown, and an empty place is always guarded.
    row.ticked = true;
    Evaluate(row);
  }
  return 0;
}

void CRestorePlan::SetDestination(std::size_t i, const std::string& destination) {
  if (i >= m_Rows.size()) return;
  m_Rows[i].destination = destination;
  const bool was = m_Rows[i].ticked;
  Evaluate(m_Rows[i]);
  // A place that passes brings back the earlier tick, so a row the user left unticked stays that
  // way.
  if (m_Rows[i].guard.empty() && !m_Rows[i].unknown) m_Rows[i].ticked = was;
}

void CRestorePlan::SetTicked(std::size_t i, bool ticked) {
  if (i >= m_Rows.size()) return;
  if (ticked && m_Rows[i].destination.empty()) return;
  m_Rows[i].ticked = ticked;
}

void CRestorePlan::ToggleAll() {
  // The flag flips on its own, not from the rows. The first call ticks every row with a place, no
  // guard and no damage; the next call unticks all.
  m_AllTicked = !m_AllTicked;
  for (SRestoreRow& r : m_Rows)
    r.ticked = m_AllTicked && r.guard.empty() && r.damaged.empty() && !r.destination.empty();
}

void CRestorePlan::TickNewer() {
  // the files here may have changed since the set was loaded (an earlier restore, the user)
  for (SRestoreRow& r : m_Rows) {
    Evaluate(r);
    // Ticks only the rows whose drive copy is newer or whose place is missing here.
    r.ticked = r.guard.empty() && r.damaged.empty() && !r.destination.empty() &&
               (r.newer == kNewerDrive || r.newer == kNewerMissing);
  }
}

int CRestorePlan::CheckDamage(const std::atomic<bool>& stop) {
  if (m_Set.archive || m_Manifest.Empty()) return 0;
  int damaged = 0;
  qplat::PrepareReadBack(m_Set.path);
  for (SRestoreRow& row : m_Rows) {
    if (!row.ticked || stop.load()) continue;
    const std::string name(qplat::FileNameOf(row.source));
    for (const auto& [rel, e] : m_Manifest.Entries()) {
      // The row's entries are its own name and everything below "name/": row "Docs" checks
      // "Docs/a.txt" but not "Docs2/b.txt".
      if (rel != name && rel.compare(0, name.size() + 1, name + "/") != 0) continue;
      std::string hash;
      std::uint64_t size = 0;
      // only a regular file reached through no link of the drive is read
      const int rc = qplat::HashFileUncached(m_Set.path, rel, hash, size, [&](std::uint64_t) { return !stop.load(); });
      // A stop during a hash returns the count so far; a stop between rows skips the remaining
      // rows.
      if (rc == qplat::kErrCancelled) return damaged;
      if (rc == 0 && hash == e.hash && size == e.size) continue;
      if (rc == 0) row.damaged = "The copy on the drive is damaged (" + rel + "); it is not restored.";
      else if (rc == qplat::kErrAccessDenied)
        row.damaged =
            "The copy on the drive is reached through a link or is no plain file (" + rel + "); it is not restored.";
      else row.damaged = "The copy on the drive cannot be read (" + rel + "); it is not restored.";
      row.ticked = false;
      ++damaged;
      // The first bad entry unticks the row and ends its check.
      break;
    }
  }
  return damaged;
}

// An archive set gets a zip worker on the archive. A folder set gets a copy worker reading from
// the drive, and the document takes the log's header. Each ticked, placed and undamaged row is
// queued with its row index. With none queued, nullptr is returned and the view, results and
// document are not set.
std::unique_ptr<CThread> CRestorePlan::MakeWorker(ICopySink* owner, ICopySink* view, CCopyResults* results,
                                                  const std::string& password) {
  std::unique_ptr<CThread> worker;
  if (m_Set.archive) {
    auto zip = std::make_unique<CThreadZIP>(owner);
    zip->m_Text = m_Set.path;
    if (!password.empty()) zip->SetPassword(password);
    worker = std::move(zip);
  } else {
    auto copy = std::make_unique<CThreadCopy>(owner);
    copy->SetSourceFromDrive(true);
    worker = std::move(copy);
    m_Doc.AdoptTransfer(m_Log.m_Header);
  }
  int queued = 0;
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    const SRestoreRow& r = m_Rows[i];
    if (!r.ticked || r.destination.empty() || !r.damaged.empty()) continue;
    std::string source = r.source;
    if (m_Set.archive) {
      while (!source.empty() && source.back() == '/') source.pop_back();
      // An archive row's source becomes the archive path, a '/', and the key without its trailing
      // slash, as in "/media/s/set.zip/Docs".
      source = m_Set.path + "/" + source;
    }
    if (worker->AddItem(source, r.destination, 1, int(i)) >= 0) ++queued;
  }
  if (queued == 0) return nullptr;
  worker->SetView(view);
  worker->SetResults(results);
  worker->SetDocument(&m_Doc);
  return worker;
}

}  // namespace qtransfer
