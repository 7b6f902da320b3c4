// The transfer log: lines, file layout and finding where a carried file belongs.
#include <gtest/gtest.h>

#include <map>

#include "ByteBuilder.h"
#include "document/CDataLogFile.h"
#include "document/DocConstants.h"
#include "platform/SettingsTree.h"
#include "support/TempDir.h"

using qtest::ByteBuilder;

namespace {

// Settings tree backed by a map. Values copies out the list stored under an exact key and fails
// for any other key, while SubKeys fails every time.
struct FakeSettings : qplat::ISettingsTree {
  std::map<std::string, std::vector<qplat::SSettingsValue>> keys;
  bool SubKeys(const std::string&, std::vector<std::string>&) const override { return false; }
  bool Values(const std::string& key, std::vector<qplat::SSettingsValue>& out) const override {
    auto it = keys.find(key);
    if (it == keys.end()) return false;
    out = it->second;
    return true;
  }
};

// A logged item with only its two paths set. A second path that starts like a registry key adds an
// extra line to the log.
CFileInfo Item(const std::string& path, const std::string& second = "") {
  CFileInfo f;
  f.m_Path = path;
  f.m_SecondPath = second;
  return f;
}

}  // namespace

TEST(DataLog, LinesSavedAndReadBack) {
  qtest::TempDir dir;
  CDataLogFile log;
  log.AddItem(Item("/home/u/a.txt"));
  log.AddItem(Item("/home/u/b.txt", "HKEY_CURRENT_USER\\Software\\App\\Recent"));
  log.AddItem(Item("/home/u/c.txt", "/not/a/key"));
  // Three items give four lines, because only the second item's key-like second path adds a [reg]
  // line, right after that item's own line.
  ASSERT_EQ(log.m_Lines.size(), 4u);
  EXPECT_EQ(log.m_Lines[2], "[reg]HKEY_CURRENT_USER\\Software\\App\\Recent");
  ASSERT_TRUE(log.SaveToFile(dir / "tallow.log"));

  const std::string bytes = dir.Read("tallow.log");
  ByteBuilder want;
  // The file is the magic, the transfer id, a zero word, the line count 4 and the time, then every
  // line as a counted string.
  want.u32(qdoc::kTransferMagic).u32(log.m_Header.m_TransferId).u32(0).u32(4).i64(log.m_Header.m_Time);
  for (const auto& l : log.m_Lines) want.str(l);
  EXPECT_EQ(bytes, want.s);
  EXPECT_LE(log.m_Header.m_TransferId, 32767u);

  CDataLogFile back;
  EXPECT_EQ(back.LoadFromMemory(bytes.data(), bytes.size()), 1);
  EXPECT_EQ(back.m_Lines, log.m_Lines);
  EXPECT_EQ(back.m_Header.m_Count, 4u);
  // A zero length and a copy one byte short both return 0, and the short copy leaves no lines
  // behind.
  EXPECT_EQ(back.LoadFromMemory(bytes.data(), 0), 0);
  EXPECT_EQ(back.LoadFromMemory(bytes.data(), bytes.size() - 1), 0);  // cut: nothing kept
  EXPECT_TRUE(back.m_Lines.empty());
  std::string foreign = bytes;
  foreign[0] = 9;
  // With the first byte of the magic changed, the load still returns 1 but yields no lines.
  EXPECT_EQ(back.LoadFromMemory(foreign.data(), foreign.size()), 1);  // another magic: empty log
  EXPECT_TRUE(back.m_Lines.empty());

  CDataLogFile changed;
  changed.AddItem(Item("/x"));
  // A header whose magic is not the transfer magic makes SaveToFile write an empty file.
  changed.m_Header.m_Magic = 1;
  ASSERT_TRUE(changed.SaveToFile(dir / "empty.log"));
  EXPECT_EQ(dir.Read("empty.log"), "");
}

TEST(DataLog, FindLoggedPathsByNameIgnoringCase) {
  CDataLogFile log;
  log.AddItem(Item("/home/u/Docs/report.doc"));
  log.AddItem(Item("/home/u/Docs/myreport.doc"));
  log.AddItem(Item("/srv/REPORT.DOC"));
  // Only the last name is compared, ignoring case. myreport.doc does not match, so two of the
  // three logged paths become candidates, in log order.
  EXPECT_EQ(log.FindLoggedPaths("/media/usb/x/Report.DOC", false, FakeSettings{}), 2);
  EXPECT_EQ(log.m_Candidates, (std::deque<std::string>{"/home/u/Docs/report.doc", "/srv/REPORT.DOC"}));
  // A name with no folder part gives no candidates.
  EXPECT_EQ(log.FindLoggedPaths("nofolder", false, FakeSettings{}), 0);
}

TEST(DataLog, RegistryValuesSuggestOtherPlaces) {
  qtest::TempDir dir;
  const std::string work = dir.Write("Work/Report.doc", "w");
  const std::string archive = dir.MakeDir("Archive/Docs");
  const std::string logged = dir / "Docs/report.doc";
  FakeSettings settings;
  const std::string key = "HKEY_CURRENT_USER\\Software\\App\\Recent";
  settings.keys[key] = {{"a", work},                      // an existing file: its folder is compared
                        {"b", archive},                   // a folder with the same last name
                        {"c", dir / "Other/report.doc"},  // missing, same name: taken as it is
                        {"d", "rel"},                     // not an absolute path
                        {"e", std::string(300, '/')},     // too long
                        {"f", logged}};                   // the logged path itself
  CDataLogFile log;
  log.AddItem(Item(logged, key));
  // With the flag set, the item's registry values add places in the order shown. The values "d"
  // and "e" add nothing, and the logged path appears twice, for five in all.
  EXPECT_EQ(log.FindLoggedPaths("/media/usb/report.doc", true, settings), 5);
  EXPECT_EQ(log.m_Candidates, (std::deque<std::string>{archive + "/report.doc", logged, dir / "Work/report.doc",
                                                       dir / "Other/report.doc", logged}));
  // without the flag the registry is not looked at; a key that is gone is passed over
  EXPECT_EQ(log.FindLoggedPaths("/media/usb/report.doc", false, settings), 1);
  // Once the key is gone, Values fails and only the logged path itself is left.
  settings.keys.clear();
  EXPECT_EQ(log.FindLoggedPaths("/media/usb/report.doc", true, settings), 1);
}
