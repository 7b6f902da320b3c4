// The copy worker in list mode on real folders: first pass, every decision, undo.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "RecordingSink.h"
#include "copyengine/CThreadCopy.h"
#include "copyengine/CUndoList.h"
#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "support/TempDir.h"
#include "support/TmpfsVolume.h"
#include <climits>
#include <fcntl.h>
#include <unistd.h>

using namespace qcopy;
using qtest::TempDir;

namespace {

// Every path below a folder with its contents ("<dir>" for folders).
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& rel = "") {
  std::map<std::string, std::string> out;
  std::vector<qplat::SFileData> list;
  qplat::ListFolder(rel.empty() ? root : root + "/" + rel, list);
  for (auto& d : list) {
    std::string r = rel.empty() ? d.name : rel + "/" + d.name;
    if (d.IsFolder()) {
      out[r] = "<dir>";
      auto sub = Snapshot(root, r);
      out.insert(sub.begin(), sub.end());
    } else {
      out[r] = qtest::ReadFile(root + "/" + r);
    }
  }
  return out;
}

// One copy job in list mode with its document, view and results.
struct Job {
  TempDir data;
  CKORDEXDoc doc{data.path()};
  qtest::RecordingSink view, owner;
  CCopyResults results;
  std::unique_ptr<CThreadCopy> worker;

  Job() {
    STransferHeader h;
    h.m_Magic = qdoc::kTransferMagic;
    h.m_TransferId = 4242;
    doc.AdoptTransfer(h);
    worker = std::make_unique<CThreadCopy>(&owner);
    worker->SetView(&view);
    worker->SetResults(&results);
    worker->SetDocument(&doc);
  }
  // Starts the pass; true when the worker then waits for decisions.
  bool Start() {
    worker->Start();
    return view.WaitIdle();
  }
  // Sets one decision on every failed record and runs a phase.
  bool Decide(int decision) {
    for (SCopyResult* r : view.Failed()) r->m_State = decision;
    worker->PostDecisions(int(results.Count()));
    return view.WaitIdle();
  }
  std::vector<std::string> Records() {
    return std::vector<std::string>(doc.m_ChangeRecords.begin(), doc.m_ChangeRecords.end());
  }
};

}  // namespace

TEST(CopyWorker, FirstPassCopiesNewItemsAndRecordsThem) {
  TempDir src, dst;
  src.Write("a.txt", "alpha");
  qtest::SetMtime(src / "a.txt", 1600000000);
  src.Write("f/x.txt", "x");
  src.Write("f/sub/z.txt", "zz");
  src.Write("f/.hidden", "skipped");
  src.MakeDir("empty");
  Job job;
  EXPECT_EQ(job.worker->AddItem(src / "a.txt", dst / "a.txt", 1, 7), 0);
  EXPECT_EQ(job.worker->AddItem(src / "f", dst / "f", 1, 8), 1);
  EXPECT_EQ(job.worker->AddItem(src / "empty", dst / "deep/empty", 1, 9), 2);
  EXPECT_EQ(job.worker->TotalSize(), 8u);  // names beginning with '.' are not counted
  EXPECT_FALSE(job.Start());
  job.worker->Join();

  EXPECT_EQ(dst.Read("a.txt"), "alpha");
  qplat::SFileData d;
  qplat::GetFileData(dst / "a.txt", d);
  EXPECT_EQ(qplat::UnixFromFileTime(d.lastWriteTime), 1600000000);
  EXPECT_EQ(dst.Read("f/sub/z.txt"), "zz");
  EXPECT_FALSE(qplat::Exists(dst / "f/.hidden"));
  EXPECT_TRUE(qplat::IsFolder(dst / "deep/empty"));
  EXPECT_EQ(job.results.Count(), 0u);
  EXPECT_EQ(job.Records(),
            (std::vector<std::string>{"[pathn]" + dst / "a.txt", "[pathd]" + dst / "f", "[pathD]" + dst / "f/x.txt",
                                      "[pathd]" + dst / "f/sub", "[pathD]" + dst / "f/sub/z.txt",
                                      "[pathd]" + dst / "deep", "[pathd]" + dst / "deep/empty"}));
  EXPECT_TRUE(qplat::Exists(job.data / "data.sur"));  // the document was saved
  auto ev = job.view.Events();
  ASSERT_GE(ev.size(), 4u);
  EXPECT_EQ(ev[0], "item 0x20001 " + src / "a.txt");
  EXPECT_EQ(ev[1], "size 5");
  EXPECT_EQ(ev[2], "item 0x20002 " + src / "a.txt");
  EXPECT_EQ(ev.back(), "status 22 kind 3");
  EXPECT_EQ(job.owner.Events(), (std::vector<std::string>{"status -3 kind 3"}));
}

TEST(CopyWorker, QueueingRefusesEqualPathsFoldersIntoThemselvesAndMissingSources) {
  TempDir src;
  src.Write("f/a", "a");
  Job job;
  EXPECT_EQ(job.worker->AddItem(src / "f", src / "f", 1, 0), 0);
  EXPECT_EQ(job.worker->Message(), kTextSameFolder);
  EXPECT_EQ(job.worker->AddItem(src / "f", src / "f/inner", 1, 0), 0);
  EXPECT_EQ(job.worker->Message(), kTextIntoItself);
  // the same through a link to the folder, through "..", and from a link to it
  ASSERT_EQ(symlink((src / "f").c_str(), (src / "link").c_str()), 0);
  EXPECT_EQ(job.worker->AddItem(src / "f", src / "link/inner", 1, 0), 0);
  EXPECT_EQ(job.worker->AddItem(src / "f", src / "f/new/../x", 1, 0), 0);
  EXPECT_EQ(job.worker->AddItem(src / "link", src / "f/inner", 1, 0), 0);
  EXPECT_EQ(job.worker->Message(), kTextIntoItself);
  EXPECT_EQ(job.worker->AddItem(src / "missing", src / "x", 1, 0), -1);
  EXPECT_TRUE(job.worker->Items().empty());
  // drive mode: a listed folder that holds the destination is refused as well
  EXPECT_EQ(job.worker->CopyItem(src / "f", src / "f/drive", CDF_FOLDER), -1);
  EXPECT_EQ(job.worker->Message(), kTextIntoItself);
  EXPECT_FALSE(qplat::Exists(src / "f/drive"));
}

