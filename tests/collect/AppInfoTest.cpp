// The program that opens a file type, from the XDG MIME database and desktop entries.
#include <gtest/gtest.h>

#include "FakeApps.h"
#include "document/CKORDEXDoc.h"
#include "platform/AppInfo.h"

// Expects the fake editor as the program for plain text, with its name and icon, and expects the
// lookup by executable to find the same desktop entry. An unknown file type or program gives
// false.
TEST(AppInfo, DefaultProgramForAFileTypeAndBack) {
  qplat::SAppInfo app;
  ASSERT_TRUE(qplat::DefaultAppForFile("/nowhere/notes.txt", app));
  EXPECT_EQ(app.executable, FakeEditorPath());
  EXPECT_EQ(app.name, "Fake Editor");
  EXPECT_EQ(app.icon, "fake-editor-icon");
  qplat::SAppInfo same;
  ASSERT_TRUE(qplat::AppForExecutable(FakeEditorPath(), same));
  EXPECT_EQ(same.desktopId, "fake-editor.desktop");
  EXPECT_FALSE(qplat::DefaultAppForFile("/nowhere/file.zz-no-such-type", app));
  EXPECT_FALSE(qplat::AppForExecutable("/no/such/program", app));
}

TEST(AppInfo, GroupsAndCaptionsOfRegistryFiles) {
  CKORDEXDoc doc{std::string{}};
  doc.AddDefaultSources();
  std::string program;
  // A return value of 1 means a program was found for the file.
  ASSERT_EQ(doc.GetOpenWithApp("/w/a.txt", program), 1);
  EXPECT_EQ(program, FakeEditorPath());
  // Results added while the position is 4 are grouped under the program that opens them, and such
  // a group gets kind 5.
  doc.m_CollectPos = 4;  // the registry source
  CFileInfo f;
  f.m_Path = "/w/a.txt";
  doc.AddResult(f, -1);
  ASSERT_EQ(doc.m_Groups.size(), 1u);
  EXPECT_EQ(doc.m_Groups[0][0], FakeEditorPath());
  EXPECT_EQ(doc.m_GroupKinds[0], 5);
  std::string icon, name;
  // For the registry position, SourceCaption returns 0, fills in the program's name and icon, and
  // raises m_ShownCount. For position 0 it returns 1 with the source's own name, and the count is
  // not raised. Asking for position 4 again raises it to 2.
  EXPECT_EQ(doc.SourceCaption(4, icon, name), 0);
  EXPECT_EQ(name, "Fake Editor");
  EXPECT_EQ(icon, "fake-editor-icon");
  EXPECT_EQ(doc.m_ShownCount, 1);
  EXPECT_EQ(doc.SourceCaption(0, icon, name), 1);
  EXPECT_EQ(name, "Recent Fields");
  EXPECT_EQ(doc.SourceCaption(4, icon, name), 0);  // asked again: same position
  EXPECT_EQ(doc.m_ShownCount, 2);
  // The icon is found for a known program, and an unknown program gives an empty string.
  EXPECT_EQ(doc.TakeProgramIcon(FakeEditorPath()), "fake-editor-icon");
  EXPECT_EQ(doc.TakeProgramIcon("/no/such/program"), "");
}
