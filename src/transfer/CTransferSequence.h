#pragma once
// The one-key transfer of the collected selection to a drive: the zip worker (ZIP, with a
// password when Encrypt is on) or the copy worker, then the flush of the drive, the hash
// manifest, Verify and Safely Remove. The workers report to the view through this object;
// the steps after the worker run on a thread of their own, never on the window's.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "copyengine/CCopyResults.h"
#include "copyengine/CThread.h"
#include "copyengine/ICopySink.h"
#include "platform/Drives.h"
#include "transfer/CHashManifest.h"

class CKORDEXDoc;

namespace qtransfer {

struct STransferOptions {
  bool zip = false;
  bool encrypt = false;
  bool verify = false;
  bool safelyRemove = false;
};
// Encryption exists only inside the archive: Encrypt turns ZIP on.
STransferOptions Normalise(STransferOptions o);

struct STransferSummary {
  bool stopped = false;
  int written = 0;     // listed items that reached the drive whole
  int notWritten = 0;  // items left failed, ignored or not reached
  int verifyFailures = 0;
  int unverified = 0;     // files written that Verify could not check (their source gave no hash)
  bool verified = false;  // Verify ran over everything written
  bool removed = false;   // the drive was removed safely
  std::string removeMessage;
  std::string text;  // the caption the view shows at the end
};

// What the sequence tells the bar and the view; called on the sequence's and the worker's
// threads: a window queues the calls to its own thread.
class ITransferReport {
 public:
  virtual ~ITransferReport() = default;
  // A step becomes active (true) or is done (false).
  virtual void OnStep(int step, bool active) = 0;
  // What is happening after the worker: "Writing to the drive…", "Verifying …".
  virtual void OnStage(const std::string& text) = 0;
  // Verify found the copy of a file (or an archive entry) that differs from what was sent.
  virtual void OnVerifyFailed(const std::string& source, const std::string& target, const std::string& why) = 0;
  virtual void OnFinished(const STransferSummary& summary) = 0;
  // Safely Remove is next: whoever shows the drive lets go of it (panes leave it) and takes its
  // going for a safe removal, then calls ready (on any thread). The drive is ejected after.
  virtual void OnRemoving(const qplat::SDriveInfo& drive, std::function<void()> ready) {
    (void)drive;
    ready();
  }
};

class CTransferSequence : private ICopySink, private ICopyPanel {
 public:
  CTransferSequence(CKORDEXDoc& doc, qplat::IDriveFacility& drives, ITransferReport& report);
  ~CTransferSequence() override;
  CTransferSequence(const CTransferSequence&) = delete;
  CTransferSequence& operator=(const CTransferSequence&) = delete;

  bool Running() const { return m_Running.load(); }
  // Starts the transfer into destination (a folder for a copy, the archive's path for ZIP).
  // view receives the worker's reports. Returns 1 when a worker was started, 0 when it
  // could not be, and -1 when a transfer is already running (nothing happens then).
  int Start(const STransferOptions& options, const qplat::SDriveInfo& drive, const std::string& destination,
            const std::string& password, ICopySink* view);
  // Stops the worker and the steps after it; the summary says what was written.
  void Stop();
  // The running worker (for the decisions), or null.
  CThread* Worker() const { return m_Worker.get(); }
  CCopyResults& Results() { return *m_Results; }
  const STransferOptions& Options() const { return m_Options; }
  const std::string& Destination() const { return m_Destination; }
  // Waits for the sequence to end (tests, closing).
  void Wait();

  // A default destination below a drive's root: a dated folder, or a dated archive with zip.
  static std::string DefaultDestination(const std::string& root, bool zip, std::int64_t unixSeconds);

 private:
  // ICopySink: the worker's reports pass through to the view; the end comes to the owner.
  void OnResult(SCopyResult* result) override;
  void OnItemStatus(int code, CFileInfo* item) override;
  void OnThreadStatus(int code, int kind) override;
  void OnCopyProgress(std::uint64_t bytes) override;
  void OnFileSize(std::uint64_t size) override;
  void OnWaiting(int kind) override;
  void OnCreated(const std::string& path) override;
  // ICopyPanel
  std::string DestinationFolder() const override { return m_Destination; }
  std::string DestinationPath() const override { return m_Destination; }
  bool ZipOption() const override { return m_Options.zip; }

  void Finish();  // on the finisher thread
  // Tells the report the drive is about to go and waits until it let go of it (or a stop).
  void LetGoOfTheDrive();
  // The manifest's hashes are taken while the copy goes on: each file the worker wrote is
  // hashed from its source (still in the page cache) on a thread of its own, off the path of
  // the copy, which waits for the drive.
  void HashLoop();
  void EndHashing();
  bool HashEntry(const std::string& target, SManifestEntry& e);
  // 0, or the error that kept the manifest from being saved. unhashed: the files written that
  // have no entry, since their source could not be hashed.
  int WriteManifest(CHashManifest& manifest, int& unhashed);
  // Flushes the drive: 0, or the error of a write to it that failed since the start.
  int FlushDrive();
  int VerifyCopy(const CHashManifest& manifest);
  int VerifyArchive();
  std::string SourceOf(const std::string& target) const;
  bool Stopped() const { return m_Stop.load(); }

  CKORDEXDoc& m_Doc;
  qplat::IDriveFacility& m_Drives;
  ITransferReport& m_Report;
  std::unique_ptr<CCopyResults> m_Results;
  std::unique_ptr<CThread> m_Worker;
  std::thread m_Finisher;
  std::atomic<bool> m_Running{false};
  std::atomic<bool> m_Stop{false};
  std::atomic<ICopySink*> m_View{nullptr};
  STransferOptions m_Options;
  qplat::SDriveInfo m_Drive;
  std::string m_Destination;
  std::string m_Password;             // kept in memory for Verify of an encrypted archive, cleared at the end
  std::vector<std::string> m_Listed;  // sources of the listed results when the transfer began
  std::function<int()> m_Flush;       // the drive's flush, watching its writes since the start

  std::thread m_Hasher;
  std::mutex m_HashLock;
  std::condition_variable m_HashCv;
  std::deque<std::string> m_ToHash;                // written, not hashed yet
  std::map<std::string, SManifestEntry> m_Hashed;  // target path -> its source's entry
  bool m_HashEnd = false;

  struct SLetGo {
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
  };

  mutable std::mutex m_Lock;
  std::shared_ptr<SLetGo> m_LetGo;     // while the report lets go of the drive (a stop wakes it)
  std::vector<std::string> m_Created;  // files the worker wrote
  int m_Done = 0;                      // items reported copied
};

}  // namespace qtransfer