// A tree whose whole paths are longer than the system allows is copied whole, from the
// folders held open; a part that cannot be copied is a failure of its own, never a success.
namespace {

// Opens the folder rel (parts separated by '/') below root from held folders.
qplat::CFolderHandle OpenDeep(const std::string& root, const std::string& rel) {
  qplat::CFolderHandle r;
  if (r.Open(root) != 0) return r;
  for (std::size_t i = 0;;) {
    const std::size_t j = rel.find('/', i);
    qplat::CFolderHandle next;
    if (next.OpenIn(r, rel.substr(i, j == std::string::npos ? std::string::npos : j - i)) != 0) return next;
    r = std::move(next);
    if (j == std::string::npos) return r;
    i = j + 1;
  }
}

bool WriteIn(const qplat::CFolderHandle& h, const char* name, const std::string& data) {
  const int fd = openat(h.Fd(), name, O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, data.data(), data.size()) == ssize_t(data.size());
  close(fd);
  return ok;
}

}  // namespace

// A tree deeper than a whole path can name is copied whole, and its undo removes it whole or
// keeps exactly what the user added deep inside.
TEST(CopyWorker, TreesDeeperThanAWholePathAreCopiedWholeAndUndone) {
  TempDir src;
  const std::string name(200, 'd');
  std::string rel = "top";
  {
    qplat::CFolderHandle h;
    ASSERT_EQ(h.Open(src.path()), 0);
    ASSERT_EQ(h.MakeFolder("top"), 0);
    for (int i = 0; i < 25; ++i) {
      qplat::CFolderHandle next;
      ASSERT_EQ(next.OpenIn(h, i ? name : "top"), 0);
      h = std::move(next);
      ASSERT_EQ(h.MakeFolder(name), 0);
      rel += "/" + name;
    }
    qplat::CFolderHandle last;
    ASSERT_EQ(last.OpenIn(h, name), 0);
    ASSERT_TRUE(WriteIn(last, "bottom.txt", "deep"));
  }
  ASSERT_GT((src / rel).size(), std::size_t(PATH_MAX));

  for (const bool usersFile : {false, true}) {
    SCOPED_TRACE(usersFile ? "with a file of the user's deep inside" : "untouched");
    TempDir dst;
    Job job;
    ASSERT_EQ(job.worker->AddItem(src / "top", dst / "top", 1, 0), 0);
    EXPECT_FALSE(job.Start());
    job.worker->Join();
    EXPECT_EQ(job.results.Count(), 0u);
    qplat::CFolderHandle deepest = OpenDeep(dst.path(), rel);
    ASSERT_TRUE(deepest.IsOpen());
    qplat::SFileData d;
    ASSERT_EQ(deepest.Stat("bottom.txt", d, false), 0);
    EXPECT_EQ(d.size, 4u);
    if (usersFile) {
      ASSERT_TRUE(WriteIn(deepest, "mine.txt", "mine"));
    }

    CUndoList undo(&job.doc);
    undo.Fill();
    ASSERT_EQ(undo.Rows().size(), 1u);
    undo.UndoAll();
    const SUndoRow& row = undo.Rows()[0];
    EXPECT_EQ(row.m_State, kUndoStateDeleted) << row.m_StateText;
    if (usersFile) {
      EXPECT_NE(row.m_StateText.find("mine.txt"), std::string::npos) << row.m_StateText;
      EXPECT_NE(deepest.Stat("mine.txt", d, false), qplat::kErrFileNotFound);
      EXPECT_EQ(deepest.Stat("bottom.txt", d, false), qplat::kErrFileNotFound);
      EXPECT_EQ(qplat::RemoveTree(dst / "top"), 0);
    } else {
      EXPECT_EQ(row.m_StateText, kUndoTextOk);
      EXPECT_FALSE(qplat::Exists(dst / "top"));
    }
    EXPECT_TRUE(undo.Finished());
  }
  EXPECT_EQ(qplat::RemoveTree(src / "top"), 0);
}

// A subfolder that cannot be made is reported; the folder's copy is not taken for done.
TEST(CopyWorker, ASubfolderThatCannotBeMadeIsReported) {
  TempDir src, dst;
  src.Write("f/ok.txt", "ok");
  src.Write("f/sub/inner.txt", "i");
  Job job;
  job.worker->SetView(&job.view);
  dst.MakeDir("f");
  dst.Write("f/sub", "a file where the folder goes");
  EXPECT_EQ(job.worker->CopyDirectory(src / "f", dst / "f", CDF_INTO_EXISTING | CDF_REPORT), 1);
  ASSERT_EQ(job.results.Count(), 1u);
  EXPECT_EQ(job.results.At(0)->m_Item->m_Path, src / "f/sub");
  EXPECT_EQ(job.results.At(0)->m_State, kStateFailed);
  EXPECT_EQ(dst.Read("f/ok.txt"), "ok");
}

