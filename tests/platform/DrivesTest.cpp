// The drive facility: declared drives, hashing from the device, safe removal over D-Bus
// against a fake UDisks2 on a private bus, and the watch on a real loop-mounted volume.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Drives.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "support/ExfatVolume.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"

using namespace qplat;
using qtest::TempDir;

namespace {

// Fills only a root under /media/test and a device path, which is all the fake disk service needs
// to recognise a device by name.
SDriveInfo FakeBlock(const std::string& name) {
  SDriveInfo d;
  d.root = "/media/test/" + name;
  d.device = "/dev/" + name;  // no such node: the object is named after the device's name
  return d;
}

// Polls done every 20 ms and returns true as soon as it holds, or false once the deadline has
// passed. done is checked before the deadline, so a condition already true returns at once without
// sleeping.
bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

// A plain folder becomes a drive only after SetDeclaredRoots. The trailing slash given there is
// dropped, since the listed root equals the bare path. The label is the folder name and the sizes
// come from its file system. Once the folder is removed, its device id stops counting as attached
// and it leaves the list; an empty id also reports not attached.
TEST(Drives, DeclaredFolderServesAsDriveUntilItGoes) {
  TempDir t;
  const std::string root = t.MakeDir("CARD");
  t.Write("CARD/photo.jpg", "jpeg");
  auto f = CreateDriveFacility();
  for (const auto& d : f->Drives()) EXPECT_NE(d.root, root);
  f->SetDeclaredRoots({root + "/"});
  SDriveInfo card;
  for (const auto& d : f->Drives())
    if (d.root == root) card = d;
  ASSERT_EQ(card.root, root);
  EXPECT_TRUE(card.declared);
  EXPECT_EQ(card.label, "CARD");
  EXPECT_GT(card.total, 0u);
  EXPECT_LE(card.free, card.total);
  EXPECT_TRUE(f->DeviceAttached(card.deviceId));
  RemoveTree(root);
  EXPECT_FALSE(f->DeviceAttached(card.deviceId));
  for (const auto& d : f->Drives()) EXPECT_NE(d.root, root);
  EXPECT_FALSE(f->DeviceAttached(""));
  // a folder is no drive of its own: nothing to unmount
  std::string message;
  EXPECT_EQ(f->Eject(card, true, message), kDriveNotFound);
  EXPECT_FALSE(message.empty());
}

// Both hashing paths give the same 32-character digest and the full byte count. Changing only the
// last of 3 MiB of bytes changes the uncached digest, so the whole file is read. A progress
// callback returning false yields kErrCancelled, and a missing file gives a non-zero code.
TEST(Drives, HashFromTheDeviceMatchesTheCachedHashAndSeesEveryByte) {
  TempDir t;
  std::string data(3 << 20, 'q');
  const std::string p = t.Write("f.bin", data);
  std::string a, b;
  std::uint64_t na = 0, nb = 0;
  ASSERT_EQ(HashFile(p, a, na), 0);
  ASSERT_EQ(HashFileUncached(t.path(), "f.bin", b, nb), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(na, data.size());
  data[data.size() - 1] = 'r';
  qtest::WriteFile(p, data);
  ASSERT_EQ(PrepareReadBack(p), 0);  // the one flush before reading back
  ASSERT_EQ(HashFileUncached(t.path(), "f.bin", b, nb), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(HashFileUncached(t.path(), "f.bin", b, nb, [](std::uint64_t) { return false; }), kErrCancelled);
  EXPECT_NE(HashFileUncached(t.path(), "missing", b, nb), 0);
}

TEST(Drives, SafeRemovalWithoutTheDiskServiceSaysSo) {
  // With the private bus up but no disk service on it, Eject and Remount both report
  // kDriveNoService with the standard message. Pointing the system bus address at a socket that
  // does not exist gives the same result.
  qtest::PrivateSystemBus bus;
  if (!bus.Ok()) GTEST_SKIP() << bus.Why();
  auto f = CreateDriveFacility();
  std::string message, root;
  EXPECT_EQ(f->Eject(FakeBlock("sdx1"), true, message), kDriveNoService);
  EXPECT_EQ(message, kTextNoUDisks);
  EXPECT_EQ(f->Remount(FakeBlock("sdx1"), root, message), kDriveNoService);
  // no bus at all
  {
    qtest::ScopedEnv none("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    EXPECT_EQ(f->Eject(FakeBlock("sdx1"), true, message), kDriveNoService);
    EXPECT_EQ(message, kTextNoUDisks);
  }
}

TEST(Drives, SafeRemovalGoesThroughTheDiskService) {
  qtest::PrivateSystemBus bus;
  if (!bus.Ok()) GTEST_SKIP() << bus.Why();
  // Each spec gives the device name, mount point, drive name and an optional flag. As the messages
  // and the recorded calls show, busy makes the unmount fail, and nopower lets the unmount succeed
  // but makes power-off fail.
  ASSERT_TRUE(bus.StartUDisks({"sdx1:/media/test/sdx1:Stick_1", "sdy1:/media/test/sdy1:Busy_1:busy",
                               "sdz1:/media/test/sdz1:Card_1:nopower", "mmcblk0p1:/media/test/c:Reader"}));
  auto f = CreateDriveFacility();
  std::string message, root;
  EXPECT_EQ(f->Eject(FakeBlock("sdx1"), true, message), kDriveOk) << message;
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(f->Eject(FakeBlock("sdy1"), true, message), kDriveRefused);
  EXPECT_NE(message.find("target is busy"), std::string::npos) << message;
  EXPECT_EQ(f->Eject(FakeBlock("sdz1"), true, message), kDriveOk);
  EXPECT_NE(message.find("could not be switched off"), std::string::npos) << message;
  // With false, Eject unmounts without powering off, so no PowerOff call follows for this device.
  EXPECT_EQ(f->Eject(FakeBlock("mmcblk0p1"), false, message), kDriveOk);
  // A device the service does not know gives kDriveNotFound, and no call is recorded for it.
  EXPECT_EQ(f->Eject(FakeBlock("sdq9"), true, message), kDriveNotFound);
  EXPECT_EQ(f->Remount(FakeBlock("sdx1"), root, message), kDriveOk);
  EXPECT_EQ(root, "/media/test/sdx1");
  // a busy drive is not switched off; unmounting alone does not switch off
  EXPECT_EQ(bus.Calls(), (std::vector<std::string>{"Unmount sdx1", "PowerOff Stick_1", "Unmount sdy1", "Unmount sdz1",
                                                   "PowerOff Card_1", "Unmount mmcblk0p1", "Mount sdx1"}));
}

TEST(Drives, LoopVolumeDeclaredIsADriveAndItsRemovalIsNoticed) {
  // Runs on a real exFAT image on a loop device. Once declared, it shows a /dev/loop device and
  // type fuseblk. After a real eject, the watch callback must fire and the root must leave the
  // list, while the device stays attached. Remount then brings the root back, which is polled for
  // with WaitFor.
  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << vol.Why();
  auto f = CreateDriveFacility();
  f->SetDeclaredRoots({vol.Path()});
  SDriveInfo stick;
  for (const auto& d : f->Drives())
    if (d.root == vol.Path()) stick = d;
  ASSERT_EQ(stick.root, vol.Path());
  EXPECT_EQ(stick.device.rfind("/dev/loop", 0), 0u) << stick.device;
  EXPECT_EQ(stick.fsType, "fuseblk");
  EXPECT_TRUE(f->DeviceAttached(stick.deviceId)) << stick.deviceId;

  qtest::PrivateSystemBus bus;
  if (!bus.Ok()) GTEST_SKIP() << bus.Why();
  // Removing the leading "/dev/" gives the bare name under which the fake service registers the
  // loop device.
  const std::string name = stick.device.substr(5);
  ASSERT_TRUE(bus.StartUDisks({name + ":" + vol.Path() + ":Loop:real"}));
  std::atomic<int> changes{0};
  // The counter is atomic because the callback may run on a thread other than the test's.
  CDriveWatch watch([&] { ++changes; });
  std::string message;
  ASSERT_EQ(f->Eject(stick, true, message), kDriveOk) << message;
  EXPECT_TRUE(WaitFor([&] { return changes.load() > 0; })) << "the watch heard nothing";
  for (const auto& d : f->Drives()) EXPECT_NE(d.root, vol.Path());
  // ejected, not pulled out: the loop device still has its image
  EXPECT_TRUE(f->DeviceAttached(stick.deviceId));
  std::string root;
  ASSERT_EQ(f->Remount(stick, root, message), kDriveOk) << message;
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& d : f->Drives())
      if (d.root == vol.Path()) return true;
    return false;
  }));
}
