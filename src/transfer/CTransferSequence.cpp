#include "transfer/CTransferSequence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "copyengine/CThreadCopy.h"
#include "copyengine/CThreadZIP.h"
#include "copyengine/CZipReader.h"
#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "transfer/TransferConstants.h"

namespace qtransfer {

STransferOptions Normalise(STransferOptions o) {
  if (o.encrypt) o.zip = true;
  return o;
}

CTransferSequence::CTransferSequence(CKORDEXDoc& doc, qplat::IDriveFacility& drives, ITransferReport& report)
    : m_Doc(doc), m_Drives(drives), m_Report(report), m_Results(std::make_unique<CCopyResults>()) {}

CTransferSequence::~CTransferSequence() {
  Stop();
  Wait();
  m_Worker.reset();
}

std::string CTransferSequence::DefaultDestination(const std::string& root, bool zip, std::int64_t unixSeconds) {
  const qplat::SLocalTime t = qplat::ToLocalTime(unixSeconds);
  char name[64];
  // no ':' in the name: the drives' file systems refuse it
  std::snprintf(name, sizeof name, "Quillet_%04d-%02d-%02d_%02d%02d%02d%s", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100, zip ? ".zip" : "");
  return qplat::JoinPath(root, name);
}

int CTransferSequence::Start(const STransferOptions& options, const qplat::SDriveInfo& drive,
                             const std::string& destination, const std::string& password, ICopySink* view) {
  if (m_Running.load()) return -1;
  Wait();
  m_Worker.reset();
  m_Results = std::make_unique<CCopyResults>();
  m_Options = Normalise(options);
  m_Drive = drive;
  m_Destination = qplat::StripTrailingSeparator(destination);
  m_Password = m_Options.encrypt ? password : std::string();
  m_View.store(view);
  m_Stop.store(false);
  // the watch starts before the first write: a write the system fails on its own later is told too
  m_Flush = m_Drives.WatchWrites(drive.root.empty() ? qplat::ParentOf(m_Destination) : drive.root);
  {
    std::lock_guard lock(m_Lock);
    m_Created.clear();
    m_Done = 0;
  }
  m_Listed.clear();
  {
    std::lock_guard lock(m_Doc.Lock());
    for (std::int32_t i = 0; i < m_Doc.m_ResultCount && std::size_t(i) < m_Doc.m_Results.size(); ++i) {
      const CFileInfo* r = m_Doc.m_Results[std::size_t(i)].get();
      if (r && r->m_Listed) m_Listed.push_back(qplat::StripTrailingSeparator(r->m_Path));
    }
  }
  ICopySink* owner = this;
  std::unique_ptr<CThread> worker;
  int step = kStepCopy;
  if (m_Options.zip) {
    auto zip = std::make_unique<CThreadZIP>(owner);
    if (m_Options.encrypt) zip->SetPassword(password);
    worker = std::move(zip);
    step = kStepZip;
  } else {
    worker = std::make_unique<CThreadCopy>(owner);
  }
  worker->SetView(this);
  worker->SetResults(m_Results.get());
  worker->SetDocument(&m_Doc);
  worker->SetPanel(this);
  {
    std::lock_guard lock(m_HashLock);
    m_ToHash.clear();
    m_Hashed.clear();
    m_HashEnd = false;
  }
  m_Running.store(true);
  m_Report.OnStep(step, true);
  m_Worker = std::move(worker);
  if (!m_Worker->Start()) {
    m_Running.store(false);
    m_Worker.reset();
    m_Flush = nullptr;
    return 0;
  }
  if (!m_Options.zip) m_Hasher = std::thread([this] { HashLoop(); });
  return 1;
}

void CTransferSequence::Stop() {
  m_Stop.store(true);
  if (m_Worker) m_Worker->Stop();
  std::shared_ptr<SLetGo> letGo;
  {
    std::lock_guard lock(m_Lock);
    letGo = m_LetGo;
  }
  if (letGo) {
    std::lock_guard lock(letGo->lock);
    letGo->cv.notify_all();
  }
}

void CTransferSequence::LetGoOfTheDrive() {
  auto letGo = std::make_shared<SLetGo>();
  {
    std::lock_guard lock(m_Lock);
    m_LetGo = letGo;
  }
  m_Report.OnRemoving(m_Drive, [letGo] {
    std::lock_guard lock(letGo->lock);
    letGo->done = true;
    letGo->cv.notify_all();
  });
  {
    // a window that never answers (gone, or stuck) does not hold the drive in for good
    std::unique_lock lock(letGo->lock);
    letGo->cv.wait_for(lock, std::chrono::seconds(30), [&] { return letGo->done || Stopped(); });
  }
  std::lock_guard lock(m_Lock);
  m_LetGo.reset();
}

void CTransferSequence::Wait() {
  if (m_Worker) m_Worker->Join();
  if (m_Finisher.joinable() && m_Finisher.get_id() != std::this_thread::get_id()) m_Finisher.join();
  EndHashing();  // the finisher ended it; a worker that never got to its end did not
}

// ------------------------------------------------------------------ the worker's reports

void CTransferSequence::OnResult(SCopyResult* r) {
  if (ICopySink* v = m_View.load()) v->OnResult(r);
}

void CTransferSequence::OnItemStatus(int code, CFileInfo* item) {
  if (code == qcopy::kStatusDriveDone) {
    std::lock_guard lock(m_Lock);
    ++m_Done;
  }
  if (ICopySink* v = m_View.load()) v->OnItemStatus(code, item);
}

void CTransferSequence::OnThreadStatus(int code, int kind) {
  if (code == qcopy::kStatusJobFinished) {
    // the worker ends right after this; the steps after it run on their own thread
    if (m_Finisher.joinable()) return;
    m_Finisher = std::thread([this] { Finish(); });
    return;
  }
  if (ICopySink* v = m_View.load()) v->OnThreadStatus(code, kind);
}

void CTransferSequence::OnCopyProgress(std::uint64_t bytes) {
  if (ICopySink* v = m_View.load()) v->OnCopyProgress(bytes);
}

void CTransferSequence::OnFileSize(std::uint64_t size) {
  if (ICopySink* v = m_View.load()) v->OnFileSize(size);
}

void CTransferSequence::OnWaiting(int kind) {
  if (ICopySink* v = m_View.load()) v->OnWaiting(kind);
}

void CTransferSequence::OnCreated(const std::string& path) {
  {
    std::lock_guard lock(m_Lock);
    m_Created.push_back(path);
  }
  if (!m_Options.zip) {
    std::lock_guard lock(m_HashLock);
    m_ToHash.push_back(path);
    m_HashCv.notify_one();
  }
  if (ICopySink* v = m_View.load()) v->OnCreated(path);
}

// ------------------------------------------------------------------ after the worker

std::string CTransferSequence::SourceOf(const std::string& target) const {
  if (!qplat::PathIsWithin(target, m_Destination) || target.size() <= m_Destination.size() + 1) return {};
  const std::string rel = target.substr(m_Destination.size() + 1);
  const std::size_t slash = rel.find('/');
  const std::string first = rel.substr(0, slash);
  for (const std::string& src : m_Listed) {
    if (qplat::FileNameOf(src) != first) continue;
    return slash == std::string::npos ? src : src + rel.substr(slash);
  }
  return {};
}

bool CTransferSequence::HashEntry(const std::string& target, SManifestEntry& e) {
  // a copy gone from the drive since keeps its entry: Verify then finds it missing
  qplat::SFileData d;
  if (qplat::GetLinkData(target, d) == 0 && d.IsFolder()) return false;
  const std::string source = SourceOf(target);
  if (source.empty()) return false;
  qplat::SFileData s;
  if (qplat::GetFileData(source, s) != 0) return false;
  if (qplat::HashFile(source, e.hash, e.size, [this](std::uint64_t) { return !Stopped(); }) != 0) return false;
  e.time = s.lastWriteTime;
  return true;
}

void CTransferSequence::HashLoop() {
  for (;;) {
    std::string target;
    {
      std::unique_lock lock(m_HashLock);
      m_HashCv.wait(lock, [this] { return m_HashEnd || !m_ToHash.empty(); });
      if (m_ToHash.empty() || Stopped()) return;  // the end, and nothing left
      target = std::move(m_ToHash.front());
      m_ToHash.pop_front();
    }
    SManifestEntry e;
    if (!HashEntry(target, e)) continue;
    std::lock_guard lock(m_HashLock);
    m_Hashed[target] = std::move(e);
  }
}

void CTransferSequence::EndHashing() {
  {
    std::lock_guard lock(m_HashLock);
    m_HashEnd = true;
  }
  m_HashCv.notify_all();
  if (m_Hasher.joinable() && m_Hasher.get_id() != std::this_thread::get_id()) m_Hasher.join();
}

int CTransferSequence::FlushDrive() {
  if (m_Flush) return m_Flush();
  return qplat::SyncVolumeOf(m_Options.zip ? qplat::ParentOf(m_Destination) : m_Destination);
}

int CTransferSequence::WriteManifest(CHashManifest& manifest, int& unhashed) {
  unhashed = 0;
  EndHashing();  // what the worker wrote last is hashed now
  std::vector<std::string> created;
  {
    std::lock_guard lock(m_Lock);
    created = m_Created;
  }
  if (created.empty()) return 0;  // nothing written: a manifest already there stays as it is
  std::map<std::string, SManifestEntry> hashed;
  {
    std::lock_guard lock(m_HashLock);
    hashed.swap(m_Hashed);
  }
  std::set<std::string> seen;
  for (const std::string& target : created) {
    if (Stopped()) return 0;
    if (!seen.insert(target).second) continue;  // written again by a decision
    qplat::SFileData d;
    if (qplat::GetLinkData(target, d) == 0 && d.IsFolder()) continue;  // a folder made on the way
    SManifestEntry e;
    if (auto it = hashed.find(target); it != hashed.end()) {
      e = it->second;
    } else if (!HashEntry(target, e)) {
      ++unhashed;  // no hash to check the copy against: Verify must not vouch for it
      continue;
    }
    manifest.Add(target.substr(m_Destination.size() + 1), e);
  }
  const std::string path = qplat::JoinPath(m_Destination, kManifestName);
  // entries of an earlier transfer into the same folder stay where this one did not write
  CHashManifest earlier;
  if (earlier.Load(path))
    for (const auto& [rel, e] : earlier.Entries())
      if (!manifest.Find(rel)) manifest.Add(rel, e);
  return manifest.Save(path);
}

int CTransferSequence::VerifyCopy(const CHashManifest& manifest) {
  int failures = 0;
  qplat::PrepareReadBack(m_Destination);
  for (const auto& [rel, e] : manifest.Entries()) {
    if (Stopped()) break;
    const std::string target = qplat::JoinPath(m_Destination, rel);
    std::string hash;
    std::uint64_t size = 0;
    // the manifest may carry lines of an earlier transfer read from the drive: no link is followed
    const int rc =
        qplat::HashFileUncached(m_Destination, rel, hash, size, [this](std::uint64_t) { return !Stopped(); });
    std::string why;
    if (rc == qplat::kErrCancelled) break;
    if (rc != 0) why = "Verify failed: the copy on the drive cannot be read (" + qplat::ErrorText(rc) + ").";
    else if (size != e.size || hash != e.hash) why = "Verify failed: the copy on the drive differs from the file sent.";
    if (why.empty()) continue;
    ++failures;
    m_Report.OnVerifyFailed(SourceOf(target), target, why);
  }
  return failures;
}

int CTransferSequence::VerifyArchive() {
  qplat::DropCachedPages(m_Destination);
  qplat::PrepareReadBack(m_Destination);
  CZipReader reader;
  if (!m_Password.empty()) reader.SetPassword(m_Password);
  if (reader.Open(m_Destination) != kZipOk) {
    m_Report.OnVerifyFailed(std::string(), m_Destination, "Verify failed: the archive on the drive cannot be read.");
    return 1;
  }
  int failures = 0;
  for (std::int64_t i = 0; i < reader.Count(); ++i) {
    if (Stopped()) break;
    const SZipEntry& e = reader.Entries()[std::size_t(i)];
    if (e.isFolder) continue;
    const int rc = reader.TestEntry(i);
    if (rc == kZipOk) continue;
    ++failures;
    m_Report.OnVerifyFailed(std::string(), m_Destination + "/" + e.name,
                            "Verify failed: " + ZipResultText(rc) + " (" + e.name + ")");
  }
  qplat::DropCachedPages(m_Destination);
  return failures;
}

void CTransferSequence::Finish() {
  // the worker's thread ends right after telling its end (the zip worker closes its archive
  // then); it is joined by whoever waits for the sequence, so here it is only waited for
  while (m_Worker && !m_Worker->HasEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int step = m_Options.zip ? kStepZip : kStepCopy;
  m_Report.OnStep(step, false);
  if (m_Options.zip && m_Options.encrypt) m_Report.OnStep(kStepEncrypt, false);
  STransferSummary sum;
  sum.stopped = Stopped();
  {
    std::lock_guard lock(m_Lock);
    sum.written = m_Done;
  }
  // every listed item is written or not; files failed inside a copied folder count on their own
  int insideNotWritten = 0;
  for (std::size_t i = 0; i < m_Results->Count(); ++i) {
    const SCopyResult* r = m_Results->At(i);
    if (!r) continue;
    const bool inside = (r->m_Kind & qcopy::kKindInsideFolder) == qcopy::kKindInsideFolder;
    if (r->m_State == qcopy::kStateDone) {
      if (!inside) ++sum.written;
    } else if (inside) {
      ++insideNotWritten;
    }
  }
  sum.notWritten = std::max(0, int(m_Listed.size()) - sum.written) + insideNotWritten;
  // The copy counts as made only once the drive holds it: the kernel had it until now.
  m_Report.OnStage(kTextWriting);
  std::vector<std::string> troubles;  // what went wrong beyond the items, for the caption
  const int flushed = FlushDrive();
  if (flushed != 0) troubles.push_back("writing to the drive failed (" + qplat::ErrorText(flushed) + ")");
  if (m_Worker && !m_Worker->EndFailure().empty()) troubles.push_back(m_Worker->EndFailure());
  bool archiveMissing = false;
  if (m_Options.zip && !qplat::IsFile(m_Destination)) {
    archiveMissing = true;
    sum.written = 0;
    sum.notWritten = int(m_Listed.size());
  }
  CHashManifest manifest;
  int unhashed = 0;
  if (!m_Options.zip && !sum.stopped) {
    const int saved = WriteManifest(manifest, unhashed);
    if (saved != 0) troubles.push_back("the hash manifest could not be saved (" + qplat::ErrorText(saved) + ")");
    const int again = FlushDrive();
    if (again != 0 && flushed == 0) troubles.push_back("writing to the drive failed (" + qplat::ErrorText(again) + ")");
  }
  m_Flush = nullptr;  // its hold on the drive goes: nothing of ours keeps the drive busy
  EndHashing();       // stopped: nothing more is hashed
  bool verifyFailed = false;
  if (m_Options.verify && !Stopped() && !archiveMissing) {
    m_Report.OnStep(kStepVerify, true);
    m_Report.OnStage(kTextVerifying);
    sum.verifyFailures = m_Options.zip ? VerifyArchive() : VerifyCopy(manifest);
    sum.unverified = unhashed;
    sum.verified = !Stopped() && unhashed == 0;
    verifyFailed = sum.verifyFailures > 0;
    m_Report.OnStep(kStepVerify, false);
  }
  sum.stopped = Stopped();
  // a drive that failed its writes stays in: what it holds is not known
  const bool writeFailed = flushed != 0;
  if (m_Options.safelyRemove && !sum.stopped && !verifyFailed && !writeFailed) {
    m_Report.OnStep(kStepRemove, true);
    m_Report.OnStage("Removing the drive safely\u2026");
    // as "Safety Eject" does: nothing of the window holds the drive, and its going is no pulling out
    LetGoOfTheDrive();
    if (!Stopped()) {
      std::string message;
      const int rc = m_Drives.Eject(m_Drive, true, message);
      sum.removed = rc == qplat::kDriveOk;
      sum.removeMessage = message;
    }
    m_Report.OnStep(kStepRemove, false);
  }
  if (sum.stopped) {
    sum.text = "Transfer stopped: " + std::to_string(sum.written) + " written before it stopped.";
  } else if (archiveMissing) {
    sum.text = "The archive could not be written to the drive.";
  } else {
    std::vector<std::string> parts;
    if (sum.notWritten > 0) parts.push_back(std::to_string(sum.notWritten) + " not written");
    if (verifyFailed) parts.push_back(std::to_string(sum.verifyFailures) + " failed Verify");
    if (sum.unverified > 0) parts.push_back(std::to_string(sum.unverified) + " not verified");
    parts.insert(parts.end(), troubles.begin(), troubles.end());
    if (parts.empty()) {
      sum.text = kTextCopyCompleted;
    } else {
      sum.text = "Copy ended: ";
      for (std::size_t i = 0; i < parts.size(); ++i) sum.text += (i ? "; " : "") + parts[i];
      sum.text += '.';
    }
  }
  if (m_Options.safelyRemove && !sum.stopped && verifyFailed)
    sum.removeMessage = "The drive was not removed, so that the damaged copies can be seen to.";
  else if (m_Options.safelyRemove && !sum.stopped && writeFailed)
    sum.removeMessage = "The drive was not removed: what it holds is not known.";
  m_Password.assign(m_Password.size(), '\0');
  m_Password.clear();
  m_Running.store(false);
  m_Report.OnFinished(sum);
}

}  // namespace qtransfer