TEST(CopyWorker, FailuresOfTheFirstPassAndTheirTexts) {
  TempDir src, dst;
  src.Write("same.txt", "same");
  src.Write("newer.txt", "source");
  src.Write("older.txt", "source");
  src.Write("size.txt", "12345");
  src.Write("folder/in.txt", "in");
  for (auto n : {"same.txt", "newer.txt", "older.txt", "size.txt"}) qtest::SetMtime(src / n, 1600000000);
  dst.Write("same.txt", "same");
  qtest::SetMtime(dst / "same.txt", 1600000000);
  dst.Write("newer.txt", "target");
  qtest::SetMtime(dst / "newer.txt", 1600000100);
  dst.Write("older.txt", "target");
  qtest::SetMtime(dst / "older.txt", 1500000000);
  dst.Write("size.txt", "123");
  qtest::SetMtime(dst / "size.txt", 1600000000);
  dst.MakeDir("folder");
  auto before = Snapshot(dst.path());
  Job job;
  for (auto n : {"same.txt", "newer.txt", "older.txt", "size.txt", "folder"})
    job.worker->AddItem(src / n, dst / n, 1, 0);
  job.worker->AddItem(src / "same.txt", "", 1, 0);
  ASSERT_TRUE(job.Start());
  EXPECT_EQ(Snapshot(dst.path()), before);  // nothing replaced in the first pass
  auto failed = job.view.Failed();
  ASSERT_EQ(failed.size(), 6u);
  struct Want {
    int error, compare;
    std::string message;
  };
  const Want want[] = {{80, 0, qplat::ErrorText(80)},  {80, -1, qplat::ErrorText(80)}, {80, 1, qplat::ErrorText(80)},
                       {80, -2, qplat::ErrorText(80)}, {183, 0, kTextFolderExists},    {101, 0, kTextNoDestination}};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(failed[i]->m_Error, want[i].error);
    if (i < 5) {
      EXPECT_EQ(failed[i]->m_Compare, want[i].compare);
    }
    EXPECT_EQ(failed[i]->m_Message, want[i].message);
    EXPECT_EQ(failed[i]->m_Kind, kKindToComputer);
    EXPECT_EQ(failed[i]->m_Index, int(i));
    EXPECT_NE(failed[i]->m_Item, nullptr);
  }
  EXPECT_EQ(job.results.FailedCount(), 6u);
  // Cancel answers everything with Ignore: the job ends without copying anything
  EXPECT_FALSE(job.Decide(kDecIgnore));
  EXPECT_EQ(Snapshot(dst.path()), before);
  for (auto* r : failed) {
    EXPECT_EQ(r->m_State, kStateNotDone);
    EXPECT_EQ(r->m_Message, kTextIgnore);
  }
}

TEST(CopyWorker, EveryDecisionOnRealFoldersAndItsUndo) {
  struct Case {
    const char* name;
    bool folder;
    int decision;
    std::map<std::string, std::string> afterCopy;  // target tree after the decision
    std::vector<std::string> undoTexts;            // row texts of the undo list
    bool undoRestoresAll;                          // undo gives back the tree before the copy
  };
  // source: file "t.txt" = "new" or folder "d" = {a: "new a", n: "new n"}
  // target before: "t.txt" = "old", or "d" = {a: "old a", keep: "keep"}
  const Case cases[] = {
      {"overwrite file", false, kDecOverwrite, {{"t.txt", "new"}}, {"Unrecoverable "}, false},
      {"overwrite restorable file", false, kDecOverwriteRestorable, {{"t.txt", "new"}}, {"Restore "}, true},
      {"updates folder",
       true,
       kDecUpdates,
       {{"d", "<dir>"}, {"d/a", "new a"}, {"d/n", "new n"}, {"d/keep", "keep"}},
       {"Delete ", "Unrecoverable "},
       false},
      {"whole folder backup",
       true,
       kDecBackupFolder,
       {{"d", "<dir>"}, {"d/a", "new a"}, {"d/n", "new n"}},
       {"Restore "},
       true},
      {"restorable on a folder",
       true,
       kDecOverwriteRestorable,
       {{"d", "<dir>"}, {"d/a", "new a"}, {"d/n", "new n"}},
       {"Restore "},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir src, dst;
    src.Write("t.txt", "new");
    src.Write("d/a", "new a");
    src.Write("d/n", "new n");
    if (c.folder) {
      dst.Write("d/a", "old a");
      dst.Write("d/keep", "keep");
    } else {
      dst.Write("t.txt", "old");
    }
    const auto before = Snapshot(dst.path());
    Job job;
    const std::string name = c.folder ? "d" : "t.txt";
    job.worker->AddItem(src / name, dst / name, 1, 0);
    ASSERT_TRUE(job.Start());
    ASSERT_EQ(job.view.Failed().size(), 1u);
    EXPECT_FALSE(job.Decide(c.decision)) << "the phase should end the job";
    job.worker->Join();
    auto after = Snapshot(dst.path());
    for (auto it = after.begin(); it != after.end();)  // backups lie beside the target
      it = it->first.find(".tw") != std::string::npos ? after.erase(it) : std::next(it);
    EXPECT_EQ(after, c.afterCopy);

    CUndoList undo(&job.doc);
    undo.Fill();
    std::vector<std::string> texts;
    for (auto& row : undo.Rows()) texts.push_back(row.m_Text.substr(0, row.m_Text.find(' ') + 1));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, c.undoTexts);
    undo.UndoAll();
    if (c.undoRestoresAll) {
      EXPECT_EQ(Snapshot(dst.path()), before);
      EXPECT_TRUE(undo.Finished());
      EXPECT_TRUE(job.doc.m_BackupItems.empty());
    }
  }
}

TEST(CopyWorker, RetryFailsAgainThenSucceedsAndUndoDeletesWhatItMade) {
  TempDir src, dst;
  src.Write("r.txt", "new");
  dst.Write("r.txt", "in the way");
  Job job;
  job.worker->AddItem(src / "r.txt", dst / "r.txt", 1, 0);
  ASSERT_TRUE(job.Start());
  SCopyResult* r = job.view.Failed().at(0);
  // retrying while the target is still there fails again and keeps the worker waiting
  EXPECT_TRUE(job.Decide(kDecRetry));
  EXPECT_EQ(r->m_State, kStateFailed);
  EXPECT_EQ(dst.Read("r.txt"), "in the way");
  qplat::RemoveFile(dst / "r.txt");
  EXPECT_FALSE(job.Decide(kDecRetry));
  EXPECT_EQ(r->m_State, kStateDone);
  EXPECT_EQ(dst.Read("r.txt"), "new");
  // the retried file did not exist before: undo deletes it
  CUndoList undo(&job.doc);
  undo.Fill();
  ASSERT_EQ(undo.Rows().size(), 1u);
  EXPECT_EQ(undo.Rows()[0].m_Text, "Delete " + dst / "r.txt");
  undo.UndoAll();
  EXPECT_FALSE(qplat::Exists(dst / "r.txt"));
}

