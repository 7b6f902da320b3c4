// The round trip on a real exFAT volume (a loop image mounted with exfat-fuse) declared as a
// removable drive, with the fake UDisks2 on a private bus: the transfer sequence copies,
// verifies and removes the drive itself; the volume then holds exactly the files sent and the
// log that names them. Mounted again after the originals changed, "Sellect Newer" and the
// decisions bring back what was lost and what the drive holds newer, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>

#include "TransferHelpers.h"
#include "copyengine/CCopyResults.h"
#include "copyengine/CopyConstants.h"
#include "copyengine/SCopyResult.h"
#include "document/DocConstants.h"
#include "platform/Drives.h"
#include "platform/MountTable.h"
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

// Every file below a folder, by its path relative to it, with its bytes.
void ReadTree(const std::string& folder, const std::string& rel, std::map<std::string, std::string>& out) {
  std::vector<qplat::SFileData> entries;
  qplat::ListFolder(folder, entries);
  for (const auto& e : entries) {
    const std::string path = qplat::JoinPath(folder, e.name);
    const std::string name = rel.empty() ? e.name : rel + "/" + e.name;
    if (e.IsFolder()) ReadTree(path, name, out);
    else out[name] = qtest::ReadFile(path);
  }
}

// The transfer log as it must be on the drive: the header (magic, the transfer's id, 0, the
// number of lines, the time in seconds) in little-endian order, then each line with its
// length in one byte in front.
std::string LogBytes(std::uint32_t id, std::int64_t time, const std::vector<std::string>& lines) {
  std::string out;
  auto put = [&](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
  };
  put(qdoc::kTransferMagic, 4);
  put(id, 4);
  put(0, 4);
  put(lines.size(), 4);
  put(std::uint64_t(time), 8);
  for (const auto& l : lines) {
    EXPECT_LT(l.size(), 255u) << l;
    out.push_back(char(l.size()));
    out += l;
  }
  return out;
}

std::uint64_t LittleEndian(const std::string& bytes, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(bytes.at(at + std::size_t(i)));
  return v;
}

// The user at the decision dialog: each file or folder already on the computer is decided by
// decide(the place on the computer).
class DecidingView : public ICopySink {
 public:
  std::function<CThread*()> worker;
  std::function<int(const std::string& target)> decide;
  std::vector<std::string> asked;

  void OnResult(SCopyResult* r) override {
    if (r->m_State != qcopy::kStateFailed) return;
    std::lock_guard lock(m_Lock);
    m_Failed.push_back(r);
  }
  void OnItemStatus(int, CFileInfo*) override {}
  void OnThreadStatus(int, int) override {}
  void OnWaiting(int) override {
    std::vector<SCopyResult*> failed;
    {
      std::lock_guard lock(m_Lock);
      failed.swap(m_Failed);
    }
    for (SCopyResult* r : failed) {
      const std::string target = r->m_Item ? r->m_Item->m_SecondPath : std::string();
      asked.push_back(target);
      r->m_State = decide(target);
    }
    worker()->PostDecisions(int(failed.size()));
  }

 private:
  std::mutex m_Lock;
  std::vector<SCopyResult*> m_Failed;
};

}  // namespace

