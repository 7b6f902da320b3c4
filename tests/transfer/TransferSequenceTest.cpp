// The one-key transfer with the drive double: copy with a manifest, a Verify that reads back
// from the drive and catches a copy damaged after it was written, ZIP with Encrypt as the only
// worker, and ends that never call a transfer complete that was not written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "TransferHelpers.h"
#include "copyengine/CZipReader.h"
#include "support/ChildProcess.h"
#include "support/FakeDrives.h"
#include "support/TempDir.h"
#include "support/TmpfsVolume.h"
#include "transfer/CHashManifest.h"
#include "platform/Errors.h"
#include "transfer/TransferConstants.h"

using namespace qtransfer;
using qtest::TempDir;

namespace {

struct Fixture {
  TempDir src, drive, data;
  CKORDEXDoc doc{data.path()};
  qtest::FakeDrives drives;
  qtest::RecordingReport report;
  qtest::IgnoringView view;
  CTransferSequence seq{doc, drives, report};
  qplat::SDriveInfo stick;

  // root: the drive's own volume (the folder drive by default)
  explicit Fixture(const std::string& root = {}) {
    src.Write("a.txt", "alpha");
    src.Write("F/x.txt", std::string(200000, 'x'));
    src.Write("F/sub/z.txt", "zed");
    qtest::AddResult(doc, src / "a.txt");
    qtest::AddResult(doc, src / "F");
    drives.Plug(root.empty() ? drive.path() : root, 1ull << 30, 1ull << 29);
    stick = drives.Drives().front();
    view.worker = [this] { return seq.Worker(); };
  }
};

// Answers the failures with Retry once the set's folder has gone from the drive: the copy
// worker makes the folder again on its retry path.
class RetryAfterTheFolderWent : public ICopySink {
 public:
  std::function<CThread*()> worker;
  std::string folder;
  void OnResult(SCopyResult* r) override {
    if (r->m_State == qcopy::kStateFailed) m_Failed.push_back(r);
  }
  void OnItemStatus(int, CFileInfo*) override {}
  void OnThreadStatus(int, int) override {}
  void OnWaiting(int) override {
    std::filesystem::remove_all(folder);
    for (SCopyResult* r : m_Failed) r->m_State = qcopy::kDecRetry;
    const int n = int(m_Failed.size());
    m_Failed.clear();
    worker()->PostDecisions(n);
  }

 private:
  std::vector<SCopyResult*> m_Failed;  // the worker's thread only
};

}  // namespace

TEST(TransferSequence, CopyIsFlushedHashedVerifiedAndTheDriveRemoved) {
  Fixture f;
  const std::string dest = f.drive / "set1";
  ASSERT_EQ(f.seq.Start({false, false, true, true}, f.stick, dest, "", &f.view), 1);
  EXPECT_EQ(f.seq.Start({false, false, true, true}, f.stick, dest, "", &f.view), -1);  // running: nothing
  ASSERT_TRUE(f.report.WaitFinished());
  f.seq.Wait();
  EXPECT_EQ(qtest::ReadFile(dest + "/a.txt"), "alpha");
  EXPECT_EQ(qtest::ReadFile(dest + "/F/sub/z.txt"), "zed");
  EXPECT_TRUE(qplat::IsFile(dest + "/tallow.log"));
  CHashManifest m;
  ASSERT_TRUE(m.Load(dest + "/" + kManifestName));
  EXPECT_EQ(m.Entries().size(), 3u);
  ASSERT_TRUE(m.Find("F/x.txt"));
  EXPECT_EQ(m.Find("F/x.txt")->size, 200000u);
  const auto s = f.report.Summary();
  EXPECT_EQ(s.text, "Copy completed");
  EXPECT_TRUE(s.verified);
  EXPECT_EQ(s.verifyFailures, 0);
  EXPECT_TRUE(s.removed);
  EXPECT_EQ(f.drives.Calls(), (std::vector<std::string>{"eject+power " + f.drive.path()}));
  // the steps in order: copy, flush, verify, remove; "Writing to the drive" before Verify
  const auto ev = f.report.Events();
  std::vector<std::string> steps;
  for (const auto& e : ev)
    if (e.rfind("step", 0) == 0 || e.rfind("stage Writing", 0) == 0) steps.push_back(e);
  EXPECT_EQ(steps, (std::vector<std::string>{"step 3 active", "step 3 done", "stage Writing to the drive\u2026",
                                             "step 4 active", "step 4 done", "step 5 active", "step 5 done"}));
}

