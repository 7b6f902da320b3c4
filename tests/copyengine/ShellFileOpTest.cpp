/*
 * Runs CShellFileOp against real temporary folders and checks copy, move, delete and rename
 * together with their flags, the answers to their questions and their result codes. Every test
 * goes through RunOp, which fills the source and target lists, sets the flags and calls the single
 * operation named by fn. A test passes a kept CShellFileOp when it wants to read Results()
 * afterwards. CScripted stands in for the owner and answers questions from queued replies.
 * CSecondVolume and the exFAT volume provide other file systems, and the tests that need them skip
 * where mounting fails. MakeDeepTree and ReadDeep work only through held folder handles, so trees
 * longer than PATH_MAX can be built and checked.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "copyengine/CShellFileOp.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "support/ExfatVolume.h"
#include "support/TempDir.h"
#include "ZipTestTools.h"

using qtest::TempDir;
namespace fs = std::filesystem;

namespace {

// Answers are taken from the front of each queue, first in, first out. Once a queue is empty,
// Confirm returns kAnswerNo and Error returns kAnswerCancel, so a test queues only the answers it
// needs.
class CScripted : public IShellOpCallback {
 public:
  std::vector<int> confirmAnswers;  // used in turn; then kAnswerNo
  std::vector<int> errorAnswers;    // used in turn; then kAnswerCancel
  // Kept in call order. A question is stored as "kind:source>target" and an error as "code text",
  // for example "2 The system cannot find the file specified.", so tests can compare both counts
  // and wording.
  std::vector<std::string> asked, errors, done;
  int Confirm(int kind, const std::string& source, const std::string& target) override {
    asked.push_back(std::to_string(kind) + ":" + source + ">" + target);
    if (confirmAnswers.empty()) return kAnswerNo;
    int a = confirmAnswers.front();
    confirmAnswers.erase(confirmAnswers.begin());
    return a;
  }
  int Error(int code, const std::string&, const std::string& text) override {
    errors.push_back(std::to_string(code) + " " + text);
    if (errorAnswers.empty()) return kAnswerCancel;
    int a = errorAnswers.front();
    errorAnswers.erase(errorAnswers.begin());
    return a;
  }
  void Done(unsigned, const std::string& source, const std::string& target) override {
    done.push_back(source + ">" + target);
  }
};

// With keep null, a fresh local operation is used and destroyed on return. With keep set, that
// object runs instead, so the caller can read its Results() afterwards. Sources are always added
// before targets, and flags are set before the operation starts.
int RunOp(unsigned fn, unsigned flags, const std::vector<std::string>& sources, const std::vector<std::string>& targets,
          IShellOpCallback* cb = nullptr, CShellFileOp* keep = nullptr) {
  CShellFileOp local(cb);
  CShellFileOp& op = keep ? *keep : local;
  // A kept operation was built by the caller without this callback, so the owner is set here. A
  // null cb is set too.
  if (keep) op.SetOwner(cb);
  for (const auto& s : sources) op.Add(CShellFileOp::kSourceList, s);
  for (const auto& t : targets) op.Add(CShellFileOp::kTargetList, t);
  op.SetFlags(flags);
  // Any fn other than copy, move and delete falls through to Rename, so kFoRename needs no case of
  // its own.
  switch (fn) {
    case kFoCopy: return op.Copy();
    case kFoMove: return op.Move();
    case kFoDelete: return op.Delete();
    default: return op.Rename();
  }
}

}  // namespace

// Each path is stored followed by a NUL, and the whole list ends with one more NUL. An empty list
// is therefore one NUL byte. For "/a", "/bb" and "/c c" that is 3 + 4 + 5 = 12 bytes, plus the
// final NUL, 13.
TEST(ShellFileOp, ListsAreZeroTerminatedPathsWithAnExtraZero) {
  CShellFileOp op;
  EXPECT_EQ(op.ListBuffer(CShellFileOp::kSourceList), std::string(1, '\0'));
  // Reserve does not add entries: the buffer below holds exactly the three added paths.
  op.Reserve(CShellFileOp::kSourceList, 4);
  op.Add(CShellFileOp::kSourceList, "/a");
  op.Add(CShellFileOp::kSourceList, "/bb");
  op.Add(CShellFileOp::kSourceList, "/c c");
  EXPECT_EQ(op.ListBuffer(CShellFileOp::kSourceList), std::string("/a\0/bb\0/c c\0\0", 13));
  EXPECT_EQ(op.Paths(CShellFileOp::kSourceList), (std::vector<std::string>{"/a", "/bb", "/c c"}));
  // A copy with an empty target list is refused with kDeInvalidDestination before anything is
  // done.
  EXPECT_EQ(op.Copy(), kDeInvalidDestination);  // no target given

  EXPECT_EQ(CShellFileOp::ResultText(117),
            "The operation was canceled by the user, or silently canceled by the options it was started with.");
  EXPECT_EQ(CShellFileOp::ResultText(0x11002), "The path in destination was invalid");
  EXPECT_EQ(CShellFileOp::ResultText(134), "The source is on a volume that cannot be read.");
  // Code 0 and codes without an entry, such as 999, give an empty text rather than a generic one.
  EXPECT_EQ(CShellFileOp::ResultText(0), "");
  EXPECT_EQ(CShellFileOp::ResultText(999), "");
}

TEST(ShellFileOp, CopyAndMoveRenameOnCollision) {
  TempDir d;
  d.Write("src/a.txt", "new");
  d.Write("src/tree/x/y.txt", "deep");
  d.Write("dst/a.txt", "old");
  d.Write("dst/a (2).txt", "older");
  const unsigned flags = kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;  // 584

  CShellFileOp op;
  // Results lists each item's final path in source order. a.txt arrives as "a (3).txt" because
  // "a.txt" and "a (2).txt" are both taken. The folder arrives under its own name.
  ASSERT_EQ(RunOp(kFoCopy, flags, {d / "src/a.txt", d / "src/tree"}, {d / "dst"}, nullptr, &op), kDeOk);
  EXPECT_EQ(d.Read("dst/a.txt"), "old");
  EXPECT_EQ(d.Read("dst/a (3).txt"), "new");
  EXPECT_EQ(d.Read("dst/tree/x/y.txt"), "deep");
  EXPECT_EQ(op.Results(), (std::vector<std::string>{d / "dst/a (3).txt", d / "dst/tree"}));
  // the same again: the folder gets a new name too; copying onto itself gives a copy
  ASSERT_EQ(RunOp(kFoCopy, flags, {d / "src/tree"}, {d / "dst"}), kDeOk);
  EXPECT_EQ(d.Read("dst/tree (2)/x/y.txt"), "deep");
  // Copying a file into its own folder never overwrites it: the copy lands beside it as "a
  // (2).txt".
  ASSERT_EQ(RunOp(kFoCopy, flags, {d / "src/a.txt"}, {d / "src"}), kDeOk);
  EXPECT_EQ(d.Read("src/a (2).txt"), "new");

  // The target folder "moved" does not exist yet and is created. Both sources leave src.
  ASSERT_EQ(RunOp(kFoMove, flags, {d / "src/a.txt", d / "src/tree"}, {d / "moved"}), kDeOk);  // created
  EXPECT_FALSE(fs::exists(d / "src/a.txt"));
  EXPECT_EQ(d.Read("moved/tree/x/y.txt"), "deep");
  // A folder moved into its own subfolder is refused with kDeDestSubtree. A missing source gives
  // kDeFileNotFound, and the root folder gives kDeRootDir.
  EXPECT_EQ(RunOp(kFoMove, flags, {d / "moved"}, {d / "moved/tree"}), kDeDestSubtree);
  EXPECT_EQ(RunOp(kFoMove, flags, {d / "nothing"}, {d / "dst"}), kDeFileNotFound);
  EXPECT_EQ(RunOp(kFoMove, flags, {"/"}, {d / "dst"}), kDeRootDir);
}

TEST(ShellFileOp, ExistingTargetsAreReplacedOnlyWhenTheAnswerSaysSo) {
  TempDir d;
  d.Write("src/a.txt", "new");
  d.Write("src/b.txt", "newb");
  d.Write("dst/a.txt", "old");
  d.Write("dst/b.txt", "oldb");
  // nobody answers: nothing replaced, and the caller learns it did not all happen
  EXPECT_EQ(RunOp(kFoCopy, kFofNoConfirmMkdir, {d / "src/a.txt"}, {d / "dst"}), kDeCancelled);
  // With no callback and no rename-on-collision, nobody says yes to replacing, so the target keeps
  // "old" and the result is kDeCancelled.
  EXPECT_EQ(d.Read("dst/a.txt"), "old");

  CScripted ui;
  // The answers are used in turn: No keeps dst/a.txt and Yes replaces dst/b.txt. Skipping even one
  // item still makes the whole call report kDeCancelled.
  ui.confirmAnswers = {kAnswerNo, kAnswerYes};
  EXPECT_EQ(RunOp(kFoCopy, 0, {d / "src/a.txt", d / "src/b.txt"}, {d / "dst"}, &ui), kDeCancelled);
  EXPECT_EQ(d.Read("dst/a.txt"), "old");
  EXPECT_EQ(d.Read("dst/b.txt"), "newb");
  ASSERT_EQ(ui.asked.size(), 2u);

  // YesToAll answers the first question and covers the second item as well, so the count of
  // questions only goes from 2 to 3.
  ui.confirmAnswers = {kAnswerYesToAll};
  d.Write("src/b.txt", "newer");
  EXPECT_EQ(RunOp(kFoMove, 0, {d / "src/a.txt", d / "src/b.txt"}, {d / "dst"}, &ui), kDeOk);
  EXPECT_EQ(d.Read("dst/a.txt"), "new");
  EXPECT_EQ(d.Read("dst/b.txt"), "newer");
  EXPECT_EQ(ui.asked.size(), 3u);  // one question for both

  ui.confirmAnswers = {kAnswerCancel};
  d.Write("src/c.txt", "c");
  d.Write("dst/c.txt", "oldc");
  EXPECT_EQ(RunOp(kFoCopy, 0, {d / "src/c.txt"}, {d / "dst"}, &ui), kDeCancelled);
  // A target written with a trailing slash that names an existing file, with nobody to answer,
  // also ends as kDeCancelled.
  EXPECT_EQ(RunOp(kFoCopy, 0, {d / "src/c.txt"}, {d / "dst/c.txt/"}, nullptr), kDeCancelled);
  d.MakeDir("dst/dir.txt");
  d.Write("src/dir.txt", "file");
  // Even with no confirmation asked, a file is never put in place of a folder of the same name:
  // kDeFileDestIsFolder.
  EXPECT_EQ(RunOp(kFoCopy, kFofNoConfirmation, {d / "src/dir.txt"}, {d / "dst"}), kDeFileDestIsFolder);
}

TEST(ShellFileOp, ErrorsCanBeRetriedOrSkipped) {
  TempDir d;
  d.Write("src/b.txt", "b");
  CScripted ui;
  // Retry makes the missing file fail again, which is the second error. No then skips it, b.txt is
  // still copied, and the call reports kDeCancelled.
  ui.errorAnswers = {kAnswerRetry, kAnswerNo};
  EXPECT_EQ(RunOp(kFoCopy, 0, {d / "src/missing.txt", d / "src/b.txt"}, {d / "dst"}, &ui), kDeCancelled);
  EXPECT_EQ(ui.errors.size(), 2u);
  EXPECT_EQ(ui.errors[0], "2 The system cannot find the file specified.");
  EXPECT_EQ(d.Read("dst/b.txt"), "b");  // skipped the bad one, went on
  // With kFofNoErrorUi the error code is returned directly and Error is not called, so the count
  // stays at 2.
  EXPECT_EQ(RunOp(kFoCopy, kFofNoErrorUi, {d / "src/missing.txt"}, {d / "dst"}, &ui), kDeFileNotFound);
  EXPECT_EQ(ui.errors.size(), 2u);
}

TEST(ShellFileOp, RenameInPlaceAndOnCollision) {
  TempDir d;
  d.Write("f/a.txt", "a");
  d.Write("f/b.txt", "b");
  d.Write("f/c.txt", "c");
  const unsigned flags = kFofMultiDestFiles | kFofRenameOnCollision | kFofNoConfirmMkdir;  // 521
  // A bare name as the target renames the item inside its own folder.
  ASSERT_EQ(RunOp(kFoRename, flags, {d / "f/a.txt"}, {"z.txt"}), kDeOk);
  EXPECT_EQ(d.Read("f/z.txt"), "a");
  // a name that is taken is refused, never quietly turned into "b (2).txt"
  EXPECT_EQ(RunOp(kFoRename, flags, {d / "f/z.txt"}, {d / "f/b.txt"}), kDeFlDestIsFile);
  EXPECT_FALSE(fs::exists(d / "f/b (2).txt"));
  EXPECT_EQ(d.Read("f/z.txt"), "a");
  EXPECT_EQ(d.Read("f/b.txt"), "b");
  // A target in another folder is refused with kDeDiffDir, so a rename never moves an item.
  EXPECT_EQ(RunOp(kFoRename, flags, {d / "f/c.txt"}, {d / "elsewhere/c.txt"}), kDeDiffDir);
  EXPECT_EQ(RunOp(kFoRename, 0, {d / "f/c.txt"}, {d / "f/b.txt"}), kDeCancelled);  // not replaced unasked
  EXPECT_EQ(d.Read("f/b.txt"), "b");
  // Two sources with one target is refused with kDeManySrc1Dest.
  EXPECT_EQ(RunOp(kFoRename, flags, {d / "f/c.txt", d / "f/b.txt"}, {d / "f/x.txt"}), kDeManySrc1Dest);
}

// " (n)" goes before the last extension, with n counting up from 2 to the first free name. A name
// already ending in "(2)" counts as its base "a", giving "a (3).txt". Only the last dot counts, so
// "archive.tar.gz" becomes "archive.tar (2).gz". A leading-dot name and a folder take the suffix
// at the end.
TEST(ShellFileOp, CollisionFreeNames) {
  TempDir d;
  d.Write("a.txt", "");
  d.Write("a (2).txt", "");
  d.Write("archive.tar.gz", "");
  d.Write(".profile", "");
  d.MakeDir("my.folder");
  EXPECT_EQ(CShellFileOp::CollisionFreeName(d / "a.txt"), d / "a (3).txt");
  EXPECT_EQ(CShellFileOp::CollisionFreeName(d / "a (2).txt"), d / "a (3).txt");
  EXPECT_EQ(CShellFileOp::CollisionFreeName(d / "archive.tar.gz"), d / "archive.tar (2).gz");
  EXPECT_EQ(CShellFileOp::CollisionFreeName(d / ".profile"), d / ".profile (2)");
  EXPECT_EQ(CShellFileOp::CollisionFreeName(d / "my.folder"), d / "my.folder (2)");
}

TEST(ShellFileOp, DeleteGoesToTheTrashOrAsksBeforeDeletingForGood) {
  TempDir d;
  d.MakeDir("home");
  // HOME and XDG_DATA_HOME point into the temporary folder, so the Trash is created under it and
  // the real one is never touched.
  qtest::ScopedEnv home("HOME", d / "home");
  qtest::ScopedEnv data("XDG_DATA_HOME", d / "home/.local/share");
  d.Write("work/a.txt", "a");
  d.Write("work/tree/b.txt", "b");
  CShellFileOp op;
  const unsigned flags = kFofMultiDestFiles | kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;  // 585
  // With kFofAllowUndo the items go to the Trash. Results gives each item's path inside
  // Trash/files.
  ASSERT_EQ(RunOp(kFoDelete, flags, {d / "work/a.txt", d / "work/tree"}, {}, nullptr, &op), kDeOk);
  EXPECT_FALSE(fs::exists(d / "work/a.txt"));
  EXPECT_FALSE(fs::exists(d / "work/tree"));
  ASSERT_EQ(op.Results().size(), 2u);
  EXPECT_EQ(op.Results()[0], d / "home/.local/share/Trash/files/a.txt");
  std::string trash = d / "home/.local/share/Trash";
  EXPECT_EQ(qtest::ReadFile(trash + "/files/a.txt"), "a");
  EXPECT_EQ(qtest::ReadFile(trash + "/files/tree/b.txt"), "b");
  // The matching .trashinfo file under Trash/info records the original path, which is what lets a
  // desktop restore the item.
  std::string info = qtest::ReadFile(trash + "/info/a.txt.trashinfo");
  EXPECT_NE(info.find("Path=" + d / "work/a.txt"), std::string::npos) << info;
  // The desktop's own view of the Trash, where the GIO trash backend is there to ask.
  auto list = ziptest::Shell("HOME=" + ziptest::Quote(d / "home") + " XDG_DATA_HOME=" +
                             ziptest::Quote(d / "home/.local/share") + " dbus-run-session -- gio trash --list");
  // This is checked only when the command succeeds. A machine without gio or dbus-run-session
  // still passes on the checks above.
  if (list.status == 0) {
    EXPECT_NE(list.output.find("a.txt"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("tree"), std::string::npos) << list.output;
  }

  d.Write("work/c.txt", "c");
  // Without kFofAllowUndo the delete is permanent, and with nobody to answer yes it is refused:
  // the file stays.
  EXPECT_EQ(RunOp(kFoDelete, 0, {d / "work/c.txt"}, {}), kDeCancelled);  // for good needs a yes
  EXPECT_TRUE(fs::exists(d / "work/c.txt"));
  // kFofNoConfirmation deletes for good without asking, and nothing appears in the Trash.
  EXPECT_EQ(RunOp(kFoDelete, kFofNoConfirmation, {d / "work/c.txt"}, {}), kDeOk);
  EXPECT_FALSE(fs::exists(d / "work/c.txt"));
  EXPECT_FALSE(fs::exists(trash + "/files/c.txt"));
  EXPECT_EQ(RunOp(kFoDelete, flags, {d / "work/none"}, {}), kDeFileNotFound);
}

TEST(ShellFileOp, RenameRefusesTakenAndImpossibleNames) {
  TempDir d;
  d.Write("f/a.txt", "a");
  d.Write("f/b.txt", "b");
  d.MakeDir("f/dir");
  const unsigned flags = kFofMultiDestFiles | kFofRenameOnCollision | kFofNoConfirmMkdir;  // 521
  CScripted ui;
  // Renaming onto an existing folder is refused. The callback gets the code together with its
  // ResultText.
  EXPECT_EQ(RunOp(kFoRename, flags, {d / "f/a.txt"}, {d / "f/dir"}, &ui), kDeFileDestIsFolder);
  EXPECT_EQ(ui.errors.back(), "128 The destination path is an existing folder.");
  // Each of ".", ".." and "" is refused both as the last part of a full path and as a bare name.
  // The bare empty name is written as "/".
  for (const std::string name : {".", "..", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RunOp(kFoRename, flags, {d / "f/a.txt"}, {d / "f/" + name}, &ui), kDeInvalidNewName);
    EXPECT_EQ(RunOp(kFoRename, flags, {d / "f/a.txt"}, {name.empty() ? std::string("/") : name}), kDeInvalidNewName);
  }
  // CheckNewName refuses a slash and an embedded NUL. "..." passes, because only "." and ".." are
  // special.
  EXPECT_EQ(CShellFileOp::CheckNewName("x/y"), kDeInvalidNewName);
  EXPECT_EQ(CShellFileOp::CheckNewName(std::string("x\0y", 3)), kDeInvalidNewName);
  EXPECT_EQ(CShellFileOp::CheckNewName("..."), kDeOk);
  EXPECT_EQ(CShellFileOp::ResultText(kDeInvalidNewName),
            "A new name cannot be empty, \".\" or \"..\", and cannot hold \"/\".");
  // nothing was renamed by any of them
  std::vector<std::string> names;
  // The sorted listing shows that none of the refused renames changed anything.
  for (auto& e : fs::directory_iterator(d / "f")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "dir"}));
}

// A folder never goes into itself, however the target is spelled: through a link, "..", or a
// source pasted as "folder/..".
TEST(ShellFileOp, IntoItselfIsRefusedByWhatThePathsAre) {
  TempDir d;
  d.Write("p/sub/f.txt", "f");
  // via is a link to p/sub and top is a link to p. They let the cases below reach the same folders
  // under other spellings.
  fs::create_directory_symlink(d / "p/sub", d / "via");
  fs::create_directory_symlink(d / "p", d / "top");
  const unsigned flags = kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;  // 584
  struct {
    unsigned fn;
    std::string source, target;
  } cases[] = {
      {kFoCopy, d / "p", d / "via"},                                                     // into p/sub through a link
      {kFoMove, d / "p", d / "via"},          {kFoCopy, d / "p", d / "p/sub/new/../x"},  // a missing part and ".."
      {kFoCopy, d / "p/sub/..", d / "p/sub"},                                            // pasted "p/sub/.." into p/sub
      {kFoMove, d / "p/sub/..", d / "p/sub"}, {kFoCopy, d / "top", d / "p/sub"},  // a link to p, copied into p/sub
  };
  // Every case, copy or move, is refused with kDeDestSubtree. The check compares resolved paths,
  // not spellings.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.target);
    EXPECT_EQ(RunOp(c.fn, flags, {c.source}, {c.target}), kDeDestSubtree);
  }
  // recursive_directory_iterator does not follow the links by default. This listing therefore
  // proves that no case created anything.
  std::vector<std::string> all;
  for (auto& e : fs::recursive_directory_iterator(d.path())) all.push_back(e.path().string());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{d / "p", d / "p/sub", d / "p/sub/f.txt", d / "top", d / "via"}));
  // a pasted "sub/.." elsewhere copies the folder under its own name
  d.MakeDir("out");
  CShellFileOp op;
  // "p/sub/.." resolves to p, so the copy goes in under the name "p" rather than "..".
  ASSERT_EQ(RunOp(kFoCopy, flags, {d / "p/sub/.."}, {d / "out"}, nullptr, &op), kDeOk);
  EXPECT_EQ(d.Read("out/p/sub/f.txt"), "f");
  EXPECT_EQ(op.Results(), (std::vector<std::string>{d / "out/p"}));
  // a move of the link itself into the folder it shows is no move into itself
  EXPECT_EQ(RunOp(kFoMove, flags, {d / "top"}, {d / "p"}), kDeOk);
  EXPECT_TRUE(fs::is_symlink(d / "p/top"));
}

TEST(ShellFileOp, RootSystemAndHomeFoldersAreNeverDeletedOrMoved) {
  TempDir d;
  d.MakeDir("home");
  qtest::ScopedEnv home("HOME", d / "home");
  qtest::ScopedEnv data("XDG_DATA_HOME", d / "home/.local/share");
  d.Write("home/keep.txt", "k");
  d.Write("work/a.txt", "a");
  fs::create_directory_symlink(d / "home", d / "work/homelink");
  const unsigned del = kFofMultiDestFiles | kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;  // 585
  const unsigned move = kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;
  struct {
    std::vector<std::string> list;
    int code;
  } cases[] = {
      {{"/"}, kDeRootDir},
      {{"/usr/.."}, kDeRootDir},
      {{d / "work/a.txt", "/tmp/.."}, kDeRootDir},
      {{"/usr"}, kDeProtectedFolder},
      {{"/usr/"}, kDeProtectedFolder},
      {{"/usr/lib/../../etc"}, kDeProtectedFolder},
      {{d / "home"}, kDeProtectedFolder},
      {{d / "work/homelink/."}, kDeProtectedFolder},
      {{d / "work/a.txt", d / "home"}, kDeProtectedFolder},
  };
  // Each list is refused with the same code by delete, move and a rename of its last entry. The
  // paths resolve before checking: "/tmp/.." is the root, "/usr/lib/../../etc" is /etc right below
  // it, and "homelink/." is the home folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list.back());
    EXPECT_EQ(RunOp(kFoDelete, del | kFofNoConfirmation, c.list, {}), c.code);
    EXPECT_EQ(RunOp(kFoMove, move, c.list, {d / "moved"}), c.code);
    EXPECT_EQ(RunOp(kFoRename, kFofMultiDestFiles, {c.list.back()}, {"renamed"}), c.code);
  }
  // The lists that mix a.txt with a protected item are refused whole, so a.txt is still there.
  EXPECT_EQ(d.Read("work/a.txt"), "a");  // nothing of a refused list happened
  EXPECT_EQ(d.Read("home/keep.txt"), "k");
  EXPECT_TRUE(fs::exists("/usr"));
  EXPECT_FALSE(fs::exists(d / "moved"));
  EXPECT_EQ(CShellFileOp::ResultText(kDeProtectedFolder),
            "The root folder, a folder right below it and the home folder cannot be deleted or moved.");
  // what lies in them, and a link to the home folder, are ordinary items
  ASSERT_EQ(RunOp(kFoDelete, kFofNoConfirmation, {d / "work/homelink", d / "home/keep.txt"}, {}), kDeOk);
  EXPECT_TRUE(fs::is_directory(d / "home"));
  EXPECT_FALSE(fs::exists(d / "home/keep.txt"));
}

namespace {

// A second volume for moves between volumes: a small tmpfs, or nothing where mounting is not allowed.
class CSecondVolume {
 public:
  // The mount point must exist before mount. mount needs privileges, and where it fails m_Ok stays
  // false so the test can skip. size is passed as tmpfs mount data.
  explicit CSecondVolume(const std::string& at, const char* size = "size=4m") : m_Path(at) {
    fs::create_directories(at);
    m_Ok = mount("tmpfs", at.c_str(), "tmpfs", 0, size) == 0;
  }
  ~CSecondVolume() {
    // MNT_DETACH unmounts lazily, so teardown succeeds even while something on the volume is still
    // open.
    if (m_Ok) umount2(m_Path.c_str(), MNT_DETACH);
  }
  bool Ok() const { return m_Ok; }

 private:
  std::string m_Path;
  bool m_Ok = false;
};

}  // namespace

// A volume without a usable Trash (a tmpfs here) gets no hidden one: the delete is reported
// and nothing is deleted or made there. Deleting for good still works.
TEST(ShellFileOp, DeleteToTheTrashWhereTheVolumeHasNoneIsReported) {
  TempDir d;
  d.MakeDir("home");
  qtest::ScopedEnv home("HOME", d / "home");
  qtest::ScopedEnv data("XDG_DATA_HOME", d / "home/.local/share");
  // The home folder's Trash is on another volume than vol, so deleting to the Trash from vol has
  // nowhere to go.
  CSecondVolume vol(d / "vol");
  if (!vol.Ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string a = d.Write("vol/a.txt", "a");
  d.Write("vol/tree/b.txt", "b");
  const unsigned flags = kFofMultiDestFiles | kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;  // 585
  CScripted ui;
  ui.confirmAnswers = {kAnswerYes, kAnswerYes};
  ui.errorAnswers = {kAnswerNo};  // skip a.txt, then cancel at the folder
  // a.txt raises the first kDeNoTrash error and is skipped with No. The folder raises the second,
  // and the empty queue answers Cancel. The code returned is kDeNoTrash.
  EXPECT_EQ(RunOp(kFoDelete, flags, {a, d / "vol/tree"}, {}, &ui), kDeNoTrash);
  ASSERT_EQ(ui.errors.size(), 2u);
  EXPECT_EQ(ui.errors[0], std::to_string(kDeNoTrash) + " " + CShellFileOp::ResultText(kDeNoTrash));
  EXPECT_EQ(qtest::ReadFile(a), "a");
  EXPECT_EQ(qtest::ReadFile(d / "vol/tree/b.txt"), "b");
  std::vector<std::string> names;
  // The listing holds only the two items, so no Trash folder was created on the volume.
  for (const auto& e : fs::directory_iterator(d / "vol")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "tree"}));
  // A permanent delete needs no Trash and works on the same volume.
  EXPECT_EQ(RunOp(kFoDelete, kFofNoConfirmation, {a}, {}), kDeOk);
  EXPECT_FALSE(fs::exists(a));
}

// Between volumes a folder is moved entry by entry: links as links (to folders and to nothing
// too), named pipes made again, and an entry leaves the source only once it arrived whole.
TEST(ShellFileOp, MoveBetweenVolumesTakesEveryKindOfEntry) {
  TempDir d;
  CSecondVolume vol(d / "vol");
  if (!vol.Ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  d.Write("src/tree/a.txt", "a");
  d.Write("src/tree/sub/b.txt", "b");
  d.Write("src/target/inside.txt", "t");
  fs::create_directory_symlink(d / "src/target", d / "src/tree/folderlink");
  fs::create_symlink("nowhere", d / "src/tree/dangling");
  fs::create_symlink("a.txt", d / "src/tree/filelink");
  // mkfifo's mode is masked by the umask. The check below expects owner read/write and group read
  // on the moved pipe.
  ASSERT_EQ(mkfifo((d / "src/tree/pipe").c_str(), 0640), 0);
  fs::create_directory_symlink(d / "src/target", d / "src/toplink");
  fs::create_symlink(d / "src/gone", d / "src/topdangling");

  CScripted ui;
  CShellFileOp op;
  const unsigned flags = kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;
  ASSERT_EQ(RunOp(kFoMove, flags, {d / "src/tree", d / "src/toplink", d / "src/topdangling"}, {d / "vol"}, &ui, &op),
            kDeOk)
      << (ui.errors.empty() ? "" : ui.errors[0]);
  EXPECT_EQ(d.Read("vol/tree/a.txt"), "a");
  EXPECT_EQ(d.Read("vol/tree/sub/b.txt"), "b");
  // An absolute link target is copied as it stands, not rewritten. A relative one such as "a.txt"
  // stays relative.
  EXPECT_EQ(fs::read_symlink(d / "vol/tree/folderlink"), d / "src/target");
  EXPECT_EQ(fs::read_symlink(d / "vol/tree/dangling"), "nowhere");
  EXPECT_EQ(fs::read_symlink(d / "vol/tree/filelink"), "a.txt");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(d / "vol/tree/pipe")));
  EXPECT_EQ(fs::status(d / "vol/tree/pipe").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // a link to a folder moves as the link; the folder it shows stays whole
  EXPECT_EQ(fs::read_symlink(d / "vol/toplink"), d / "src/target");
  EXPECT_EQ(fs::read_symlink(d / "vol/topdangling"), d / "src/gone");
  EXPECT_EQ(d.Read("src/target/inside.txt"), "t");
  // symlink_status is used so that a leftover link, even a dangling one, would count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "src/tree")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "src/toplink")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "src/topdangling")));
  EXPECT_TRUE(ui.errors.empty());
}

// A source that is gone when the move comes to it is the source's fault, not the destination's:
// the progress report just before the move takes it away, on the same volume and to another one.
TEST(ShellFileOp, AMoveWhoseSourceIsGoneBlamesTheSource) {
  // Progress is reported just before the move of the current item. Removing that item here makes
  // it vanish at the last moment. Returning true lets the operation go on.
  class CTakesTheSource : public CScripted {
   public:
    bool Progress(const std::string& current, std::uint64_t, std::uint64_t) override {
      fs::remove_all(current);
      return true;
    }
  };
  TempDir d;
  CSecondVolume vol(d / "vol");
  // The same-volume case always runs. The other volume is added only when the tmpfs mounted.
  std::vector<std::string> places = {d.MakeDir("dst")};
  if (vol.Ok()) places.push_back(d / "vol");
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    // The file is written again on each pass because the previous pass removed it.
    const std::string a = d.Write("src/a.txt", "a");
    CTakesTheSource ui;
    EXPECT_EQ(RunOp(kFoMove, kFofNoConfirmMkdir, {a}, {place}, &ui), kDeFileNotFound);
    ASSERT_EQ(ui.errors.size(), 1u);
    // The error text must not blame the destination.
    EXPECT_EQ(ui.errors[0].find("destination"), std::string::npos) << ui.errors[0];
    EXPECT_FALSE(fs::exists(place + "/a.txt"));
  }
}

TEST(ShellFileOp, WhatCannotBeMovedIsReportedAndStaysInTheSource) {
  TempDir d;
  // A 256 KiB tmpfs cannot hold the 1 MiB file, so the move has to stop on a full volume.
  CSecondVolume vol(d / "vol", "size=256k");
  if (!vol.Ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  d.Write("src/tree/small.txt", "s");
  d.Write("src/tree/big/huge.bin", std::string(1 << 20, 'x'));
  d.Write("src/tree/z.txt", "z");
  CScripted ui;
  CShellFileOp op;
  const unsigned flags = kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;
  EXPECT_EQ(RunOp(kFoMove, flags, {d / "src/tree"}, {d / "vol"}, &ui, &op), kDeDiskFull);
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0], std::to_string(kDeDiskFull) + " There is not enough free space on the destination.");
  // Results is empty because the folder did not arrive whole.
  EXPECT_TRUE(op.Results().empty());
  // the file that did not fit and the folders holding it stay; what arrived left the source
  EXPECT_EQ(qtest::ReadFile(d / "src/tree/big/huge.bin").size(), std::size_t(1) << 20);
  EXPECT_FALSE(fs::exists(d / "vol/tree/big/huge.bin"));
  EXPECT_EQ(d.Read("vol/tree/small.txt"), "s");
  EXPECT_EQ(d.Read("vol/tree/z.txt"), "z");
  EXPECT_FALSE(fs::exists(d / "src/tree/small.txt"));
}

// exFAT holds no links: a link that cannot be made there is reported and stays, and the
// message names the destination; a missing source is blamed on the source.
TEST(ShellFileOp, LinksOntoAVolumeWithoutLinks) {
  TempDir d;
  d.Write("src/tree/a.txt", "a");
  fs::create_symlink("a.txt", d / "src/tree/link");
  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << "exFAT volume not available: " << vol.Why();
  CScripted ui;
  CShellFileOp op;
  const unsigned flags = kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;
  // The move fails. Exactly one error is reported, it names the destination, and the link stays in
  // the source while a.txt arrives.
  EXPECT_NE(RunOp(kFoMove, flags, {d / "src/tree"}, {vol.Path()}, &ui, &op), kDeOk);
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_NE(ui.errors[0].find("The destination"), std::string::npos) << ui.errors[0];
  EXPECT_TRUE(fs::is_symlink(d / "src/tree/link"));
  EXPECT_EQ(qtest::ReadFile(vol.Path() + "/tree/a.txt"), "a");
  // a copy takes the file the link shows instead
  d.Write("src/tree2/b.txt", "b");
  fs::create_symlink("b.txt", d / "src/tree2/link");
  CScripted ui2;
  // A copy follows the link and writes the file it points to, so copy/link holds "b".
  EXPECT_EQ(RunOp(kFoCopy, flags, {d / "src/tree2"}, {vol.Path() + "/copy"}, &ui2), kDeOk);
  EXPECT_EQ(qtest::ReadFile(vol.Path() + "/copy/link"), "b");
}

// On a volume that ignores case, another spelling of the item's own name is no collision:
// a file and a folder take it; a name that another item holds is still refused.
TEST(ShellFileOp, RenameToAnotherCaseOnAVolumeIgnoringCase) {
  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << "exFAT volume not available: " << vol.Why();
  const std::string v = vol.Path();
  qtest::WriteFile(v + "/photo.JPG", "p");
  qtest::WriteFile(v + "/other.txt", "o");
  fs::create_directory(v + "/Docs");
  qtest::WriteFile(v + "/Docs/a.txt", "a");
  const unsigned flags = kFofMultiDestFiles | kFofRenameOnCollision | kFofNoConfirmMkdir;
  CScripted ui;
  EXPECT_EQ(RunOp(kFoRename, flags, {v + "/photo.JPG"}, {"photo.jpg"}, &ui), kDeOk);
  EXPECT_EQ(RunOp(kFoRename, flags, {v + "/Docs"}, {"docs"}, &ui), kDeOk);
  // "OTHER.TXT" is the same name as other.txt on this volume and belongs to another item, so it is
  // refused with kDeFlDestIsFile. asked stays empty, so no question was asked for any of the three
  // renames.
  EXPECT_EQ(RunOp(kFoRename, flags, {v + "/photo.jpg"}, {"OTHER.TXT"}, &ui), kDeFlDestIsFile);
  EXPECT_TRUE(ui.asked.empty());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(v)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"docs", "other.txt", "photo.jpg"}));
  EXPECT_EQ(qtest::ReadFile(v + "/docs/a.txt"), "a");
  EXPECT_EQ(qtest::ReadFile(v + "/photo.jpg"), "p");
}

// Texts name only this system's facts, and give the system's own reason where the
// table has none.
TEST(ShellFileOp, TextsGiveTheTrueReason) {
  // The text for 1026 must not name another operating system.
  EXPECT_EQ(CShellFileOp::ResultText(1026).find("Windows"), std::string::npos);
  // no other system's path limit, no disc media, no move for a copy, no media for a full volume
  const std::pair<int, const char*> texts[] = {
      {121, "The source or destination path is or would be longer than the system allows."},
      {122, "The destination paths do not match the sources: give one destination, or one for each source."},
      {129, "A name or path is longer than the system allows."},
      {130, "The destination is on a volume that cannot be written."},
      {131, "The destination is on a volume that cannot be written."},
      {132, "The destination is on a volume that cannot be written."},
      {133, "The file is too large for the destination's file system."},
      {134, "The source is on a volume that cannot be read."},
      {135, "The source is on a volume that cannot be read."},
      {136, "The source is on a volume that cannot be read."},
      {183, "A path became longer than the system allows during the operation."},
      {kDeDiskFull, "There is not enough free space on the destination."},
  };
  for (const auto& [code, text] : texts) EXPECT_EQ(CShellFileOp::ResultText(code), text) << code;
  // a copy given several destinations is told so without speaking of a move
  {
    TempDir t;
    t.Write("a.txt", "a");
    // One source with two targets is refused with kDeManyDest.
    EXPECT_EQ(RunOp(kFoCopy, kFofNoConfirmMkdir, {t / "a.txt"}, {t / "x", t / "y"}), kDeManyDest);
  }
  TempDir d;
  d.Write("src/a.txt", "a");
  d.Write("blocker", "a file where a folder should be");
  CScripted ui;
  CShellFileOp op;
  // The target path runs through "blocker", which is a regular file, so the copy fails. TextFor
  // must blame the destination.
  const int rc = RunOp(kFoCopy, kFofNoConfirmMkdir, {d / "src/a.txt"}, {d / "blocker/x/a.txt"}, &ui, &op);
  EXPECT_NE(rc, kDeOk);
  EXPECT_NE(op.TextFor(rc).find("The destination"), std::string::npos) << op.TextFor(rc);
}

namespace {
// A chain of folders whose whole path is longer than the system allows for one path.
std::string MakeDeepTree(const std::string& root, int levels, std::string& deepFolder) {
  // Each level adds 201 characters, so 25 levels add about 5025, which is beyond Linux's PATH_MAX
  // of 4096.
  const std::string name(200, 'd');
  qplat::CFolderHandle h;
  // Every level is created and opened relative to the handle of the level above. A full path is
  // never passed to the system, which would fail once it grew too long.
  EXPECT_EQ(h.Open(root), 0);
  std::string path = root;
  for (int i = 0; i < levels; ++i) {
    EXPECT_EQ(h.MakeFolder(name), 0);
    qplat::CFolderHandle next;
    EXPECT_EQ(next.OpenIn(h, name), 0);
    // h now holds the folder one level down, so the next MakeFolder works there.
    h = std::move(next);
    path += "/" + name;
  }
  deepFolder = path;
  // a file at the bottom, written from the held folder
  const int fd = openat(h.Fd(), "bottom.txt", O_WRONLY | O_CREAT | O_EXCL, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, "deep", 4), 4);
  close(fd);
  // The returned path is only a string, used for its length and for its part below the root. It is
  // too long to open directly.
  return path + "/bottom.txt";
}
// Reads a file below a folder by walking the names from there.
std::string ReadDeep(const std::string& root, const std::string& rel) {
  // Each '/'-separated part is opened relative to the previous handle, and the last part with
  // openat. A failure returns a marker such as "<missing …>", so the failing EXPECT shows where
  // the walk stopped.
  qplat::CFolderHandle h;
  if (h.Open(root) != 0) return "<no root>";
  std::size_t i = 0;
  for (;;) {
    std::size_t j = rel.find('/', i);
    if (j == std::string::npos) break;
    qplat::CFolderHandle next;
    if (next.OpenIn(h, rel.substr(i, j - i)) != 0) return "<missing " + rel.substr(0, j) + ">";
    h = std::move(next);
    i = j + 1;
  }
  const int fd = openat(h.Fd(), rel.substr(i).c_str(), O_RDONLY);
  if (fd < 0) return "<missing file>";
  char buf[64];
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  // At most 64 bytes are read. A failed read, which gives a negative count, yields an empty
  // string.
  return std::string(buf, std::size_t(std::max<ssize_t>(n, 0)));
}
}  // namespace

TEST(ShellFileOp, TreesDeeperThanAWholePathAreCopiedMovedAndDeletedWhole) {
  TempDir d;
  d.MakeDir("src");
  std::string deep;
  const std::string file = MakeDeepTree(d / "src", 25, deep);
  ASSERT_GT(file.size(), std::size_t(PATH_MAX));
  // rel is the part below src, the long chain of folder names ending in "bottom.txt".
  const std::string rel = file.substr((d / "src/").size());
  CScripted ui;
  // The copy has to walk the whole tree even though no full path to its bottom can be given.
  ASSERT_EQ(RunOp(kFoCopy, kFofNoConfirmMkdir, {d / "src"}, {d / "copy"}, &ui), kDeOk)
      << (ui.errors.empty() ? "" : ui.errors[0]);
  EXPECT_EQ(ReadDeep(d / "copy", rel), "deep");
  CSecondVolume vol(d / "vol", "size=8m");
  if (vol.Ok()) {
    // This move is across volumes, so the tree is rebuilt entry by entry at the same depth and
    // then removed from the source.
    ASSERT_EQ(RunOp(kFoMove, kFofNoConfirmMkdir, {d / "copy"}, {d / "vol/moved"}, &ui), kDeOk)
        << (ui.errors.empty() ? "" : ui.errors[0]);
    EXPECT_EQ(ReadDeep(d / "vol/moved", rel), "deep");
    EXPECT_FALSE(fs::exists(d / "copy"));
    ASSERT_EQ(RunOp(kFoDelete, kFofNoConfirmation, {d / "vol/moved"}, {}, &ui), kDeOk);
    EXPECT_FALSE(fs::exists(d / "vol/moved"));
  }
  ASSERT_EQ(RunOp(kFoDelete, kFofNoConfirmation, {d / "src"}, {}, &ui), kDeOk);
  EXPECT_FALSE(fs::exists(d / "src"));
  // When the tmpfs was not mounted, the copy is still here and is removed with RemoveTree, which
  // must also cope with the depth.
  if (fs::exists(d / "copy")) {
    EXPECT_EQ(qplat::RemoveTree(d / "copy"), 0);
  }
}
