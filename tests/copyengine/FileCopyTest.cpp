// The safe single-file copy: real files, a real small tmpfs, strace fault
// injection and kills, another user, immutable files.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

#include "support/ChildProcess.h"
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

using namespace qplat;
using qtest::TempDir;

namespace {

std::string Pattern(std::size_t n, char seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = char(seed + (i * 31 + i / 7) % 61);
  return s;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<SFileData> list;
  ListFolder(folder, list);
  std::vector<std::string> n;
  for (auto& d : list) n.push_back(d.name);
  std::sort(n.begin(), n.end());
  return n;
}

bool HasTemp(const std::string& folder) {
  for (auto& n : Names(folder))
    if (IsCopyTempName(n)) return true;
  return false;
}

}  // namespace

// Child side of the process tests: copies as told by the environment and prints rc=N.
TEST(FileCopyChild, Run) {
  const char* spec = std::getenv("QUILLET_COPY_CHILD");
  if (!spec) GTEST_SKIP() << "runs only as a child of the process tests";
  std::istringstream in(spec);
  std::string src, dst, replace, chunk;
  std::getline(in, src, '|');
  std::getline(in, dst, '|');
  std::getline(in, replace, '|');
  std::getline(in, chunk, '|');
  SFileCopyOptions o;
  o.replace = replace == "1";
  o.chunkBytes = std::strtoull(chunk.c_str(), nullptr, 10);
  syscall(SYS_getppid);  // marks the start of the copy in a syscall trace
  int rc = CopyFileSafe(src, dst, o);
  syscall(SYS_getppid);
  std::printf("rc=%d\n", rc);
  std::fflush(stdout);
  _exit(0);
}

TEST(FileCopy, CopiesDataTimesAndModeAndNeverReplacesByDefault) {
  TempDir dir;
  std::string src = dir.Write("a.bin", Pattern(300000, 'a'));
  chmod(src.c_str(), 0640);
  ASSERT_EQ(SetFileTimes(src, FileTimeFromUnix(1600000000, 0), FileTimeFromUnix(1500000000, 123456700)), 0);
  std::string dst = dir / "b.bin";
  std::vector<std::uint64_t> seen;
  SFileCopyOptions o;
  o.chunkBytes = 100000;
  o.progress = [&](std::uint64_t done, std::uint64_t total) {
    EXPECT_EQ(total, 300000u);
    seen.push_back(done);
    return true;
  };
  ASSERT_EQ(CopyFileSafe(src, dst, o), 0);
  EXPECT_EQ(qtest::ReadFile(dst), qtest::ReadFile(src));
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 100000, 200000, 300000}));
  SFileData d;
  ASSERT_EQ(GetFileData(dst, d), 0);
  EXPECT_EQ(d.lastWriteTime, FileTimeFromUnix(1500000000, 123456700));
  EXPECT_EQ(d.mode & 07777, 0640u);
  EXPECT_FALSE(HasTemp(dir.path()));

  // an existing target is left alone without the replace option, replaced with it
  qtest::WriteFile(dst, "old");
  EXPECT_EQ(CopyFileSafe(src, dst), kErrFileExists);
  EXPECT_EQ(qtest::ReadFile(dst), "old");
  SFileCopyOptions r;
  r.replace = true;
  EXPECT_EQ(CopyFileSafe(src, dst, r), 0);
  EXPECT_EQ(qtest::ReadFile(dst), qtest::ReadFile(src));

  // empty files, missing folders and sources
  std::string empty = dir.Write("empty", "");
  EXPECT_EQ(CopyFileSafe(empty, dir / "empty2"), 0);
  EXPECT_TRUE(IsFile(dir / "empty2"));
  EXPECT_EQ(CopyFileSafe(src, dir / "no/such/folder/x"), kErrPathNotFound);
  EXPECT_EQ(CopyFileSafe(dir / "missing", dir / "y"), kErrFileNotFound);
  EXPECT_EQ(CopyFileSafe(dir.path(), dir / "z"), kErrAccessDenied);
  EXPECT_FALSE(HasTemp(dir.path()));
}

