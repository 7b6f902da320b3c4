// End to end on a real exFAT volume (a loop image mounted with exfat-fuse) declared as a
// removable drive, with the fake UDisks2 on a private bus: an encrypted zip transfer that
// unzip opens, a copy transfer whose Verify catches a file damaged on the image, Safely
// Remove that really unmounts, mounting again, and the way back with the damaged copy refused.
#include <gtest/gtest.h>

#include <thread>

#include "TransferHelpers.h"
#include "copyengine/CCopyResults.h"
#include "document/CDataLogFile.h"
#include "platform/Drives.h"
#include "platform/MountTable.h"
#include "support/ChildProcess.h"
#include "support/ExfatVolume.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"
#include "transfer/CRestorePlan.h"
#include "transfer/TransferConstants.h"

using namespace qtransfer;
using qtest::TempDir;

namespace {

bool IsMounted(const std::string& root) {
  for (const auto& m : qplat::ReadMounts())
    if (m.mountPoint == root) return true;
  return false;
}

qplat::SDriveInfo FindDrive(qplat::IDriveFacility& f, const std::string& root) {
  for (const auto& d : f.Drives())
    if (d.root == root) return d;
  return {};
}

}  // namespace

TEST(ExfatEndToEnd, TransferVerifyRemoveAndRestore) {
  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << "no exFAT volume here: " << vol.Why();
  qtest::PrivateSystemBus bus;
  if (!bus.Ok()) GTEST_SKIP() << bus.Why();
  auto drives = qplat::CreateDriveFacility();
  drives->SetDeclaredRoots({vol.Path()});
  qplat::SDriveInfo stick = FindDrive(*drives, vol.Path());
  ASSERT_EQ(stick.root, vol.Path());
  ASSERT_TRUE(bus.StartUDisks({stick.device.substr(5) + ":" + vol.Path() + ":Stick:real"}));

  TempDir home, data;
  CKORDEXDoc doc(data.path());
  const std::string a = home.Write("Docs/a.txt", "alpha on the computer");
  home.Write("Docs/F/x.txt", std::string(300000, 'x'));
  home.Write("Docs/F/sub/z.txt", "zed");
  qtest::AddResult(doc, a);
  qtest::AddResult(doc, home / "Docs/F");

  // 1. packed into an encrypted archive; Verify re-reads every entry
  {
    qtest::RecordingReport report;
    qtest::IgnoringView view;
    CTransferSequence seq(doc, *drives, report);
    view.worker = [&] { return seq.Worker(); };
    const std::string archive = vol.Path() + "/set.zip";
    ASSERT_EQ(seq.Start({true, true, true, false}, stick, archive, "pa55", &view), 1);
    ASSERT_TRUE(report.WaitFinished());
    EXPECT_EQ(report.Summary().text, "Copy completed");
    EXPECT_TRUE(report.Summary().verified);
    auto t = qtest::RunProgram({"unzip", "-t", "-P", "pa55", archive});
    EXPECT_EQ(t.exitCode, 0) << t.output;
    auto wrong = qtest::RunProgram({"unzip", "-t", "-P", "wrong", archive});
    EXPECT_NE(wrong.exitCode, 0);
  }
  // 2. copied; the copy of x.txt goes bad on the image before Verify reads it back
  const std::string dest = vol.Path() + "/set1";
  {
    qtest::RecordingReport report;
    qtest::IgnoringView view;
    CTransferSequence seq(doc, *drives, report);
    view.worker = [&] { return seq.Worker(); };
    report.m_OnStep = [&](int step, bool active) {
      if (step != kStepVerify || !active) return;
      std::string bytes = qtest::ReadFile(dest + "/F/x.txt");
      bytes[12345] = 'Y';
      qtest::WriteFile(dest + "/F/x.txt", bytes);
    };
    ASSERT_EQ(seq.Start({false, false, true, true}, stick, dest, "", &view), 1);
    ASSERT_TRUE(report.WaitFinished());
    const auto s = report.Summary();
    EXPECT_EQ(s.verifyFailures, 1);
    EXPECT_FALSE(s.removed);  // a drive with a damaged copy is kept in
    EXPECT_EQ(qtest::ReadFile(dest + "/a.txt"), "alpha on the computer");
    EXPECT_EQ(qtest::ReadFile(dest + "/F/sub/z.txt"), "zed");
    CDataLogFile log;
    ASSERT_EQ(log.LoadFromFile(dest + "/tallow.log"), qdoc::kLoadOk);
    EXPECT_EQ(log.m_Lines, (std::vector<std::string>{"[path]" + a, "[path]" + home / "Docs/F"}));
    EXPECT_TRUE(qplat::IsFile(dest + "/" + kManifestName));
  }
  // 3. Safely Remove through the disk service: the volume is really gone, the device stays
  std::string message;
  ASSERT_EQ(drives->Eject(stick, true, message), qplat::kDriveOk) << message;
  EXPECT_FALSE(IsMounted(vol.Path()));
  EXPECT_TRUE(drives->DeviceAttached(stick.deviceId));
  EXPECT_EQ(bus.Calls(), (std::vector<std::string>{"Unmount " + stick.device.substr(5), "PowerOff Stick"}));
  std::string root;
  ASSERT_EQ(drives->Remount(stick, root, message), qplat::kDriveOk) << message;
  ASSERT_TRUE(IsMounted(vol.Path()));

  // 4. back to the computer: a.txt was lost here, x.txt changed since; the damaged copy of F
  // on the drive is refused, so the changed x.txt stays as it is
  qplat::RemoveFile(a);
  home.Write("Docs/F/x.txt", "changed on the computer");
  auto sets = FindTransferSets(vol.Path());
  ASSERT_EQ(sets.size(), 2u);
  const STransferSet* folderSet = nullptr;
  for (const auto& s : sets)
    if (!s.archive) folderSet = &s;
  ASSERT_TRUE(folderSet);
  CRestorePlan plan(doc, home.path());
  ASSERT_EQ(plan.Load(*folderSet), 0);
  ASSERT_EQ(plan.Rows().size(), 2u);
  plan.ToggleAll();  // "Sellect Newer": every row that may be ticked
  plan.ToggleAll();
  plan.ToggleAll();
  for (const auto& r : plan.Rows()) EXPECT_TRUE(r.ticked) << r.source;
  std::atomic<bool> stop{false};
  EXPECT_EQ(plan.CheckDamage(stop), 1);
  CCopyResults results;
  qtest::IgnoringView view;
  auto worker = plan.MakeWorker(nullptr, &view, &results);
  ASSERT_TRUE(worker);
  ASSERT_EQ(worker->Items().size(), 1u);
  view.worker = [&] { return worker.get(); };
  worker->Start();
  worker->Join();
  EXPECT_EQ(qtest::ReadFile(a), "alpha on the computer");
  EXPECT_EQ(qtest::ReadFile(home / "Docs/F/x.txt"), "changed on the computer");

  // the archive set too: its log comes out of the encrypted archive
  const STransferSet* zipSet = sets[0].archive ? &sets[0] : &sets[1];
  CRestorePlan zipPlan(doc, home.path());
  EXPECT_NE(zipPlan.Load(*zipSet), 0);  // no password: the log cannot be read
  ASSERT_EQ(zipPlan.Load(*zipSet, "pa55"), 0);
  EXPECT_EQ(zipPlan.Rows().size(), 2u);
}