TEST(CopyWorker, UndoOfAMixedTransferGivesBackTheTreeBeforeIt) {
  TempDir src, dst;
  src.Write("new.txt", "n");
  src.Write("rep.txt", "replacement");
  src.Write("newdir/a/b.txt", "b");
  src.Write("olddir/x", "new x");
  dst.Write("rep.txt", "original");
  dst.Write("olddir/x", "old x");
  dst.Write("olddir/y", "old y");
  dst.Write("untouched.txt", "u");
  const auto before = Snapshot(dst.path());
  Job job;
  for (auto n : {"new.txt", "rep.txt", "newdir", "olddir"})
    job.worker->AddItem(src / n, dst / (std::string("into/") + n), 1, 0);
  // the targets lie one level down, in a folder the copy makes
  qplat::CreateFolder(dst / "into");
  qplat::RenamePath(dst / "rep.txt", dst / "into/rep.txt");
  qplat::RenamePath(dst / "olddir", dst / "into/olddir");
  const auto start = Snapshot(dst.path());
  ASSERT_TRUE(job.Start());
  ASSERT_EQ(job.view.Failed().size(), 2u);
  for (SCopyResult* r : job.view.Failed())
    r->m_State = r->m_Item->IsFolder() ? kDecBackupFolder : kDecOverwriteRestorable;
  job.worker->PostDecisions(2);
  EXPECT_FALSE(job.view.WaitIdle());
  EXPECT_EQ(dst.Read("into/rep.txt"), "replacement");
  EXPECT_FALSE(qplat::Exists(dst / "into/olddir/y"));
  CUndoList undo(&job.doc);
  undo.Fill();
  undo.UndoAll();
  for (auto& row : undo.Rows()) EXPECT_EQ(row.m_StateText, kUndoTextOk) << row.m_Text;
  EXPECT_EQ(Snapshot(dst.path()), start);
  EXPECT_TRUE(undo.Finished());
  (void)before;
}

TEST(CopyWorker, UndoAsksBeforeTouchingAFileChangedAfterTheTransfer) {
  TempDir src, dst;
  src.Write("a.txt", "a");
  src.Write("b.txt", "b");
  qtest::SetMtime(src / "a.txt", 1600000000);
  qtest::SetMtime(src / "b.txt", 1600000000);
  Job job;
  job.worker->AddItem(src / "a.txt", dst / "a.txt", 1, 0);
  job.worker->AddItem(src / "b.txt", dst / "b.txt", 1, 0);
  job.doc.m_TransferHeader.m_Time = 1700000000;
  EXPECT_FALSE(job.Start());
  job.worker->Join();
  qtest::WriteFile(dst / "a.txt", "edited later");  // its time is now after the transfer began
  CUndoList undo(&job.doc);
  undo.Fill();
  ASSERT_EQ(undo.Rows().size(), 2u);
  EXPECT_EQ(undo.Rows()[0].m_StateText, kUndoTextNewer);
  EXPECT_TRUE(undo.Rows()[0].m_Flags & kUndoNewer);
  int asked = 0;
  undo.m_Ask = [&](const SUndoRow&) {
    ++asked;
    return CUndoList::kAnswerNoToAll;
  };
  undo.UndoAll();
  undo.UndoAll();  // the remembered answer is not asked again
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dst.Read("a.txt"), "edited later");
  EXPECT_FALSE(qplat::Exists(dst / "b.txt"));
  EXPECT_FALSE(undo.Finished());
}

TEST(CopyWorker, StopDuringALargeFileCancelsItAndEndsThePass) {
  TempDir src, dst;
  src.Write("big.bin", std::string(64u << 20, 'b'));
  src.Write("next.txt", "n");
  Job job;
  job.worker->AddItem(src / "big.bin", dst / "big.bin", 1, 0);
  job.worker->AddItem(src / "next.txt", dst / "next.txt", 1, 0);
  job.view.m_OnProgress = [&](std::uint64_t bytes) {
    if (bytes > 0) job.worker->Stop();
  };
  job.worker->Start();
  job.worker->Join();
  EXPECT_FALSE(qplat::Exists(dst / "big.bin"));
  EXPECT_FALSE(qplat::Exists(dst / "next.txt"));
  EXPECT_EQ(Snapshot(dst.path()).size(), 0u);  // no temporary file either
  auto failed = job.view.Failed();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]->m_Error, qplat::kErrCancelled);
  EXPECT_EQ(failed[0]->m_Message, qplat::ErrorText(qplat::kErrCancelled));
  EXPECT_TRUE(job.view.Exited());
}

TEST(CopyWorker, MissingFoldersAreMadeAndBadPathsFail) {
  TempDir src, dst;
  src.Write("a.txt", "a");
  Job job;
  EXPECT_EQ(job.worker->CopyOneFile(src / "a.txt", dst / "x/y/a.txt", false), 1);
  EXPECT_EQ(dst.Read("x/y/a.txt"), "a");
  EXPECT_EQ(job.worker->CreateFolderTree("relative", true), 0);
  EXPECT_EQ(job.worker->Error(), kErrInvalidPath);
  EXPECT_EQ(job.worker->Message(), kTextInvalidPath);
  EXPECT_EQ(job.worker->CreateFolderTree(dst / "x", true), 2);
  EXPECT_EQ(job.worker->Error(), kErrFolderExists);
  EXPECT_EQ(job.worker->EnsureFolder(dst / "p/q/file", true), 1);
  EXPECT_TRUE(qplat::IsFolder(dst / "p/q"));
  // the volume is full: a clear failure and nothing half-written
  std::string mnt = dst.MakeDir("mnt");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  src.Write("big", std::string(1 << 20, 'x'));
  EXPECT_EQ(job.worker->CopyOneFile(src / "big", mnt + "/big", false), -1);
  EXPECT_EQ(job.worker->Error(), qplat::kErrDiskFull);
  EXPECT_EQ(job.worker->Message(), "No space left on device");
  EXPECT_TRUE(Snapshot(mnt).empty());
  // a folder copied onto it (its files reached from the folders held open): what fits is
  // there whole, what did not is not there at all
  src.Write("many/s.txt", "small");
  src.Write("many/t.bin", std::string(1 << 20, 'y'));
  EXPECT_EQ(job.worker->CopyDirectory(src / "many", mnt + "/many", 0), 1);
  std::vector<qplat::SFileData> left;
  qplat::ListFolder(mnt + "/many", left);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "s.txt");
  EXPECT_EQ(qtest::ReadFile(mnt + "/many/s.txt"), "small");
  umount2(mnt.c_str(), MNT_DETACH);
}