// A source that must be a file of its own: a link in its place is refused and nothing is
// written; without the option the link's file is copied as before.
TEST(FileCopy, ASourceTakenWithoutLinksRefusesALinkInItsPlace) {
  TempDir dir;
  const std::string secret = dir.Write("secret.txt", "not for the copy");
  const std::string link = dir / "file.txt";
  ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
  SFileCopyOptions o;
  o.noFollowSource = true;
  EXPECT_NE(CopyFileSafe(link, dir / "out.txt", o), kErrNone);
  EXPECT_FALSE(Exists(dir / "out.txt"));
  o.noFollowSource = false;
  ASSERT_EQ(CopyFileSafe(link, dir / "out.txt", o), kErrNone);
  EXPECT_EQ(qtest::ReadFile(dir / "out.txt"), "not for the copy");
}

TEST(FileCopy, StopBetweenChunksLeavesOldTargetAndNoTemp) {
  TempDir dir;
  std::string src = dir.Write("big", Pattern(4 << 20, 'x'));
  std::string dst = dir.Write("old", "old contents");
  for (bool replace : {false, true}) {
    SFileCopyOptions o;
    o.replace = replace;
    o.chunkBytes = 1 << 20;
    o.progress = [](std::uint64_t done, std::uint64_t) { return done < (2u << 20); };
    std::string target = replace ? dst : dir / "new";
    EXPECT_EQ(CopyFileSafe(src, target, o), kErrCancelled);
    EXPECT_EQ(qtest::ReadFile(dst), "old contents");
    EXPECT_FALSE(Exists(dir / "new"));
    EXPECT_FALSE(HasTemp(dir.path()));
  }
}

TEST(FileCopy, SourceThatChangesDuringTheCopyIsNotPutInPlace) {
  struct Case {
    const char* name;
    int expected;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"shrinks", kErrSourceChanged, [](const std::string& p) { truncate(p.c_str(), 1000); }},
      {"grows", kErrSourceChanged,
       [](const std::string& p) { std::ofstream(p, std::ios::app) << std::string(5000, 'g'); }},
      {"rewritten", kErrSourceChanged,
       [](const std::string& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(10);
         f << "changed";
         f.close();
         SetFileTimes(p, 0, FileTimeFromUnix(1700000000));
       }},
      {"vanishes", kErrFileNotFound, [](const std::string& p) { unlink(p.c_str()); }},
      {"is replaced", kErrFileNotFound,
       [](const std::string& p) {
         std::string other = p + ".other";
         qtest::WriteFile(other, "other");
         rename(other.c_str(), p.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string src = dir.Write("src", Pattern(300000, 's'));
    std::string dst = dir.Write("dst", "old");
    SFileCopyOptions o;
    o.replace = true;
    o.chunkBytes = 65536;
    bool changed = false;
    o.progress = [&](std::uint64_t done, std::uint64_t) {
      if (done >= 65536 && !changed) {
        changed = true;
        c.change(src);
      }
      return true;
    };
    EXPECT_EQ(CopyFileSafe(src, dst, o), c.expected);
    EXPECT_EQ(qtest::ReadFile(dst), "old");
    EXPECT_FALSE(HasTemp(dir.path()));
  }
}

TEST(FileCopy, LeftoversOfKilledCopiesAreRecognisedAndCleaned) {
  TempDir dir;
  EXPECT_TRUE(IsCopyTempName(".~qcopy-123-4.tmp"));
  EXPECT_FALSE(IsCopyTempName(".~qcopy-123.tmp"));
  EXPECT_FALSE(IsCopyTempName("report.tmp"));
  EXPECT_FALSE(IsCopyTempName(".~qcopy-12a-4.tmp"));
  dir.Write(".~qcopy-99999999-1.tmp", "half a copy");
  std::string busy = dir.Write(".~qcopy-1-2.tmp", "in progress");
  dir.Write("keep.tmp", "not ours");
  int fd = open(busy.c_str(), O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);  // a copy still running holds its lock
  EXPECT_EQ(CleanCopyLeftovers(dir.path()), 1);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{".~qcopy-1-2.tmp", "keep.tmp"}));
  close(fd);
  EXPECT_EQ(CleanCopyLeftovers(dir.path()), 1);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"keep.tmp"}));
}

