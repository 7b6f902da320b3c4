#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "copyengine/CShellFileOp.h"
#include "support/TempDir.h"
#include "ZipTestTools.h"

using qtest::TempDir;
namespace fs = std::filesystem;

namespace {

class CScripted : public IShellOpCallback {
 public:
  std::vector<int> confirmAnswers;  // used in turn; then kAnswerNo
  std::vector<int> errorAnswers;    // used in turn; then kAnswerCancel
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

int RunOp(unsigned fn, unsigned flags, const std::vector<std::string>& sources,
          const std::vector<std::string>& targets, IShellOpCallback* cb = nullptr, CShellFileOp* keep = nullptr) {
  CShellFileOp local(cb);
  CShellFileOp& op = keep ? *keep : local;
  if (keep) op.SetOwner(cb);
  for (const auto& s : sources) op.Add(CShellFileOp::kSourceList, s);
  for (const auto& t : targets) op.Add(CShellFileOp::kTargetList, t);
  op.SetFlags(flags);
  switch (fn) {
    case kFoCopy: return op.Copy();
    case kFoMove: return op.Move();
    case kFoDelete: return op.Delete();
    default: return op.Rename();
  }
}

}  // namespace

TEST(ShellFileOp, ListsAreZeroTerminatedPathsWithAnExtraZero) {
  CShellFileOp op;
  EXPECT_EQ(op.ListBuffer(CShellFileOp::kSourceList), std::string(1, '\0'));
  op.Reserve(CShellFileOp::kSourceList, 4);
  op.Add(CShellFileOp::kSourceList, "/a");
  op.Add(CShellFileOp::kSourceList, "/bb");
  op.Add(CShellFileOp::kSourceList, "/c c");
  EXPECT_EQ(op.ListBuffer(CShellFileOp::kSourceList), std::string("/a\0/bb\0/c c\0\0", 13));
  EXPECT_EQ(op.Paths(CShellFileOp::kSourceList), (std::vector<std::string>{"/a", "/bb", "/c c"}));
  EXPECT_EQ(op.Copy(), kDeInvalidDestination);  // no target given

  EXPECT_EQ(CShellFileOp::ResultText(117),
            "The operation was canceled by the user, or silently canceled if the appropriate flags were supplied to SHFileOperation.");
  EXPECT_EQ(CShellFileOp::ResultText(0x11002), "The path in destination was invalid");
  EXPECT_EQ(CShellFileOp::ResultText(134), "The source is a read-only CD-ROM, possibly unformatted");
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
  ASSERT_EQ(RunOp(kFoCopy, flags, {d / "src/a.txt", d / "src/tree"}, {d / "dst"}, nullptr, &op), kDeOk);
  EXPECT_EQ(d.Read("dst/a.txt"), "old");
  EXPECT_EQ(d.Read("dst/a (3).txt"), "new");
  EXPECT_EQ(d.Read("dst/tree/x/y.txt"), "deep");
  EXPECT_EQ(op.Results(), (std::vector<std::string>{d / "dst/a (3).txt", d / "dst/tree"}));
  // the same again: the folder gets a new name too; copying onto itself gives a copy
  ASSERT_EQ(RunOp(kFoCopy, flags, {d / "src/tree"}, {d / "dst"}), kDeOk);
  EXPECT_EQ(d.Read("dst/tree (2)/x/y.txt"), "deep");
  ASSERT_EQ(RunOp(kFoCopy, flags, {d / "src/a.txt"}, {d / "src"}), kDeOk);
  EXPECT_EQ(d.Read("src/a (2).txt"), "new");

  ASSERT_EQ(RunOp(kFoMove, flags, {d / "src/a.txt", d / "src/tree"}, {d / "moved"}), kDeOk);  // created
  EXPECT_FALSE(fs::exists(d / "src/a.txt"));
  EXPECT_EQ(d.Read("moved/tree/x/y.txt"), "deep");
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
  EXPECT_EQ(d.Read("dst/a.txt"), "old");

  CScripted ui;
  ui.confirmAnswers = {kAnswerNo, kAnswerYes};
  EXPECT_EQ(RunOp(kFoCopy, 0, {d / "src/a.txt", d / "src/b.txt"}, {d / "dst"}, &ui), kDeCancelled);
  EXPECT_EQ(d.Read("dst/a.txt"), "old");
  EXPECT_EQ(d.Read("dst/b.txt"), "newb");
  ASSERT_EQ(ui.asked.size(), 2u);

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
  EXPECT_EQ(RunOp(kFoCopy, 0, {d / "src/c.txt"}, {d / "dst/c.txt/"}, nullptr), kDeCancelled);
  d.MakeDir("dst/dir.txt");
  d.Write("src/dir.txt", "file");
  EXPECT_EQ(RunOp(kFoCopy, kFofNoConfirmation, {d / "src/dir.txt"}, {d / "dst"}), kDeFileDestIsFolder);
}

TEST(ShellFileOp, ErrorsCanBeRetriedOrSkipped) {
  TempDir d;
  d.Write("src/b.txt", "b");
  CScripted ui;
  ui.errorAnswers = {kAnswerRetry, kAnswerNo};
  EXPECT_EQ(RunOp(kFoCopy, 0, {d / "src/missing.txt", d / "src/b.txt"}, {d / "dst"}, &ui), kDeCancelled);
  EXPECT_EQ(ui.errors.size(), 2u);
  EXPECT_EQ(ui.errors[0], "2 The system cannot find the file specified.");
  EXPECT_EQ(d.Read("dst/b.txt"), "b");  // skipped the bad one, went on
  EXPECT_EQ(RunOp(kFoCopy, kFofNoErrorUi, {d / "src/missing.txt"}, {d / "dst"}, &ui), kDeFileNotFound);
  EXPECT_EQ(ui.errors.size(), 2u);
}

TEST(ShellFileOp, RenameInPlaceAndOnCollision) {
  TempDir d;
  d.Write("f/a.txt", "a");
  d.Write("f/b.txt", "b");
  d.Write("f/c.txt", "c");
  const unsigned flags = kFofMultiDestFiles | kFofRenameOnCollision | kFofNoConfirmMkdir;  // 521
  ASSERT_EQ(RunOp(kFoRename, flags, {d / "f/a.txt"}, {"z.txt"}), kDeOk);
  EXPECT_EQ(d.Read("f/z.txt"), "a");
  ASSERT_EQ(RunOp(kFoRename, flags, {d / "f/z.txt"}, {d / "f/b.txt"}), kDeOk);
  EXPECT_EQ(d.Read("f/b (2).txt"), "a");
  EXPECT_EQ(d.Read("f/b.txt"), "b");
  EXPECT_EQ(RunOp(kFoRename, flags, {d / "f/c.txt"}, {d / "elsewhere/c.txt"}), kDeDiffDir);
  EXPECT_EQ(RunOp(kFoRename, 0, {d / "f/c.txt"}, {d / "f/b.txt"}), kDeCancelled);  // not replaced unasked
  EXPECT_EQ(d.Read("f/b.txt"), "b");
  EXPECT_EQ(RunOp(kFoRename, flags, {d / "f/c.txt", d / "f/b.txt"}, {d / "f/x.txt"}), kDeManySrc1Dest);
}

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
  qtest::ScopedEnv home("HOME", d / "home");
  qtest::ScopedEnv data("XDG_DATA_HOME", d / "home/.local/share");
  d.Write("work/a.txt", "a");
  d.Write("work/tree/b.txt", "b");
  CShellFileOp op;
  const unsigned flags = kFofMultiDestFiles | kFofRenameOnCollision | kFofAllowUndo | kFofNoConfirmMkdir;  // 585
  ASSERT_EQ(RunOp(kFoDelete, flags, {d / "work/a.txt", d / "work/tree"}, {}, nullptr, &op), kDeOk);
  EXPECT_FALSE(fs::exists(d / "work/a.txt"));
  EXPECT_FALSE(fs::exists(d / "work/tree"));
  ASSERT_EQ(op.Results().size(), 2u);
  EXPECT_EQ(op.Results()[0], d / "home/.local/share/Trash/files/a.txt");
  std::string trash = d / "home/.local/share/Trash";
  EXPECT_EQ(qtest::ReadFile(trash + "/files/a.txt"), "a");
  EXPECT_EQ(qtest::ReadFile(trash + "/files/tree/b.txt"), "b");
  std::string info = qtest::ReadFile(trash + "/info/a.txt.trashinfo");
  EXPECT_NE(info.find("Path=" + d / "work/a.txt"), std::string::npos) << info;
  // The desktop's own view of the Trash, where the GIO trash backend is there to ask.
  auto list = ziptest::Shell("HOME=" + ziptest::Quote(d / "home") + " XDG_DATA_HOME=" +
                             ziptest::Quote(d / "home/.local/share") + " dbus-run-session -- gio trash --list");
  if (list.status == 0) {
    EXPECT_NE(list.output.find("a.txt"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("tree"), std::string::npos) << list.output;
  }

  d.Write("work/c.txt", "c");
  EXPECT_EQ(RunOp(kFoDelete, 0, {d / "work/c.txt"}, {}), kDeCancelled);  // for good needs a yes
  EXPECT_TRUE(fs::exists(d / "work/c.txt"));
  EXPECT_EQ(RunOp(kFoDelete, kFofNoConfirmation, {d / "work/c.txt"}, {}), kDeOk);
  EXPECT_FALSE(fs::exists(d / "work/c.txt"));
  EXPECT_FALSE(fs::exists(trash + "/files/c.txt"));
  EXPECT_EQ(RunOp(kFoDelete, flags, {d / "work/none"}, {}), kDeFileNotFound);
}