// A restorable replacement whose copy fails (the volume is full) puts the old file or folder
// back under its own name: nothing is left at a backup name, nothing is recorded.
TEST(CopyWorker, FailedRestorableReplacementGivesTheOldBack) {
  struct Case {
    const char* name;
    bool folder;
    int decision;
  };
  const Case cases[] = {{"file, Overwrite(Restorable)", false, kDecOverwriteRestorable},
                        {"folder, Overwrite(Restorable)", true, kDecOverwriteRestorable},
                        {"folder, Copy(Entire Directory Bakcup)", true, kDecBackupFolder}};
  TempDir src, place;
  src.Write("t.bin", std::string(1 << 20, 'n'));
  src.Write("d/big.bin", std::string(1 << 20, 'n'));
  const std::string mnt = place.MakeDir("mnt");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qplat::RemoveTree(mnt + "/t.bin");
    qplat::RemoveTree(mnt + "/d");
    if (c.folder) {
      qplat::CreateFolder(mnt + "/d");
      qtest::WriteFile(mnt + "/d/old.txt", "old contents");
    } else {
      qtest::WriteFile(mnt + "/t.bin", "old contents");
    }
    const auto before = Snapshot(mnt);
    Job job;
    const std::string name = c.folder ? "d" : "t.bin";
    job.worker->AddItem(src / name, mnt + "/" + name, 1, 0);
    ASSERT_TRUE(job.Start());
    ASSERT_EQ(job.view.Failed().size(), 1u);
    SCopyResult* r = job.view.Failed()[0];
    r->m_State = c.decision;
    job.worker->PostDecisions(1);
    job.view.WaitIdle();
    EXPECT_NE(r->m_State, kStateDone);
    EXPECT_EQ(Snapshot(mnt), before);
    EXPECT_TRUE(job.doc.m_BackupItems.empty());
    EXPECT_TRUE(job.Records().empty());
    job.worker->Stop();
    job.worker->Join();
  }
  umount2(mnt.c_str(), MNT_DETACH);
}

// Undo of a folder the transfer made takes away the transfer's own entries; what others put
// into it since stays, and the row says so.
TEST(CopyWorker, UndoOfAMadeFolderKeepsWhatOthersPutIntoIt) {
  TempDir src, dst;
  for (auto n : {"f/x.txt", "f/sub/y.txt", "g/z.txt"}) {
    src.Write(n, n);
    qtest::SetMtime(src / n, 1600000000);
  }
  Job job;
  job.worker->AddItem(src / "f", dst / "f", 1, 0);
  job.worker->AddItem(src / "g", dst / "g", 1, 0);
  EXPECT_FALSE(job.Start());
  job.worker->Join();
  dst.Write("f/mine.txt", "mine");
  dst.Write("f/sub/notes/n.txt", "n");
  CUndoList undo(&job.doc);
  undo.Fill();
  ASSERT_EQ(undo.Rows().size(), 2u);
  EXPECT_EQ(undo.Rows()[0].m_Text, "Delete " + dst / "f");
  EXPECT_EQ(undo.Rows()[0].m_StateText, "");
  undo.UndoAll();
  EXPECT_EQ(Snapshot(dst.path()), (std::map<std::string, std::string>{{"f", "<dir>"},
                                                                      {"f/mine.txt", "mine"},
                                                                      {"f/sub", "<dir>"},
                                                                      {"f/sub/notes", "<dir>"},
                                                                      {"f/sub/notes/n.txt", "n"}}));
  const SUndoRow& f = undo.Rows()[0];
  EXPECT_EQ(f.m_State, kUndoStateDeleted);
  EXPECT_NE(f.m_StateText.find("mine.txt"), std::string::npos) << f.m_StateText;
  EXPECT_NE(f.m_StateText.find("notes"), std::string::npos) << f.m_StateText;
  EXPECT_NE(f.m_StateText.find("not made by this transfer"), std::string::npos) << f.m_StateText;
  EXPECT_EQ(undo.Rows()[1].m_StateText, kUndoTextOk);
  EXPECT_TRUE(undo.Finished());
}

// A folder replaced after a whole backup comes back only into an empty place: with something
// of the user's in the new folder, nothing is touched and the row says where the backup is.
TEST(CopyWorker, UndoOfAReplacedFolderHoldingTheUsersFilesTouchesNothing) {
  TempDir src, dst;
  qtest::SetMtime(src.Write("d/a", "new a"), 1600000000);  // its copy is older than the transfer
  dst.Write("d/a", "old a");
  Job job;
  job.worker->AddItem(src / "d", dst / "d", 1, 0);
  ASSERT_TRUE(job.Start());
  EXPECT_FALSE(job.Decide(kDecBackupFolder));
  job.worker->Join();
  dst.Write("d/mine", "mine");
  const auto before = Snapshot(dst.path());
  CUndoList undo(&job.doc);
  undo.Fill();
  ASSERT_EQ(undo.Rows().size(), 1u);
  undo.UndoAll();
  EXPECT_EQ(Snapshot(dst.path()), before);
  const SUndoRow& row = undo.Rows()[0];
  EXPECT_EQ(row.m_State, kUndoStateFailed);
  EXPECT_NE(row.m_StateText.find("mine"), std::string::npos) << row.m_StateText;
  EXPECT_NE(row.m_StateText.find(row.m_Backup), std::string::npos) << row.m_StateText;
  EXPECT_EQ(job.doc.m_BackupItems.size(), 1u);
  // once the user's file is moved away, undo gives the old folder back
  qplat::RemoveFile(dst / "d/mine");
  CUndoList again(&job.doc);
  again.Fill();
  again.UndoAll();
  EXPECT_EQ(Snapshot(dst.path()), (std::map<std::string, std::string>{{"d", "<dir>"}, {"d/a", "old a"}}));
}