TEST(FileCopy, DiskFullOnSmallTmpfs) {
  TempDir dir;
  std::string mnt = dir.MakeDir("mnt");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); disk-full test skipped";
  std::string src = dir.Write("big", Pattern(3 << 20, 'd'));
  std::string old = mnt + "/big";
  qtest::WriteFile(old, "old contents");
  SFileCopyOptions r;
  r.replace = true;
  EXPECT_EQ(CopyFileSafe(src, old, r), kErrDiskFull);
  EXPECT_EQ(qtest::ReadFile(old), "old contents");
  EXPECT_EQ(CopyFileSafe(src, mnt + "/new"), kErrDiskFull);
  EXPECT_FALSE(Exists(mnt + "/new"));
  EXPECT_FALSE(HasTemp(mnt));
  // fill the volume so that preallocation still passes but a later write fails
  std::string small = dir.Write("small", Pattern(200000, 'q'));
  int filled = 0;
  while (CopyFileSafe(small, mnt + "/fill" + std::to_string(filled)) == 0) ++filled;
  EXPECT_GT(filled, 0);
  EXPECT_FALSE(HasTemp(mnt));
  EXPECT_EQ(qtest::ReadFile(old), "old contents");
  umount2(mnt.c_str(), MNT_DETACH);
}

namespace {

qtest::SChildResult RunCopyChild(const std::string& src, const std::string& dst, bool replace, std::uint64_t chunk,
                                 const std::vector<std::string>& prefix) {
  std::vector<std::string> argv = prefix;
  argv.push_back(qtest::SelfExe());
  argv.push_back("--gtest_filter=FileCopyChild.Run");
  return qtest::RunProgram(
      argv, {"QUILLET_COPY_CHILD=" + src + "|" + dst + "|" + (replace ? "1" : "0") + "|" + std::to_string(chunk)});
}

}  // namespace

