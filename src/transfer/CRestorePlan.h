#pragma once
// The way back: transfer sets found on a drive (folders holding "tallow.log", archives that
// hold it), their files with the places on this computer they came from, and the rules that
// keep a drive from deciding anything here. A drive's log is written by whoever had the
// drive: a destination this computer's store never recorded starts unticked, and one in a
// hidden folder of the home, outside the home or reached through a link out of its folder is
// restored only when the user ticks that row on purpose.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "copyengine/CThread.h"
#include "document/CDataLogFile.h"
#include "platform/FileTypes.h"
#include "transfer/CHashManifest.h"

class CKORDEXDoc;

namespace qtransfer {

struct STransferSet {
  std::string path;
  qplat::FileTime time = 0;
  bool archive = false;
};

// Sets at the start path and directly inside it; when there are none, those directly inside
// its parent. Oldest first.
std::vector<STransferSet> FindTransferSets(const std::string& start);

// Outcomes of CRestorePlan::Load. A log is read only when it is a regular file of at most
// qdoc::kMaxTransferLogBytes that is no link: a drive's log is anybody's.
enum : int { kSetLoaded = 0, kSetNoLog = -1, kSetLogNotPlain = -2, kSetLogTooLarge = -3 };

// Which side holds the newer copy of a row.
enum : int { kNewerSame = 0, kNewerDrive = 1, kNewerComputer = -1, kNewerMissing = 2 };

struct SRestoreRow {
  int kind = 0;  // kRowFile, or kRowArchiveFolder for a folder of an archive
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  qplat::FileTime time = 0;  // the drive's copy (newest file inside for a folder)
  std::string source;        // full path on the drive, or the entry name in an archive
  std::vector<std::string> candidates;
  std::string destination;
  bool ticked = false;
  bool unknown = false;  // this computer's store never recorded the destination
  std::string guard;     // why the row is never restored without a deliberate tick
  int newer = kNewerMissing;
  qplat::FileTime destinationTime = 0;
  std::string damaged;  // the manifest says the drive's copy is damaged
  bool IsFolder() const { return (attributes & qplat::kAttrDirectory) != 0; }
};

class CRestorePlan {
 public:
  // home: this user's home folder, the only place a drive restores into unasked.
  CRestorePlan(CKORDEXDoc& doc, std::string home);

  // Reads a set: its log, its rows, their candidates and checks. kSetLoaded, or why the set
  // gives no rows (the list stays empty).
  int Load(const STransferSet& set, const std::string& password = {});
  const STransferSet& Set() const { return m_Set; }
  std::vector<SRestoreRow>& Rows() { return m_Rows; }
  const CDataLogFile& Log() const { return m_Log; }
  const CHashManifest& Manifest() const { return m_Manifest; }

  // Chooses another destination for a row; its marks and times follow.
  void SetDestination(std::size_t row, const std::string& destination);
  // A tick set by the user on one row (the only way a guarded row is ticked).
  void SetTicked(std::size_t row, bool ticked);
  // "Sellect Newer": ticks every row that may be ticked in bulk, and on the next press
  // unticks them all. Guarded and damaged rows are left unticked.
  void ToggleAll();
  // Ticks exactly the rows whose drive copy is newer or missing here (and may be ticked in bulk).
  void TickNewer();

  // Reads back from the drive every file of the ticked rows that the manifest names and
  // unticks rows whose copy is damaged. Long: not for the window's thread. Returns the number
  // of damaged rows.
  int CheckDamage(const std::atomic<bool>& stop);

  // A worker that restores the ticked rows (copy worker for a folder set, zip worker for an
  // archive), not started; null when no row is ticked.
  std::unique_ptr<CThread> MakeWorker(ICopySink* owner, ICopySink* view, CCopyResults* results,
                                      const std::string& password = {});

  // The checks, for one destination.
  static std::string GuardReason(const std::string& destination, const std::string& home);
  static bool RecordedHere(CKORDEXDoc& doc, const std::string& path);

 private:
  void FillFolder();
  int FillArchive(const std::string& password);
  void Evaluate(SRestoreRow& row);
  std::vector<std::string> Candidates(const std::string& key);

  CKORDEXDoc& m_Doc;
  std::string m_Home;
  STransferSet m_Set;
  CDataLogFile m_Log;
  CHashManifest m_Manifest;
  std::vector<SRestoreRow> m_Rows;
  bool m_AllTicked = false;
};

}  // namespace qtransfer