TEST(Undo, ChangedSinceTheTransferAtFullPrecision) {
  TempDir data;
  CKORDEXDoc doc(data.path());
  qplat::SetFixedClock(std::nullopt);
  STransferHeader h;
  h.m_Magic = qdoc::kTransferMagic;
  h.m_TransferId = 9;
  doc.AdoptTransfer(h);
  const qplat::FileTime start = doc.TransferStart();
  EXPECT_EQ(qplat::UnixFromFileTime(start), doc.m_TransferHeader.m_Time);
  // kept by the store
  CKORDEXDoc copy(std::string{});
  ASSERT_EQ(copy.LoadStoreBytes(doc.StoreBytes()), qdoc::kLoadOk);
  EXPECT_EQ(copy.TransferStart(), start);
  // a store without it: the whole second
  doc.m_StoreHeader.SetTransferStart(0);
  EXPECT_EQ(doc.TransferStart(), qplat::FileTimeFromUnix(doc.m_TransferHeader.m_Time));
  const std::pair<qplat::FileTime, bool> cases[] = {{start - 1, false}, {start, true}, {start + 1, true}};
  for (const auto& [written, changed] : cases) {
    qplat::SFileData d;
    d.lastWriteTime = written;
    EXPECT_EQ(CUndoList::ChangedSince(d, start), changed) << written - start;
  }
}

// A copy counts as untouched only with the size and time it had when the transfer wrote it,
// and only with a time before the step (of the volume's granularity) that holds the start.
TEST(Undo, AnUntouchedCopyHasItsRecordedSizeAndTimeBeforeTheStartsStep) {
  constexpr qplat::FileTime kSecond = 10000000;
  // half a second into an odd second: its whole second and its even seconds begin apart
  const qplat::FileTime start = qplat::FileTimeFromUnix(1700000001) + kSecond / 2;
  const qplat::FileTime old = start - 100 * kSecond, startsSecond = start - kSecond / 2;
  const SChangeStamp stamp{4, old}, stampInStep{4, startsSecond};
  struct {
    const char* what;
    std::uint64_t size;
    qplat::FileTime time;
    std::int64_t step;
    std::optional<SChangeStamp> stamp;
    bool changed;
  } const cases[] = {
      {"as recorded", 4, old, kSecond, stamp, false},
      {"another size, the same time", 5, old, kSecond, stamp, true},
      {"another time, still before the start", 4, old + 1, kSecond, stamp, true},
      {"as recorded, in the start's whole second", 4, startsSecond, kSecond, stampInStep, true},
      {"as recorded, in the start's even seconds", 4, startsSecond - kSecond, 2 * kSecond,
       SChangeStamp{4, startsSecond - kSecond}, true},
      {"as recorded, the second before the start's", 4, startsSecond - kSecond, kSecond,
       SChangeStamp{4, startsSecond - kSecond}, false},
      {"as recorded, before the start at full precision", 4, start - 1, 1, SChangeStamp{4, start - 1}, false},
      {"at the start", 4, start, 1, SChangeStamp{4, start}, true},
      {"no record of before, older", 4, old, kSecond, std::nullopt, false},
      {"no record of before, in the start's second", 4, startsSecond, kSecond, std::nullopt, true},
  };
  for (const auto& c : cases) {
    qplat::SFileData d;
    d.size = c.size;
    d.lastWriteTime = c.time;
    EXPECT_EQ(CUndoList::ChangedSince(d, start, c.step, c.stamp), c.changed) << c.what;
  }
}

// Edits that keep the copy's time (an editor that sets it back, or a volume whose coarse
// times cannot tell them from the copy) are seen by the size and time recorded at the copy,
// also after the store was written and read again: undo keeps them unless forced.
TEST(CopyWorker, UndoKeepsCopiesEditedWithTheirTimeKept) {
  TempDir src, dst;
  for (auto n : {"same.txt", "longer.txt", "settime.txt"}) {
    src.Write(n, "copy");
    qtest::SetMtime(src / n, 1600000000);
  }
  Job job;
  for (auto n : {"same.txt", "longer.txt", "settime.txt"}) job.worker->AddItem(src / n, dst / n, 1, 0);
  EXPECT_FALSE(job.Start());
  job.worker->Join();
  qtest::WriteFile(dst / "longer.txt", "edited");
  qtest::SetMtime(dst / "longer.txt", 1600000000);
  qtest::WriteFile(dst / "settime.txt", "COPY");
  qtest::SetMtime(dst / "settime.txt", 1500000000);
  TempDir data;
  CKORDEXDoc later(data.path());
  ASSERT_EQ(later.LoadStoreBytes(job.doc.StoreBytes()), qdoc::kLoadOk);
  CUndoList undo(&later);
  undo.Fill();
  undo.UndoAll();  // nobody to ask: changed copies stay
  EXPECT_EQ(Snapshot(dst.path()),
            (std::map<std::string, std::string>{{"longer.txt", "edited"}, {"settime.txt", "COPY"}}));
  for (const SUndoRow& row : undo.Rows())
    EXPECT_EQ(row.m_StateText, qplat::FileNameOf(row.m_Path) == "same.txt" ? kUndoTextOk : kUndoTextNewer)
        << row.m_Path;
}