TEST(FileCopy, InjectedDiskFullAndFallbackUnderStrace) {
  if (!qtest::HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  std::string src = dir.Write("src", Pattern(1 << 20, 'i'));
  std::string dst = dir.Write("dst", "old");
  struct Case {
    std::string inject;
    int expected;
  };
  const Case cases[] = {
      {"copy_file_range:error=ENOSPC:when=1", kErrDiskFull},
      {"copy_file_range:error=ENOSPC:when=3", kErrDiskFull},
      {"copy_file_range:error=EIO:when=2", kErrGeneric},
      {"fsync:error=EIO", kErrGeneric},
      {"fsync:error=ENOSPC", kErrDiskFull},
      {"fchmod:error=EPERM", kErrAccessDenied},
      {"rename:error=EXDEV", kErrNotSameDevice},
      // without copy_file_range the copy goes by read and write
      {"copy_file_range:error=EXDEV", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inject);
    qtest::WriteFile(dst, "old");
    auto name = c.inject.substr(0, c.inject.find(':'));
    auto r =
        RunCopyChild(src, dst, true, 256 << 10,
                     {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + name, "-e", "inject=" + c.inject});
    EXPECT_EQ(qtest::ChildRc(r), c.expected) << r.output;
    EXPECT_EQ(qtest::ReadFile(dst), c.expected == 0 ? qtest::ReadFile(src) : "old");
    EXPECT_FALSE(HasTemp(dir.path()));
  }
  // disk full in the read/write fallback
  qtest::WriteFile(dst, "old");
  auto r = RunCopyChild(src, dst, true, 256 << 10,
                        {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=copy_file_range,pwrite64", "-e",
                         "inject=copy_file_range:error=EXDEV", "-e", "inject=pwrite64:error=ENOSPC:when=2"});
  EXPECT_EQ(qtest::ChildRc(r), kErrDiskFull) << r.output;
  EXPECT_EQ(qtest::ReadFile(dst), "old");
  EXPECT_FALSE(HasTemp(dir.path()));
}

TEST(FileCopy, NewFileStaysUnseenUntilWholeAndNeverTakesATakenName) {
  TempDir dir;
  const std::string src = dir.Write("src", Pattern(1 << 20, 'n'));
  const std::string out = dir.MakeDir("out");
  // while the data goes over, the target folder shows nothing: a killed copy leaves nothing
  SFileCopyOptions o;
  o.chunkBytes = 256 << 10;
  std::vector<std::string> seen;
  o.progress = [&](std::uint64_t done, std::uint64_t) {
    if (done > 0 && seen.empty()) seen = Names(out);
    return true;
  };
  ASSERT_EQ(CopyFileSafe(src, out + "/a", o), 0);
  EXPECT_TRUE(seen.empty() || HasTemp(out)) << seen.front();  // named temporaries where unnamed files are missing
  EXPECT_EQ(qtest::ReadFile(out + "/a"), qtest::ReadFile(src));
  if (!qtest::HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  // The name is taken by the time the copy is linked in, or linking fails: nothing is left.
  struct Case {
    std::string inject;
    int expected;
  };
  const Case cases[] = {{"linkat:error=EEXIST", kErrFileExists}, {"linkat:error=ENOSPC", kErrDiskFull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inject);
    auto r = RunCopyChild(src, out + "/b", false, 256 << 10,
                          {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=linkat", "-e", "inject=" + c.inject});
    EXPECT_EQ(qtest::ChildRc(r), c.expected) << r.output;
    EXPECT_EQ(Names(out), std::vector<std::string>{"a"});
  }
}

TEST(FileCopy, KilledAtEverySystemCallOfAnOverwriteLeavesOldOrNewWhole) {
  if (!qtest::HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  const std::string newData = Pattern(600000, 'n');
  std::string src = dir.Write("src", newData);
  std::string dst = dir / "dst";
  const std::string oldData = Pattern(400000, 'o');
  qtest::WriteFile(dst, oldData);
  // Trace one full run to learn which system calls the copy makes, in order.
  std::string log = dir / "trace.log";
  auto traced = RunCopyChild(src, dst, true, 200000, {"strace", "-qq", "-o", log});
  ASSERT_EQ(qtest::ChildRc(traced), 0) << traced.output;
  std::vector<std::pair<std::string, int>> calls;  // name, its occurrence number in the whole run
  {
    std::ifstream in(log);
    std::string line;
    std::map<std::string, int> count;
    int markers = 0;
    while (std::getline(in, line)) {
      auto paren = line.find('(');
      if (paren == std::string::npos || line[0] == '+' || line[0] == '-') continue;
      std::string name = line.substr(0, paren);
      if (name.find(' ') != std::string::npos || name.empty()) continue;
      int n = ++count[name];
      if (name == "getppid") {
        ++markers;
        continue;
      }
      if (markers == 1) calls.emplace_back(name, n);
    }
  }
  ASSERT_GT(calls.size(), 8u);
  int sawOld = 0, sawNew = 0;
  for (const auto& [name, when] : calls) {
    SCOPED_TRACE(name + " #" + std::to_string(when));
    qtest::WriteFile(dst, oldData);
    auto r = RunCopyChild(src, dst, true, 200000,
                          {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + name, "-e",
                           "inject=" + name + ":signal=KILL:when=" + std::to_string(when)});
    EXPECT_EQ(qtest::ChildRc(r), -1000) << "the child was not killed: " << r.output;
    std::string now = qtest::ReadFile(dst);
    EXPECT_TRUE(now == oldData || now == newData) << "target size " << now.size();
    (now == oldData ? sawOld : sawNew)++;
    CleanCopyLeftovers(dir.path());
    EXPECT_FALSE(HasTemp(dir.path()));
  }
  std::printf("killed at %zu system calls: old file %d times, new file %d times\n", calls.size(), sawOld, sawNew);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

// A caller copying a folder holds the two folders open and names the files from there.
TEST(FileCopy, CopiesByNameFromHeldFolders) {
  TempDir dir;
  const std::string from = dir.MakeDir("from"), to = dir.MakeDir("to");
  const std::string src = dir.Write("from/a.txt", Pattern(70000, 'h'));
  chmod(src.c_str(), 0604);
  CFolderRef srcFolder(from), dstFolder(to);
  ASSERT_GE(srcFolder.Fd(), 0);
  ASSERT_GE(dstFolder.Fd(), 0);
  SFileCopyOptions o;
  o.sourceFolderFd = srcFolder.Fd();
  o.targetFolderFd = dstFolder.Fd();
  ASSERT_EQ(CopyFileSafe(src, to + "/a.txt", o), 0);
  EXPECT_EQ(qtest::ReadFile(to + "/a.txt"), qtest::ReadFile(src));
  SFileData d;
  ASSERT_EQ(GetFileData(to + "/a.txt", d), 0);
  EXPECT_EQ(d.mode & 07777, 0604u);
  // a name taken is refused without the replace option and replaced with it
  qtest::WriteFile(to + "/b.txt", "old");
  EXPECT_EQ(CopyFileSafe(src, to + "/b.txt", o), kErrFileExists);
  EXPECT_EQ(qtest::ReadFile(to + "/b.txt"), "old");
  // and so is a name a folder or a link to nothing holds (the link is not followed)
  ASSERT_EQ(CreateFolder(to + "/c"), 0);
  EXPECT_EQ(CopyFileSafe(src, to + "/c", o), kErrFileExists);
  ASSERT_EQ(::symlink("nowhere", (to + "/d").c_str()), 0);
  EXPECT_EQ(CopyFileSafe(src, to + "/d", o), kErrFileExists);
  EXPECT_FALSE(Exists(to + "/nowhere"));
  o.replace = true;
  EXPECT_EQ(CopyFileSafe(src, to + "/b.txt", o), 0);
  EXPECT_EQ(qtest::ReadFile(to + "/b.txt"), qtest::ReadFile(src));
  // a held target folder removed meanwhile is a missing folder, as its path would be
  o.replace = false;
  ASSERT_EQ(RemoveFile(to + "/a.txt"), 0);
  ASSERT_EQ(RemoveFile(to + "/b.txt"), 0);
  ASSERT_EQ(RemoveFile(to + "/d"), 0);
  ASSERT_EQ(rmdir((to + "/c").c_str()), 0);
  ASSERT_EQ(rmdir(to.c_str()), 0);
  EXPECT_EQ(CopyFileSafe(src, to + "/a.txt", o), kErrPathNotFound);
  EXPECT_FALSE(HasTemp(from));
}

// A file written whole from data (an archive's entry) shows under its name only when complete.
TEST(FileCopy, NewFileTakesItsNameOnlyWhenComplete) {
  TempDir dir;
  const std::string target = dir / "entry.txt";
  const FileTime when = FileTimeFromUnix(1500000000, 0);
  {
    CNewFile f;
    ASSERT_EQ(f.Create(target, false), 0);
    ASSERT_EQ(f.Write("half", 4), 0);
    EXPECT_FALSE(Exists(target));
    // not committed: nothing is left, under any name
  }
  EXPECT_TRUE(Names(dir.path()).empty());
  CNewFile f;
  ASSERT_EQ(f.Create(target, false), 0);
  ASSERT_EQ(f.Write("whole", 5), 0);
  // a file that took the name meanwhile is kept
  qtest::WriteFile(target, "theirs");
  EXPECT_EQ(f.Commit(when, true, 0640), kErrFileExists);
  EXPECT_EQ(qtest::ReadFile(target), "theirs");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"entry.txt"});
  // with replace it is replaced, with the times and mode given
  ASSERT_EQ(f.Create(target, true), 0);
  ASSERT_EQ(f.Write("whole", 5), 0);
  ASSERT_EQ(f.Commit(when, true, 0640), 0);
  EXPECT_EQ(qtest::ReadFile(target), "whole");
  SFileData d;
  ASSERT_EQ(GetFileData(target, d), 0);
  EXPECT_EQ(d.lastWriteTime, when);
  EXPECT_EQ(d.mode & 07777, 0640u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"entry.txt"});
  EXPECT_EQ(f.Create(dir / "no/such/folder.txt", false), kErrPathNotFound);
}

TEST(FileCopy, PermissionsAndImmutableFiles) {
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  std::string src = dir.Write("src", Pattern(5000, 'p'));
  chmod(src.c_str(), 0644);
  std::string secret = dir.Write("secret", "root only");
  chmod(secret.c_str(), 0600);
  std::string locked = dir.MakeDir("locked");
  chmod(locked.c_str(), 0755);
  std::string open = dir.MakeDir("open");
  chmod(open.c_str(), 0777);
  if (qtest::HaveProgram("setpriv") && geteuid() == 0) {
    std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    EXPECT_EQ(qtest::ChildRc(RunCopyChild(src, locked + "/x", false, 0, asNobody)), kErrAccessDenied);
    EXPECT_EQ(qtest::ChildRc(RunCopyChild(secret, open + "/x", false, 0, asNobody)), kErrAccessDenied);
    EXPECT_EQ(qtest::ChildRc(RunCopyChild(src, open + "/y", false, 0, asNobody)), 0);
    EXPECT_FALSE(HasTemp(locked));
    EXPECT_FALSE(HasTemp(open));
  } else {
    std::printf("setpriv or root missing: other-user permission checks skipped\n");
  }
  // an immutable target cannot be replaced; the old one stays
  std::string imm = dir.Write("imm", "old");
  if (qtest::RunProgram({"chattr", "+i", imm}).exitCode != 0) GTEST_SKIP() << "chattr +i is not supported here";
  SFileCopyOptions r;
  r.replace = true;
  EXPECT_EQ(CopyFileSafe(src, imm, r), kErrAccessDenied);
  qtest::RunProgram({"chattr", "-i", imm});
  EXPECT_EQ(qtest::ReadFile(imm), "old");
  EXPECT_FALSE(HasTemp(dir.path()));
}

// A file with holes keeps them: a large, nearly empty file costs the target little room, and
// its data land where they were. Both the new-file and the replacing way, and onto a tmpfs.
TEST(FileCopy, SparseFilesKeepTheirHoles) {
  TempDir dir;
  const std::string src = dir / "sparse.img";
  const std::uint64_t size = 256ull << 20;
  {
    const int fd = open(src.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(pwrite(fd, "middle", 6, off_t(100) << 20), 6);
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);  // a hole at the end too
    close(fd);
  }
  struct stat s;
  ASSERT_EQ(stat(src.c_str(), &s), 0);
  if (std::uint64_t(s.st_blocks) * 512 >= size) GTEST_SKIP() << "this file system keeps no holes";
  std::string mnt = dir.MakeDir("mnt");
  const bool tmpfs = mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=16m") == 0;
  std::vector<std::string> targets = {dir / "copy.img", dir / "replaced.img"};
  if (tmpfs) targets.push_back(mnt + "/copy.img");
  qtest::WriteFile(dir / "replaced.img", "old");
  for (const std::string& t : targets) {
    SCOPED_TRACE(t);
    SFileCopyOptions o;
    o.replace = t == dir / "replaced.img";
    std::uint64_t last = 0;
    o.progress = [&](std::uint64_t done, std::uint64_t total) {
      EXPECT_EQ(total, size);
      last = done;
      return true;
    };
    ASSERT_EQ(CopyFileSafe(src, t, o), 0);
    EXPECT_EQ(last, size);
    struct stat c;
    ASSERT_EQ(stat(t.c_str(), &c), 0);
    EXPECT_EQ(std::uint64_t(c.st_size), size);
    EXPECT_LT(std::uint64_t(c.st_blocks) * 512, std::uint64_t(4) << 20);
    const int fd = open(t.c_str(), O_RDONLY);
    char buf[8] = {};
    EXPECT_EQ(pread(fd, buf, 4, 0), 4);
    EXPECT_EQ(std::string(buf, 4), "head");
    EXPECT_EQ(pread(fd, buf, 6, off_t(100) << 20), 6);
    EXPECT_EQ(std::string(buf, 6), "middle");
    EXPECT_EQ(pread(fd, buf, 1, off_t(size) - 1), 1);
    EXPECT_EQ(buf[0], '\0');
    close(fd);
  }
  if (tmpfs) umount2(mnt.c_str(), MNT_DETACH);
}

namespace {

// An ext4 image of 64 MiB on a loop device, with or without a journal.
class CExt4Volume {
 public:
  CExt4Volume(const TempDir& dir, bool journal) {
    if (geteuid() != 0 || !qtest::HaveProgram("mkfs.ext4") || !qtest::HaveProgram("losetup")) {
      why = "needs root, mkfs.ext4 and losetup";
      return;
    }
    const std::string image = dir / (journal ? "j.img" : "nj.img");
    mnt = dir / (journal ? "j" : "nj");
    std::filesystem::create_directory(mnt);
    std::vector<std::string> mkfs = {"mkfs.ext4", "-q", "-F"};
    if (!journal) mkfs.insert(mkfs.end(), {"-O", "^has_journal"});
    mkfs.push_back(image);
    if (qtest::RunProgram({"truncate", "-s", "64M", image}).exitCode != 0 || qtest::RunProgram(mkfs).exitCode != 0) {
      why = "cannot make the image";
      return;
    }
    const qtest::SChildResult loop = qtest::RunProgram({"losetup", "-f", "--show", image});
    if (loop.exitCode != 0) {
      why = "no loop device";
      return;
    }
    device = loop.output.substr(0, loop.output.find('\n'));
    if (mount(device.c_str(), mnt.c_str(), "ext4", 0, nullptr) != 0) {
      why = std::string("cannot mount: ") + std::strerror(errno);
      return;
    }
    ok = true;
  }
  ~CExt4Volume() {
    if (ok) umount2(mnt.c_str(), MNT_DETACH);
    if (!device.empty()) qtest::RunProgram({"losetup", "-d", device});
  }
  bool ok = false;
  std::string mnt, device, why;
};

// Pages of a file in memory that are dirty or under write-back, or -1 where the system cannot tell.
long long UnwrittenPages(const std::string& path) {
#ifdef SYS_cachestat
  const long kCachestat = SYS_cachestat;
#else
  const long kCachestat = 451;
#endif
  struct {
    std::uint64_t off, len;
  } range{0, 0};
  struct {
    std::uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
  } stat{};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const long rc = syscall(kCachestat, fd, &range, &stat, 0);
  close(fd);
  return rc == 0 ? static_cast<long long>(stat.dirty + stat.writeback) : -1;
}

}  // namespace

// New files whose flush is left to the end of their batch: once the batch is finished no page
// of theirs is dirty or under write-back, on a volume whose journal takes them in one commit
// and on one without a journal (flushed whole); the two are told apart.
TEST(FileCopy, DeferredFlushLeavesNoFileUnwritten) {
  TempDir dir;
  std::vector<std::string> sources;
  for (int i = 0; i < 300; ++i)
    sources.push_back(dir.Write("s" + std::to_string(i), Pattern(std::size_t(100 + i * 97), char('a' + i % 20))));
  for (const bool journal : {true, false}) {
    SCOPED_TRACE(journal ? "journal" : "no journal");
    CExt4Volume volume(dir, journal);
    if (!volume.ok) GTEST_SKIP() << volume.why;
    EXPECT_EQ(JournalCoversVolume(volume.mnt), journal);
    CWriteBack writeBack;
    SFileCopyOptions o;
    o.deferSync = true;
    o.writeBack = &writeBack;
    for (std::size_t i = 0; i < sources.size(); ++i)
      ASSERT_EQ(CopyFileSafe(sources[i], volume.mnt + "/t" + std::to_string(i), o), kErrNone);
    EXPECT_EQ(writeBack.Finish({volume.mnt}), kErrNone);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string t = volume.mnt + "/t" + std::to_string(i);
      const long long left = UnwrittenPages(t);
      if (left < 0) GTEST_SKIP() << "the system cannot tell a file's unwritten pages";
      EXPECT_EQ(left, 0) << t;
      EXPECT_EQ(qtest::ReadFile(t), qtest::ReadFile(sources[i]));
    }
  }
}