TEST(TransferSequence, VerifyCatchesACopyDamagedOnTheDriveAndKeepsTheDrive) {
  Fixture f;
  const std::string dest = f.drive / "set1";
  // the copy on the drive goes bad after it was written and hashed
  f.report.m_OnStep = [&](int step, bool active) {
    if (step == kStepVerify && active) {
      std::string bytes = qtest::ReadFile(dest + "/F/x.txt");
      bytes[1000] ^= 1;
      qtest::WriteFile(dest + "/F/x.txt", bytes);
    }
  };
  ASSERT_EQ(f.seq.Start({false, false, true, true}, f.stick, dest, "", &f.view), 1);
  ASSERT_TRUE(f.report.WaitFinished());
  const auto s = f.report.Summary();
  EXPECT_EQ(s.verifyFailures, 1);
  EXPECT_NE(s.text, "Copy completed");
  EXPECT_FALSE(s.removed);
  EXPECT_TRUE(f.drives.Calls().empty());
  bool seen = false;
  for (const auto& e : f.report.Events())
    seen |= e.rfind("verify failed " + dest + "/F/x.txt <- " + f.src / "F/x.txt", 0) == 0;
  EXPECT_TRUE(seen);
}

TEST(TransferSequence, ZipWithEncryptRunsOnlyTheZipWorkerAndVerifiesEveryEntry) {
  Fixture f;
  const std::string archive = f.drive / "set.zip";
  // Encrypt without ZIP: encryption lives in the archive, so an archive is written
  ASSERT_EQ(f.seq.Start({false, true, true, false}, f.stick, archive, "s3cret", &f.view), 1);
  ASSERT_TRUE(f.report.WaitFinished());
  f.seq.Wait();
  const auto s = f.report.Summary();
  EXPECT_EQ(s.text, "Copy completed");
  EXPECT_TRUE(s.verified);
  EXPECT_EQ(s.written, 2);
  std::vector<std::string> steps;
  for (const auto& e : f.report.Events())
    if (e.rfind("step", 0) == 0) steps.push_back(e);
  EXPECT_EQ(steps,
            (std::vector<std::string>{"step 1 active", "step 1 done", "step 2 done", "step 4 active", "step 4 done"}));
  if (qtest::HaveProgram("unzip")) {
    auto t = qtest::RunProgram({"unzip", "-t", "-P", "s3cret", archive});
    EXPECT_EQ(t.exitCode, 0) << t.output;
    EXPECT_NE(t.output.find("F/sub/z.txt"), std::string::npos);
    EXPECT_NE(t.output.find("tallow.log"), std::string::npos);
  }
}

TEST(TransferSequence, NothingWrittenIsNeverCalledComplete) {
  Fixture f;
  // the destination lies below a file: no folder can be made there
  f.drive.Write("blocker", "file");
  ASSERT_EQ(f.seq.Start({false, false, true, false}, f.stick, f.drive / "blocker/set", "", &f.view), 1);
  ASSERT_TRUE(f.report.WaitFinished());
  auto s = f.report.Summary();
  EXPECT_NE(s.text, "Copy completed");
  EXPECT_EQ(s.notWritten, 2);
  EXPECT_EQ(s.written, 0);

  // an archive that cannot be created
  qtest::RecordingReport report2;
  CTransferSequence seq2(f.doc, f.drives, report2);
  qtest::IgnoringView view2;
  view2.worker = [&] { return seq2.Worker(); };
  ASSERT_EQ(seq2.Start({true, false, false, false}, f.stick, f.drive / "blocker/a.zip", "", &view2), 1);
  ASSERT_TRUE(report2.WaitFinished());
  EXPECT_EQ(report2.Summary().text, "The archive could not be written to the drive.");
}

TEST(TransferSequence, StoppedTransferSaysSo) {
  Fixture f;
  for (int i = 0; i < 40; ++i) f.src.Write("G/f" + std::to_string(i), std::string(100000, 'g'));
  qtest::AddResult(f.doc, f.src / "G");
  f.report.m_OnStep = nullptr;
  ASSERT_EQ(f.seq.Start({false, false, true, true}, f.stick, f.drive / "s", "", &f.view), 1);
  f.seq.Stop();
  ASSERT_TRUE(f.report.WaitFinished());
  const auto s = f.report.Summary();
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(s.text.rfind("Transfer stopped", 0), 0u) << s.text;
  EXPECT_FALSE(s.removed);
}

