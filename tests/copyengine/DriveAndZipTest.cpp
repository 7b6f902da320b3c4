// Drive mode of the copy and zip workers, extraction with decisions, the encryption step.
// Archives are checked with Info-ZIP's unzip.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "RecordingSink.h"
#include "copyengine/CThreadCopy.h"
#include "copyengine/CThreadEncryp.h"
#include "copyengine/CThreadZIP.h"
#include "copyengine/CZipWriter.h"
#include "document/CKORDEXDoc.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

using namespace qcopy;
using qtest::TempDir;

namespace {

struct Panel : ICopyPanel {
  std::string folder, path;
  bool zip = false;
  std::string DestinationFolder() const override { return folder; }
  std::string DestinationPath() const override { return path; }
  bool ZipOption() const override { return zip; }
};

void AddResult(CKORDEXDoc& doc, const std::string& path, bool listed) {
  auto r = std::make_unique<CFileInfo>();
  qplat::SFileData d;
  qplat::GetFileData(path, d);
  r->SetFindData(d);
  r->m_Path = path;
  r->m_Listed = listed ? 1 : 0;
  doc.m_Results.push_back(std::move(r));
  doc.m_ResultCount = std::int32_t(doc.m_Results.size());
}

// Source tree: a.txt, F/{x.txt, y.txt, sub/z.txt}, skip.txt (not listed); y.txt unticked.
void MakeCollected(TempDir& src, CKORDEXDoc& doc) {
  src.Write("a.txt", "alpha");
  src.Write("F/x.txt", "x");
  src.Write("F/y.txt", "y");
  src.Write("F/sub/z.txt", "z");
  src.Write("skip.txt", "s");
  AddResult(doc, src / "a.txt", true);
  AddResult(doc, src / "F", true);
  AddResult(doc, src / "skip.txt", false);
  ASSERT_GE(doc.SetSelection(src / "F/y.txt", 0), 0);
}

std::vector<std::string> UnzipNames(const std::string& archive, const std::string& password) {
  auto r = qtest::RunProgram({"unzip", "-Z1", archive});
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < r.output.size()) {
    auto nl = r.output.find('\n', pos);
    if (nl == std::string::npos) nl = r.output.size();
    if (nl > pos) names.push_back(r.output.substr(pos, nl - pos));
    pos = nl + 1;
  }
  (void)password;
  return names;
}

struct Worker {
  TempDir data;
  CKORDEXDoc doc{data.path()};
  qtest::RecordingSink view, owner;
  CCopyResults results;
  Panel panel;
  template <class T>
  std::unique_ptr<T> Make() {
    auto w = std::make_unique<T>(&owner);
    w->SetView(&view);
    w->SetResults(&results);
    w->SetDocument(&doc);
    w->SetPanel(&panel);
    return w;
  }
};

}  // namespace

TEST(DriveMode, CopiesListedResultsHonouringTicksAndWritesTheLog) {
  TempDir src, drive;
  Worker w;
  MakeCollected(src, w.doc);
  w.panel.folder = drive / "USBData/2024-03-05";
  auto worker = w.Make<CThreadCopy>();
  worker->Start();
  EXPECT_FALSE(w.view.WaitIdle());
  worker->Join();
  EXPECT_EQ(drive.Read("USBData/2024-03-05/a.txt"), "alpha");
  EXPECT_EQ(drive.Read("USBData/2024-03-05/F/x.txt"), "x");
  EXPECT_FALSE(qplat::Exists(drive / "USBData/2024-03-05/F/y.txt"));
  EXPECT_EQ(drive.Read("USBData/2024-03-05/F/sub/z.txt"), "z");
  EXPECT_FALSE(qplat::Exists(drive / "USBData/2024-03-05/skip.txt"));
  CDataLogFile log;
  ASSERT_EQ(log.LoadFromFile(drive / "USBData/2024-03-05/tallow.log"), qdoc::kLoadOk);
  EXPECT_EQ(log.m_Lines, (std::vector<std::string>{"[path]" + src / "a.txt", "[path]" + src / "F"}));
  auto ev = w.view.Events();
  EXPECT_EQ(ev.front(), "item 0x10001 " + src / "a.txt");
  EXPECT_EQ(w.owner.Events(), (std::vector<std::string>{"status -3 kind 3"}));

  // the same again: everything exists; the drive side never backs up
  Worker again;
  AddResult(again.doc, src / "a.txt", true);
  AddResult(again.doc, src / "F", true);
  again.panel.folder = w.panel.folder;
  src.Write("F/x.txt", "x2");
  auto second = again.Make<CThreadCopy>();
  second->Start();
  ASSERT_TRUE(again.view.WaitIdle());
  auto failed = again.view.Failed();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0]->m_Kind, kKindToDrive);
  EXPECT_EQ(failed[0]->m_Error, qplat::kErrFileExists);
  EXPECT_EQ(failed[0]->m_Item, again.doc.m_Results[0].get());  // the document's own item
  EXPECT_EQ(failed[0]->m_Item->m_SecondPath, w.panel.folder + "/a.txt");
  EXPECT_EQ(failed[1]->m_Error, kErrFolderExists);
  // Updates on the drive side: existing files come back one by one
  failed[0]->m_State = kDecIgnore;
  failed[1]->m_State = kDecUpdates;
  second->PostDecisions(2);
  ASSERT_TRUE(again.view.WaitIdle());
  auto inside = again.view.Failed();
  ASSERT_FALSE(inside.empty());
  for (auto* r : inside) EXPECT_EQ(r->m_Kind, kKindInsideFolder | kKindToDrive);
  for (auto* r : inside) r->m_State = kDecOverwrite;
  second->PostDecisions(int(again.results.Count()));
  EXPECT_FALSE(again.view.WaitIdle());
  EXPECT_EQ(drive.Read("USBData/2024-03-05/F/x.txt"), "x2");
  EXPECT_TRUE(again.doc.m_BackupItems.empty());
}