TEST(ExfatEndToEnd, SequenceRemovesTheDriveAndNewerCopiesComeBack) {
  qtest::ExfatVolume vol;
  if (!vol.Ok()) GTEST_SKIP() << "no exFAT volume here: " << vol.Why();
  qtest::PrivateSystemBus bus;
  if (!bus.Ok()) GTEST_SKIP() << bus.Why();
  auto drives = qplat::CreateDriveFacility();
  drives->SetDeclaredRoots({vol.Path()});
  qplat::SDriveInfo stick;
  for (const auto& d : drives->Drives())
    if (d.root == vol.Path()) stick = d;
  ASSERT_EQ(stick.root, vol.Path());
  const std::string block = stick.device.substr(5);
  ASSERT_TRUE(bus.StartUDisks({block + ":" + vol.Path() + ":Stick:real"}));

  TempDir home, data;
  CKORDEXDoc doc(data.path());
  const std::map<std::string, std::string> sent = {
      {"a.txt", "alpha on the computer"},
      {"b.txt", "beta"},
      {"F/x.txt", std::string(300000, 'x')},
      {"F/sub/z.txt", "zed"},
  };
  for (const auto& [rel, bytes] : sent) {
    home.Write("Docs/" + rel, bytes);
    qtest::SetMtime(home / ("Docs/" + rel), 1700000000);
  }
  for (const char* item : {"Docs/a.txt", "Docs/b.txt", "Docs/F"}) qtest::AddResult(doc, home / item);

  // 1. copy, Verify and Safely Remove: the sequence's own last step asks the disk service
  const std::string dest = vol.Path() + "/set1";
  const std::int64_t before = std::time(nullptr);
  {
    qtest::RecordingReport report;
    qtest::IgnoringView view;
    CTransferSequence seq(doc, *drives, report);
    view.worker = [&] { return seq.Worker(); };
    ASSERT_EQ(seq.Start({false, false, true, true}, stick, dest, "", &view), 1);
    ASSERT_TRUE(report.WaitFinished());
    seq.Wait();
    const auto s = report.Summary();
    EXPECT_EQ(s.text, "Copy completed");
    EXPECT_TRUE(s.verified);
    EXPECT_EQ(s.verifyFailures, 0);
    EXPECT_TRUE(s.removed) << s.removeMessage;
  }
  const std::int64_t after = std::time(nullptr);
  EXPECT_EQ(bus.Calls(), (std::vector<std::string>{"Unmount " + block, "PowerOff Stick"}));
  EXPECT_FALSE(IsMounted(vol.Path()));
  EXPECT_TRUE(drives->DeviceAttached(stick.deviceId));

  // 2. mounted again, the volume holds the files sent and their log, byte for byte
  std::string root, message;
  ASSERT_EQ(drives->Remount(stick, root, message), qplat::kDriveOk) << message;
  ASSERT_TRUE(IsMounted(vol.Path()));
  std::map<std::string, std::string> onDrive;
  ReadTree(dest, "", onDrive);
  const std::string log = onDrive["tallow.log"];
  ASSERT_GE(log.size(), 24u);
  const auto logTime = std::int64_t(LittleEndian(log, 16, 8));
  EXPECT_GE(logTime, before);
  EXPECT_LE(logTime, after);
  std::map<std::string, std::string> expected = sent;
  expected["tallow.log"] =
      LogBytes(std::uint32_t(LittleEndian(log, 4, 4)), logTime,
               {"[path]" + home / "Docs/a.txt", "[path]" + home / "Docs/b.txt", "[path]" + home / "Docs/F"});
  expected[kManifestName] = onDrive[kManifestName];  // its hashes are Verify's business
  EXPECT_EQ(onDrive, expected);

  // 3. the originals change: a.txt is edited here (newer than the drive's copy), b.txt and
  // F/sub/z.txt are lost, F/x.txt goes back to an older content
  home.Write("Docs/a.txt", "alpha edited here");
  qtest::SetMtime(home / "Docs/a.txt", 1800000000);
  qplat::RemoveFile(home / "Docs/b.txt");
  qplat::RemoveFile(home / "Docs/F/sub/z.txt");
  home.Write("Docs/F/x.txt", "an older x");
  qtest::SetMtime(home / "Docs/F/x.txt", 1600000000);

  auto sets = FindTransferSets(vol.Path());
  ASSERT_EQ(sets.size(), 1u);
  CRestorePlan plan(doc, home.path());
  ASSERT_EQ(plan.Load(sets[0]), 0);
  std::map<std::string, int> newer;
  for (const auto& r : plan.Rows()) newer[std::string(qplat::FileNameOf(r.source))] = r.newer;
  EXPECT_EQ(newer,
            (std::map<std::string, int>{{"F", kNewerDrive}, {"a.txt", kNewerComputer}, {"b.txt", kNewerMissing}}));
  plan.ToggleAll();  // "Sellect Newer": every row
  for (const auto& r : plan.Rows()) EXPECT_TRUE(r.ticked) << r.source;
  std::atomic<bool> stop{false};
  EXPECT_EQ(plan.CheckDamage(stop), 0);

  // 4. Restore: what is missing comes back unasked; of the places that exist, the one the
  // drive holds newer is replaced and the one edited here is left
  CCopyResults results;
  DecidingView view;
  auto worker = plan.MakeWorker(nullptr, &view, &results);
  ASSERT_TRUE(worker);
  view.worker = [&] { return worker.get(); };
  view.decide = [&](const std::string& target) {
    return target == home / "Docs/a.txt" ? qcopy::kDecIgnore : qcopy::kDecOverwrite;
  };
  worker->Start();
  worker->Join();
  std::map<std::string, std::string> back;
  ReadTree(home / "Docs", "", back);
  expected = sent;
  expected["a.txt"] = "alpha edited here";
  EXPECT_EQ(back, expected);
  std::sort(view.asked.begin(), view.asked.end());
  EXPECT_EQ(view.asked, (std::vector<std::string>{home / "Docs/F", home / "Docs/a.txt"}));
}