// A copy edited within the second the transfer began is seen as changed: undo keeps it
// unless the user forces it.
TEST(CopyWorker, UndoSeesAChangeInTheSecondTheTransferBegan) {
  TempDir src, dst;
  src.Write("a.txt", "a");
  qtest::SetMtime(src / "a.txt", 1600000000);
  Job job;
  job.worker->AddItem(src / "a.txt", dst / "a.txt", 1, 0);
  EXPECT_FALSE(job.Start());
  job.worker->Join();
  qtest::WriteFile(dst / "a.txt", "edited");
  qplat::SFileData d;
  ASSERT_EQ(qplat::GetFileData(dst / "a.txt", d), 0);
  // a start kept in whole seconds (a store of before), the edit in that very second
  job.doc.m_TransferHeader.m_Time = qplat::UnixFromFileTime(d.lastWriteTime);
  job.doc.m_StoreHeader.SetTransferStart(0);
  CUndoList undo(&job.doc);
  undo.Fill();
  ASSERT_EQ(undo.Rows().size(), 1u);
  EXPECT_TRUE(undo.Rows()[0].m_Flags & kUndoNewer);
  EXPECT_EQ(undo.Rows()[0].m_StateText, kUndoTextNewer);
  undo.UndoAll();  // nobody to ask: skipped
  EXPECT_EQ(dst.Read("a.txt"), "edited");
}

// Undo on another volume: a copy nobody changed is deleted for good (its source still holds
// the data, and a Trash there would free nothing); a changed copy the user forces goes to a
// usable Trash of that volume, and a tmpfs has none, so it stays.
TEST(CopyWorker, UndoOnAnotherVolumeDeletesUntouchedCopiesAndTrashesOnlyForcedChanges) {
  TempDir src, place;
  src.Write("a.txt", "a");
  src.Write("b.txt", "b");
  src.Write("f/c.txt", "c");
  for (auto n : {"a.txt", "b.txt", "f/c.txt"}) qtest::SetMtime(src / n, 1600000000);
  const std::string mnt = place.MakeDir("mnt");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  Job job;
  for (auto n : {"a.txt", "b.txt", "f"}) job.worker->AddItem(src / n, mnt + "/" + n, 1, 0);
  EXPECT_FALSE(job.Start());
  job.worker->Join();
  qtest::WriteFile(mnt + "/b.txt", "edited");
  CUndoList undo(&job.doc);
  undo.m_Ask = [](const SUndoRow&) { return CUndoList::kAnswerYesToAll; };
  undo.Fill();
  undo.UndoAll();
  EXPECT_EQ(Snapshot(mnt), (std::map<std::string, std::string>{{"b.txt", "edited"}}));
  const SUndoRow& b = undo.Rows()[1];
  EXPECT_EQ(b.m_State, kUndoStateFailed);
  EXPECT_NE(b.m_StateText.find("no usable Trash"), std::string::npos) << b.m_StateText;
  umount2(mnt.c_str(), MNT_DETACH);
}

// A backup whose file is gone is the only copy of it: undo offers to put it back, and
// cleaning keeps it unless told otherwise, saying why.
TEST(Undo, ABackupWhoseFileIsGoneIsPutBackAndNeverCleanedUnsaid) {
  TempDir dst, data;
  CKORDEXDoc doc(data.path());
  doc.m_TransferHeader.m_TransferId = 5;
  const std::string f = dst.Write("a.txt", "the only copy"), g = dst.Write("b.txt", "b");
  ASSERT_EQ(doc.BackupFile(f, true), 1);  // moved aside, and nothing came in its place
  ASSERT_EQ(doc.BackupFile(g, true), 1);
  dst.Write("b.txt", "a new b");
  CCleanList clean(&doc);
  clean.Fill();
  ASSERT_EQ(clean.Rows().size(), 2u);
  EXPECT_FALSE(clean.Rows()[0].m_OnlyCopy);  // b's backup: b is there
  EXPECT_TRUE(clean.Rows()[1].m_OnlyCopy);
  EXPECT_EQ(clean.Rows()[1].m_StateText, kCleanTextOnlyCopy);
  clean.CleanAll();
  EXPECT_EQ(clean.Rows()[1].m_StateText, kCleanTextOnlyCopyKept);
  EXPECT_EQ(doc.m_BackupItems.size(), 1u);
  const std::string backup = doc.m_BackupItems.front()->m_Path;
  EXPECT_EQ(qtest::ReadFile(backup), "the only copy");

  CUndoList undo(&doc);
  undo.Fill();
  ASSERT_EQ(undo.Rows().size(), 1u);
  EXPECT_EQ(undo.Rows()[0].m_Text, "Restore " + f);
  EXPECT_EQ(undo.Rows()[0].m_StateText, kUndoTextOnlyBackup);
  undo.UndoAll();
  EXPECT_EQ(undo.Rows()[0].m_State, kUndoStateRestored);
  EXPECT_EQ(dst.Read("a.txt"), "the only copy");
  EXPECT_TRUE(doc.m_BackupItems.empty());

  // told to, cleaning deletes an only copy too
  ASSERT_EQ(doc.BackupFile(f, true), 1);
  CCleanList forced(&doc);
  forced.Fill();
  forced.CleanAll(true);
  EXPECT_TRUE(doc.m_BackupItems.empty());
}