TEST(DriveMode, NothingListedWritesAnEmptyLog) {
  TempDir drive;
  Worker w;
  w.panel.folder = drive / "dest";
  auto worker = w.Make<CThreadCopy>();
  worker->Start();
  worker->Join();
  CDataLogFile log;
  ASSERT_EQ(log.LoadFromFile(drive / "dest/tallow.log"), qdoc::kLoadOk);
  EXPECT_TRUE(log.m_Lines.empty());
}

TEST(ZipWorker, PacksListedResultsEncryptedWithTheLogLast) {
  if (!qtest::HaveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
  TempDir src, drive;
  Worker w;
  MakeCollected(src, w.doc);
  src.Write("F/sub/.hidden", "h");
  w.panel.path = drive / "2024-03-05.zip";
  auto worker = w.Make<CThreadZIP>();
  worker->SetPassword("s3cret pass");
  worker->Start();
  EXPECT_FALSE(w.view.WaitIdle());
  worker->Join();
  auto names = UnzipNames(w.panel.path, "");
  std::vector<std::string> sorted(names.begin(), names.end() - 1);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"F/", "F/sub/", "F/sub/z.txt", "F/x.txt", "a.txt"}));
  EXPECT_EQ(names.back(), "tallow.log");
  EXPECT_EQ(qtest::RunProgram({"unzip", "-P", "s3cret pass", "-tq", w.panel.path}).exitCode, 0);
  EXPECT_NE(qtest::RunProgram({"unzip", "-P", "wrong", "-tq", w.panel.path}).exitCode, 0);
  TempDir out;
  qtest::RunProgram({"unzip", "-P", "s3cret pass", "-q", w.panel.path, "-d", out.path()});
  EXPECT_EQ(out.Read("F/sub/z.txt"), "z");
  CDataLogFile log;
  ASSERT_EQ(log.LoadFromFile(out / "tallow.log"), qdoc::kLoadOk);
  EXPECT_EQ(log.m_Lines, (std::vector<std::string>{"[path]" + src / "a.txt", "[path]" + src / "F"}));
}

TEST(ZipWorker, AFileThatCannotBeAddedStopsItsFolder) {
  TempDir src, drive;
  Worker w;
  src.Write("F/sub/ok.txt", "ok");
  qplat::SFileData d;
  symlink((src / "nowhere").c_str(), (src / "F/sub/broken").c_str());
  AddResult(w.doc, src / "F", true);
  w.panel.path = drive / "a.zip";
  auto worker = w.Make<CThreadZIP>();
  worker->Start();
  ASSERT_TRUE(w.view.WaitIdle());
  auto failed = w.view.Failed();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]->m_Kind, kKindInsideFolder | kKindToDrive);
  EXPECT_EQ(failed[0]->m_Item->m_Path, src / "F/sub/broken");
  failed[0]->m_State = kDecIgnore;
  worker->PostDecisions(1);
  EXPECT_FALSE(w.view.WaitIdle());
  worker->Join();
  EXPECT_EQ(qtest::RunProgram({"unzip", "-tq", w.panel.path}).exitCode, 0);
}