// The files reached the drive, but what comes after them did not: the drive failed the
// flush, or it was full for the transfer log or the manifest. The end says so, with the
// reason, and is never "Copy completed".
TEST(TransferSequence, FailuresAfterTheFilesAreToldWithTheirReason) {
  const std::string io = qplat::ErrorText(qplat::ErrorFromErrno(EIO));
  const std::string full = qplat::ErrorText(qplat::ErrorFromErrno(ENOSPC));
  struct Case {
    const char* name;
    int entries;  // > 0: the drive is a volume with room for this many entries
    bool flushFails;
    std::string expect;
  };
  // the copy makes 6 entries (the set's folder, a.txt, F, F/x.txt, F/sub, F/sub/z.txt)
  const Case cases[] = {
      {"flush", 0, true, "writing to the drive failed (" + io + ")"},
      {"log and manifest", 7, false,
       "the transfer log could not be saved (" + full + "); the hash manifest could not be saved (" + full + ")"},
      {"manifest", 8, false, "the hash manifest could not be saved (" + full + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // a drive full before the transfer has written all it writes
    std::unique_ptr<qtest::TmpfsVolume> volume;
    if (c.entries > 0) {
      volume = std::make_unique<qtest::TmpfsVolume>("nr_inodes=" + std::to_string(c.entries));
      if (!volume->Ok()) {
        std::printf("[ skipped ] %s: %s\n", c.name, volume->Why().c_str());
        continue;
      }
    }
    Fixture f(volume ? volume->Path() : std::string());
    if (c.flushFails) f.drives.m_WriteError = qplat::ErrorFromErrno(EIO);
    const std::string dest = f.drives.Drives().front().root + "/set1";
    ASSERT_EQ(f.seq.Start({false, false, true, true}, f.stick, dest, "", &f.view), 1);
    ASSERT_TRUE(f.report.WaitFinished());
    f.seq.Wait();
    EXPECT_EQ(qtest::ReadFile(dest + "/F/sub/z.txt"), "zed");
    const auto s = f.report.Summary();
    EXPECT_EQ(s.text, "Copy ended: " + c.expect + ".");
    // a drive whose writes failed stays in; the others go as asked
    EXPECT_EQ(s.removed, !c.flushFails);
  }

  // the archive's log: the data folder (where it is made before it goes in) refuses it
  Fixture f;
  f.data.MakeDir("tallow.log");
  ASSERT_EQ(f.seq.Start({true, false, false, false}, f.stick, f.drive / "set.zip", "", &f.view), 1);
  ASSERT_TRUE(f.report.WaitFinished());
  f.seq.Wait();
  const std::string text = f.report.Summary().text;
  EXPECT_EQ(text.rfind("Copy ended: the transfer log could not be saved (", 0), 0u) << text;
}

// Verify vouches only for what it read back: a file with no hash of its source counts as not
// verified, and a file the copy wrote on its retry path is hashed and checked like the rest.
TEST(TransferSequence, VerifyVouchesOnlyForTheFilesItChecked) {
  {
    // a link inside a folder: the copy holds what it shows; its source is not hashed through it
    Fixture f;
    ASSERT_EQ(::symlink("../a.txt", (f.src / "F/link.txt").c_str()), 0);
    const std::string dest = f.drive / "set1";
    ASSERT_EQ(f.seq.Start({false, false, true, false}, f.stick, dest, "", &f.view), 1);
    ASSERT_TRUE(f.report.WaitFinished());
    f.seq.Wait();
    EXPECT_EQ(qtest::ReadFile(dest + "/F/link.txt"), "alpha");
    const auto s = f.report.Summary();
    EXPECT_EQ(s.unverified, 1);
    EXPECT_FALSE(s.verified);
    EXPECT_EQ(s.text, "Copy ended: 1 not verified.");
  }
  {
    TempDir src, drive, data;
    CKORDEXDoc doc{data.path()};
    qtest::AddResult(doc, src.Write("a.txt", "alpha"));
    drive.Write("set/a.txt", "an older a.txt");  // met on the drive: the user is asked
    qtest::FakeDrives drives;
    drives.Plug(drive.path(), 1ull << 30, 1ull << 29);
    qtest::RecordingReport report;
    CTransferSequence seq{doc, drives, report};
    RetryAfterTheFolderWent view;
    view.worker = [&] { return seq.Worker(); };
    view.folder = drive / "set";
    ASSERT_EQ(seq.Start({false, false, true, false}, drives.Drives().front(), drive / "set", "", &view), 1);
    ASSERT_TRUE(report.WaitFinished());
    seq.Wait();
    EXPECT_EQ(qtest::ReadFile(drive / "set/a.txt"), "alpha");
    CHashManifest m;
    ASSERT_TRUE(m.Load(drive / "set" + "/" + kManifestName));
    EXPECT_TRUE(m.Find("a.txt"));
    const auto s = report.Summary();
    EXPECT_TRUE(s.verified);
    EXPECT_EQ(s.text, "Copy completed");
  }
}
