// Comparing files and keeping dated backup copies of what the copy engine replaces.
#include <cstdio>
#include <cstdlib>

#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

using namespace qdoc;

namespace {

std::string BackupDate(std::int64_t seconds) {
  const qplat::SLocalTime t = qplat::ToLocalTime(seconds);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
  return buf;
}

bool BeginsWith(const std::string& s, const std::string& prefix, bool ignoreCase) {
  return s.size() >= prefix.size() &&
         qplat::EqualNames(std::string_view(s).substr(0, prefix.size()), prefix, ignoreCase);
}

}  // namespace

int CKORDEXDoc::CompareFiles(const std::string& source, const std::string& target) {
  qplat::SFileData a, b;
  if (qplat::GetFileData(source, a) != qplat::kErrNone || qplat::GetFileData(target, b) != qplat::kErrNone) return -4;
  // Times are compared exactly, except where one side's volume cannot hold the other's
  // precision (FAT keeps even seconds, exFAT 10 ms): there a difference below that step
  // is no difference, or a file just copied to a USB drive would never be "the same".
  const std::int64_t step = std::max(qplat::TimeGranularity(source), qplat::TimeGranularity(target));
  const std::int64_t diff = a.lastWriteTime - b.lastWriteTime;
  if (step > 1 ? std::llabs(diff) >= step : diff != 0) return diff < 0 ? -1 : 1;
  return a.size != b.size ? -2 : 0;
}

int CKORDEXDoc::BackupFile(const std::string& pathIn, bool checkExisting, std::string* backupPath) {
  std::lock_guard lock(m_Lock);
  const std::string path = LocalPath(pathIn);
  const std::int64_t now = qplat::Now();
  const bool ignoreCase = m_PathStyle.ignoreCase;
  std::string name = path + kBackupMark + BackupDate(now);

  SBackupItem* giveUp = nullptr;  // the oldest of three backups, dropped once the new one exists
  if (checkExisting) {
    const std::vector<SBackupItem*> backups = FindRecords(path, kFindBackupsOf).m_Backups;
    char digit = 0;
    for (SBackupItem* b : backups) {
      if (!digit && BeginsWith(b->m_Path, name, ignoreCase)) {
        digit = b->m_Path.size() > name.size() ? char(b->m_Path.back() + 1) : '1';
        if (digit < '1' || digit > '9') digit = '1';
      }
      if (b->m_Transfer == m_TransferHeader.m_TransferId && qplat::Exists(b->m_Path) &&
          CompareFiles(b->m_Path, path) == 0)
        return 2;
    }
    if (digit) name += digit;
    if (backups.size() >= kMaxBackupsPerPath) giveUp = backups[kMaxBackupsPerPath - 1];
  }

  // Move aside, never over anything: a taken name gets a counter.
  std::string target = name;
  int rc = qplat::RenameNoReplace(path, target);
  for (int counter = 1; rc == qplat::kErrAlreadyExists || rc == qplat::kErrFileExists; ++counter) {
    if (counter > kMaxBackupCounter) return 0;
    target = name + std::to_string(counter);
    rc = qplat::RenameNoReplace(path, target);
  }
  if (rc != qplat::kErrNone) return 0;

  // Only now that the new backup exists does the oldest one give way, so a failed
  // move never costs an older backup.
  std::unique_ptr<SBackupItem> record;
  if (giveUp) {
    const int pos = FindRecords(giveUp->m_Path, kFindBackupPath).m_Position;
    if (pos >= 0) {
      int del = qplat::RemoveTree(giveUp->m_Path);
      if (del == qplat::kErrNone || del == qplat::kErrFileNotFound) {
        record = std::move(m_BackupItems[std::size_t(pos)]);
        m_BackupItems.erase(m_BackupItems.begin() + pos);
      }
    }
  }
  if (!record) record = std::make_unique<SBackupItem>();
  record->m_Path = target;
  if (backupPath) *backupPath = target;
  record->m_Time = now;
  record->m_Transfer = m_TransferHeader.m_TransferId;
  m_BackupItems.push_front(std::move(record));
  m_Modified = true;
  return 1;
}

std::string CKORDEXDoc::FindLatestBackup(const std::string& pathIn) {
  std::lock_guard lock(m_Lock);
  const std::string path = LocalPath(pathIn);
  for (SBackupItem* b : FindRecords(path, kFindBackupsOf).m_Backups)
    if (b->m_Transfer == m_TransferHeader.m_TransferId && qplat::Exists(b->m_Path)) return b->m_Path;
  return {};
}