namespace {

// What a folder copy left behind, for comparing one thread with writer threads.
struct SCopyOutcome {
  std::map<std::string, std::string> tree, afterUndo;
  std::vector<std::string> records, reports, events;
  std::vector<std::uint64_t> progress;
};

struct SWritersCase {
  const char* name;
  std::function<void(TempDir& src, const std::string& dst)> make;  // the source tree and the target before
  std::vector<int> decisions;                                      // made in turn on every failed record
  int stopAfterFiles;                                              // 0: no stop
  bool exact;  // same outcome in every detail; else where a file fails or the stop falls may differ
};

SCopyOutcome CopyWithWriters(const SWritersCase& c, int writers, const std::string& dst) {
  TempDir src;
  c.make(src, dst);
  Job job;
  job.worker->SetWriters(writers);
  job.worker->AddItem(src / "t", dst + "/t", 1, 0);
  int files = 0;
  if (c.stopAfterFiles)
    job.view.m_OnProgress = [&](std::uint64_t bytes) {
      if (bytes == 0 && ++files == c.stopAfterFiles) job.worker->Stop();
    };
  // each decision on the records failed at the time
  auto decide = [&](int d) {
    for (std::size_t i = 0; i < job.results.Count(); ++i)
      if (job.results.At(i)->m_State == kStateFailed) job.results.At(i)->m_State = d;
    job.worker->PostDecisions(int(job.results.Count()));
    return job.view.WaitIdle();
  };
  bool waiting = job.Start();
  for (int d : c.decisions) {
    if (!waiting) break;
    waiting = decide(d);
  }
  if (waiting) decide(kDecIgnore);
  job.worker->Join();
  SCopyOutcome out;
  out.tree = Snapshot(dst);
  for (auto it = out.tree.begin(); it != out.tree.end();)  // backups lie beside the target
    it = it->first.find(".tw") != std::string::npos ? out.tree.erase(it) : std::next(it);
  out.records = job.Records();
  for (std::size_t i = 0; i < job.results.Count(); ++i) {
    const SCopyResult* r = job.results.At(i);
    out.reports.push_back(r->m_Item->m_SecondPath + " " + std::to_string(r->m_State) + " " +
                          std::to_string(r->m_Error) + " " + r->m_Message);
  }
  out.events = job.view.Events();
  out.progress = job.view.Progress();
  for (auto* list : {&out.records, &out.reports, &out.events})
    for (std::string& text : *list)
      for (const auto& [root, name] : {std::pair{src.path(), "<src>"}, std::pair{dst, "<dst>"}})
        for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), name);

  // Every file in the target is whole and recorded (or was there before); undo removes what
  // the copy made and gives back what it replaced.
  std::set<std::string> recorded;
  for (const std::string& r : out.records) recorded.insert(r.substr(r.find(']') + 1));
  for (const auto& [rel, content] : out.tree) {
    if (content == "<dir>" || content.rfind("old", 0) == 0) continue;
    EXPECT_EQ(content, qtest::ReadFile(src / rel)) << rel;
    EXPECT_TRUE(recorded.count("<dst>/" + rel)) << rel << " written but not recorded";
  }
  CUndoList undo(&job.doc);
  undo.Fill();
  undo.UndoAll();
  out.afterUndo = Snapshot(dst);
  return out;
}

}  // namespace

// New small files of a folder copy are written by writer threads; what the copy reports,
// records and leaves is the same as on one thread, and undo takes it back the same way.
TEST(CopyWorker, WriterThreadsCopyAFolderAsOneThreadDoes) {
  auto tree = [](TempDir& src, int files) {
    for (int i = 0; i < files; ++i)
      src.Write("t/" + std::string(1, char('a' + i % 4)) + "/f" + std::to_string(i),
                std::string(std::size_t(i * 37 % 5000), 'x'));
    src.MakeDir("t/empty");
  };
  const SWritersCase cases[] = {
      {"new tree with a large file, a link and an empty folder",
       [&](TempDir& src, const std::string&) {
         tree(src, 120);
         src.Write("t/b/large", std::string(3u << 19, 'L'));
         ::symlink("f1", (src / "t/b/link").c_str());
       },
       {},
       0,
       true},
      {"files that fail (a pipe, a link to nothing, a folder in the way), then retried",
       [&](TempDir& src, const std::string&) {
         tree(src, 60);
         ::mkfifo((src / "t/a/pipe").c_str(), 0600);
         ::symlink("nothing", (src / "t/c/dangling").c_str());
       },
       {kDecRetry},
       0,
       true},
      {"existing target: retried into it, then the taken names replaced restorably",
       [&](TempDir& src, const std::string& dst) {
         tree(src, 60);
         qtest::WriteFile(dst + "/t/a/f4", "old f4");
         qtest::WriteFile(dst + "/t/c/f10", "old f10");
         qtest::WriteFile(dst + "/t/d/keep", "old keep");
       },
       {kDecRetry, kDecOverwriteRestorable},
       0,
       true},
      {"existing target replaced file by file",
       [&](TempDir& src, const std::string& dst) {
         tree(src, 40);
         qtest::WriteFile(dst + "/t/b/f5", "old f5");
       },
       {kDecRetry, kDecOverwrite},
       0,
       true},
      {"a stop in the middle", [&](TempDir& src, const std::string&) { tree(src, 200); }, {}, 50, false},
  };
  for (const SWritersCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir one, two;
    const SCopyOutcome a = CopyWithWriters(c, 0, one.path());
    const SCopyOutcome b = CopyWithWriters(c, 2, two.path());
    EXPECT_EQ(a.afterUndo, b.afterUndo);
    if (c.exact) {
      EXPECT_EQ(a.tree, b.tree);
      EXPECT_EQ(a.records, b.records);
      EXPECT_EQ(a.reports, b.reports);
      EXPECT_EQ(a.events, b.events);
      EXPECT_EQ(a.progress, b.progress);
    } else {
      // the stop leaves a part of the tree, whole files only, each recorded (checked above)
      EXPECT_LT(b.tree.size(), 200u);
      EXPECT_TRUE(b.reports.empty());
    }
  }
}

// A full volume: each file that did not fit is reported, and no file that did is left
// unrecorded, whichever file the volume filled on.
TEST(CopyWorker, WriterThreadsOnAFullVolumeReportAndRecordEveryFile) {
  qtest::TmpfsVolume volume("size=400k");
  if (!volume.Ok()) GTEST_SKIP() << volume.Why();
  const SWritersCase full{"full volume",
                          [](TempDir& src, const std::string&) {
                            for (int i = 0; i < 120; ++i)
                              src.Write("t/s" + std::to_string(i % 3) + "/f" + std::to_string(i),
                                        std::string(8000, 'f'));
                          },
                          {},
                          0,
                          false};
  for (int writers : {0, 2}) {
    SCOPED_TRACE(writers);
    const SCopyOutcome out = CopyWithWriters(full, writers, volume.Path());
    std::set<std::string> failed;
    for (const std::string& r : out.reports) {
      EXPECT_NE(r.find(" " + std::to_string(qplat::kErrDiskFull) + " "), std::string::npos) << r;
      failed.insert(r.substr(0, r.find(' ')));
    }
    EXPECT_FALSE(failed.empty());
    for (const auto& [rel, content] : out.tree) {
      if (content != "<dir>") {
        EXPECT_FALSE(failed.count("<dst>/" + rel)) << rel;
      }
    }
    EXPECT_TRUE(out.afterUndo.empty());
  }
}
