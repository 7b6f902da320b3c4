// Verify reads the drive, not the page cache. A copy is changed behind the mount, in the image
// under the loop device, while the pages that were written are still cached; Verify must still
// find it changed. On ext4 (the kernel's) the cache in question is the file's own; on exFAT
// (served by a process that reads the device) it is the loop device's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "TransferHelpers.h"
#include "support/FakeDrives.h"
#include "support/LoopVolume.h"
#include "support/TempDir.h"
#include "transfer/TransferConstants.h"

using namespace qtransfer;
using qtest::LoopVolume;
using qtest::TempDir;

namespace {

// Flips one byte of `marker`, which the image holds once, in the image itself. False when the
// marker is not found exactly once.
bool ChangeInImage(const std::string& image, const std::string& marker) {
  const std::string bytes = qtest::ReadFile(image);
  const std::size_t at = bytes.find(marker);
  if (at == std::string::npos || bytes.find(marker, at + 1) != std::string::npos) return false;
  const int fd = ::open(image.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const char changed = char(marker[1] ^ 0x20);
  const bool ok = ::pwrite(fd, &changed, 1, off_t(at + 1)) == 1 && ::fdatasync(fd) == 0;
  ::close(fd);
  return ok;
}

class VerifyFromDevice : public testing::TestWithParam<LoopVolume::Kind> {};

}  // namespace

TEST_P(VerifyFromDevice, CopyChangedBehindTheMountIsCaught) {
  LoopVolume vol(GetParam());
  if (!vol.Ok()) GTEST_SKIP() << vol.Why();
  TempDir src, data;
  CKORDEXDoc doc(data.path());
  std::string content;
  for (int i = 0; content.size() < 300000; ++i) content += "quillet verify line " + std::to_string(i) + "\n";
  const std::string marker = "\nquillet verify line 7000\n";
  qtest::AddResult(doc, src.Write("big.txt", content));
  qtest::FakeDrives drives;
  drives.Plug(vol.Path(), 32u << 20, 16u << 20, GetParam() == LoopVolume::Kind::Exfat ? "exfat" : "ext4");
  qtest::RecordingReport report;
  qtest::IgnoringView view;
  CTransferSequence seq(doc, drives, report);
  view.worker = [&] { return seq.Worker(); };
  const std::string copy = vol.Path() + "/set/big.txt";
  bool changed = false, cachedStillOld = false;
  report.m_OnStep = [&](int step, bool active) {
    if (step != kStepVerify || !active) return;
    // what the volume wrote reaches the image (the transfer flushed it; the device too here)
    const int dev = ::open(vol.Device().c_str(), O_RDONLY | O_CLOEXEC);
    if (dev >= 0) {
      ::fsync(dev);
      ::close(dev);
    }
    changed = ChangeInImage(vol.Image(), marker);
    // an ordinary read still gets the bytes as written: they come from the cache
    cachedStillOld = qtest::ReadFile(copy) == content;
  };
  ASSERT_EQ(seq.Start({false, false, true, false}, drives.Drives().front(), vol.Path() + "/set", "", &view), 1);
  ASSERT_TRUE(report.WaitFinished());
  seq.Wait();
  ASSERT_TRUE(changed) << "the copy was not found in the image";
  ASSERT_TRUE(cachedStillOld) << "the change showed through the cache at once: the test proves nothing";
  const auto s = report.Summary();
  EXPECT_EQ(s.verifyFailures, 1) << s.text;
  bool named = false;
  for (const auto& e : report.Events()) named |= e.rfind("verify failed " + copy, 0) == 0;
  EXPECT_TRUE(named);
  EXPECT_NE(qtest::ReadFile(copy), content);  // read afresh, the copy shows the change
}

INSTANTIATE_TEST_SUITE_P(Volumes, VerifyFromDevice, testing::Values(LoopVolume::Kind::Ext4, LoopVolume::Kind::Exfat),
                         [](const testing::TestParamInfo<LoopVolume::Kind>& i) {
                           return i.param == LoopVolume::Kind::Ext4 ? std::string("Ext4") : std::string("Exfat");
                         });