TEST(ZipWorker, ExtractsWithDecisionsAndNeverWritesOutsideTheTarget) {
  TempDir src, dst;
  const std::string archive = src / "in.zip";
  {
    CZipWriter zw;
    ASSERT_EQ(zw.Create(archive), kZipOk);
    zw.AddFolderEntry("d/");
    zw.AddData("d/a.txt", "new a");
    zw.AddData("d/sub/b.txt", "new b");
    zw.AddData("f.txt", "new f");
    ASSERT_EQ(zw.Close(), kZipOk);
  }
  {
    Worker w;
    auto worker = w.Make<CThreadZIP>();
    worker->m_Text = archive;
    EXPECT_EQ(worker->AddItem(archive + "/d", dst / "d", 1, 0), 0);
    EXPECT_EQ(worker->AddItem(archive + "/f.txt", dst / "f.txt", 1, 0), 1);
    EXPECT_EQ(worker->AddItem(src / "other.zip/x", dst / "x", 1, 0), -1);
    worker->Start();
    EXPECT_FALSE(w.view.WaitIdle());
    worker->Join();
    EXPECT_EQ(dst.Read("d/sub/b.txt"), "new b");
    EXPECT_EQ(dst.Read("f.txt"), "new f");
  }
  // again: the folder exists (one record, nothing extracted), the file exists
  qtest::WriteFile(dst / "d/a.txt", "changed a");
  qtest::WriteFile(dst / "f.txt", "changed f");
  Worker w;
  auto worker = w.Make<CThreadZIP>();
  worker->m_Text = archive;
  worker->AddItem(archive + "/d", dst / "d", 1, 0);
  worker->AddItem(archive + "/f.txt", dst / "f.txt", 1, 0);
  worker->Start();
  ASSERT_TRUE(w.view.WaitIdle());
  auto failed = w.view.Failed();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0]->m_Error, kErrFolderExists);
  EXPECT_EQ(failed[1]->m_Error, qplat::kErrFileExists);
  EXPECT_EQ(dst.Read("d/a.txt"), "changed a");
  failed[0]->m_State = kDecBackupFolder;
  failed[1]->m_State = kDecOverwriteRestorable;
  worker->PostDecisions(2);
  EXPECT_FALSE(w.view.WaitIdle());
  worker->Join();
  EXPECT_EQ(dst.Read("d/a.txt"), "new a");
  EXPECT_EQ(dst.Read("f.txt"), "new f");
  ASSERT_EQ(w.doc.m_BackupItems.size(), 2u);
  EXPECT_EQ(qtest::ReadFile(w.doc.FindLatestBackup(dst / "f.txt")), "changed f");
  EXPECT_EQ(qtest::ReadFile(w.doc.FindLatestBackup(dst / "d") + "/a.txt"), "changed a");

  // a hostile archive: a name that climbs out of the folder is refused and reported
  if (!qtest::HaveProgram("python3")) return;
  const std::string evil = src / "evil.zip";
  qtest::RunProgram({"python3", "-c",
                     "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\nz.writestr('e/ok','ok')\n"
                     "z.writestr('e/../../escaped','bad')\nz.close()",
                     evil});
  Worker h;
  auto hw = h.Make<CThreadZIP>();
  hw->m_Text = evil;
  hw->AddItem(evil + "/e", dst / "out/e", 1, 0);
  hw->Start();
  ASSERT_TRUE(h.view.WaitIdle());
  EXPECT_EQ(dst.Read("out/e/ok"), "ok");
  EXPECT_FALSE(qplat::Exists(dst / "escaped"));
  EXPECT_FALSE(qplat::Exists(dst / "out/escaped"));
  ASSERT_EQ(h.view.Failed().size(), 1u);
  EXPECT_EQ(h.view.Failed()[0]->m_Error, kZipUnsafeName);
}

TEST(ZipWorker, ArchiveComparisonWithinTheDosStep) {
  TempDir dir;
  Worker w;
  auto worker = w.Make<CThreadZIP>();
  SZipEntry e;
  e.lastWrite = qplat::FileTimeFromUnix(1700000000, 0);
  e.size = 10;
  const std::string f = dir.Write("t", "12345");
  qplat::SetFileTimes(f, e.lastWrite + 5000000, e.lastWrite + 5000000);
  EXPECT_EQ(worker->ArchiveCompare(e, f), 0);  // half a second apart, other size: the same
  qplat::SetFileTimes(f, e.lastWrite, e.lastWrite);
  EXPECT_EQ(worker->ArchiveCompare(e, f), -2);
  qplat::SetFileTimes(f, e.lastWrite + 100000000, e.lastWrite + 100000000);
  EXPECT_EQ(worker->ArchiveCompare(e, f), -1);
  EXPECT_EQ(worker->ArchiveCompare(e, dir / "missing"), -4);
}

TEST(EncryptStep, WaitsAndEndsEarlyWhenStopped) {
  Worker w;
  auto step = w.Make<CThreadEncryp>();
  EXPECT_EQ(step->AddItem("a", "b", 1, 0), 0);
  const auto t0 = std::chrono::steady_clock::now();
  step->Start();
  step->Stop();
  step->Join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_EQ(w.view.Events().back(), "status 22 kind 2");
}

TEST(ZipWorker, AnArchiveInsideAPackedFolderIsNotPackedAndAStoppedPackingLeavesNone) {
  TempDir src;
  Worker w;
  src.Write("F/a.txt", "a");
  src.Write("F/b.txt", "b");
  AddResult(w.doc, src / "F", true);
  w.panel.path = src / "F/out.zip";
  {
    auto worker = w.Make<CThreadZIP>();
    worker->Start();
    EXPECT_FALSE(w.view.WaitIdle());
    worker->Join();
    CZipReader r;
    ASSERT_EQ(r.Open(w.panel.path), kZipOk);
    std::vector<std::string> names;
    for (const auto& e : r.Entries()) names.push_back(e.name);
    EXPECT_EQ(names.back(), "tallow.log");
    names.pop_back();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"F/", "F/a.txt", "F/b.txt"}));
  }
  // Stopped as soon as the first item starts: no archive and no temporary file.
  struct StopOnStart : qtest::RecordingSink {
    CThread* worker = nullptr;
    void OnItemStatus(int code, CFileInfo* item) override {
      qtest::RecordingSink::OnItemStatus(code, item);
      if (code == kStatusDriveStarted && worker) worker->Stop();
    }
  } stopper;
  TempDir drive;
  w.panel.path = drive / "stopped.zip";
  auto worker = w.Make<CThreadZIP>();
  stopper.worker = worker.get();
  worker->SetView(&stopper);
  worker->Start();
  stopper.WaitIdle();
  worker->Join();
  EXPECT_FALSE(qplat::Exists(w.panel.path));
  std::vector<qplat::SFileData> left;
  qplat::ListFolder(drive.path(), left);
  EXPECT_TRUE(left.empty());
}

// Extracting with "Overwrite(Restorable)" onto a full volume: the old file is back under its
// own name, nothing stays at a backup name.
TEST(ZipWorker, FailedRestorableExtractionGivesTheOldFileBack) {
  TempDir src, place;
  const std::string archive = src / "in.zip";
  {
    CZipWriter zw;
    ASSERT_EQ(zw.Create(archive), kZipOk);
    zw.AddData("big.bin", std::string(1 << 20, 'n'));
    ASSERT_EQ(zw.Close(), kZipOk);
  }
  const std::string mnt = place.MakeDir("mnt");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  qtest::WriteFile(mnt + "/big.bin", "old");
  {
    Worker w;
    auto worker = w.Make<CThreadZIP>();
    worker->m_Text = archive;
    worker->AddItem(archive + "/big.bin", mnt + "/big.bin", 1, 0);
    worker->Start();
    ASSERT_TRUE(w.view.WaitIdle());
    auto failed = w.view.Failed();
    ASSERT_EQ(failed.size(), 1u);
    failed[0]->m_State = kDecOverwriteRestorable;
    worker->PostDecisions(1);
    EXPECT_TRUE(w.view.WaitIdle());
    EXPECT_EQ(failed[0]->m_State, kStateFailed);
    worker->Stop();
    worker->Join();
    EXPECT_TRUE(w.doc.m_BackupItems.empty());
  }
  std::vector<qplat::SFileData> left;
  qplat::ListFolder(mnt, left);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(qtest::ReadFile(mnt + "/big.bin"), "old");
  umount2(mnt.c_str(), MNT_DETACH);
}
