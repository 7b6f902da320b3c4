#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "copyengine/CShellFileOp.h"
#include "support/TempDir.h"
#include "ZipTestTools.h"

using qtest::TempDir;

namespace {

// Waits (bounded) for a started program to write its marker line.
std::string WaitForMarker(const std::string& path, const std::string& needle) {
  for (int i = 0; i < 250; ++i) {
    std::string s = qtest::ReadFile(path);
    if (s.find(needle) != std::string::npos) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "no marker line with " << needle;
  return qtest::ReadFile(path);
}

std::string Script(const TempDir& d, const std::string& rel, const std::string& tag) {
  std::string p = d.Write(rel, "#!/bin/sh\necho \"" + tag + " $*\" >> '" + (d / "marker.txt") + "'\n");
  chmod(p.c_str(), 0755);
  return p;
}

// Answers the run question as told and remembers what it was asked.
class CRunAnswer : public IShellOpCallback {
 public:
  explicit CRunAnswer(int answer) : m_Answer(answer) {}
  int ConfirmRun(const std::string& path, bool inProgramPlace) override {
    m_Asked = path;
    m_InPlace = inProgramPlace;
    return m_Answer;
  }
  int m_Answer;
  std::string m_Asked;
  bool m_InPlace = false;
};

}  // namespace

// Programs are fakes from a private XDG data folder: nothing of this machine's desktop starts.
TEST(OpenItem, OpensWithTheDefaultProgramTheBrowserOrStartsPrograms) {
  TempDir d;
  std::string handler = Script(d, "bin/handler.sh", "handler");
  Script(d, "bin/quillet-fake-tool", "tool");
  d.Write("data/applications/qtest-editor.desktop", "[Desktop Entry]\nType=Application\nName=Test Editor\nExec=" +
                                                        handler + " editor %f\nMimeType=text/plain;\n");
  d.Write("data/applications/qtest-browser.desktop",
          "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + handler +
              " browser %u\nMimeType=text/html;x-scheme-handler/http;\n");
  d.Write("config/mimeapps.list",
          "[Default Applications]\ntext/plain=qtest-editor.desktop\ntext/html=qtest-browser.desktop\n"
          "x-scheme-handler/http=qtest-browser.desktop\n");
  // The system's MIME database, but none of the system's programs.
  std::filesystem::create_directory_symlink("/usr/share/mime", d / "data/mime");
  auto db = ziptest::Shell("update-desktop-database " + ziptest::Quote(d / "data/applications"));
  ASSERT_EQ(db.status, 0) << db.output;
  qtest::ScopedEnv e1("XDG_DATA_HOME", d / "data");
  qtest::ScopedEnv e2("XDG_DATA_DIRS", d / "data");
  qtest::ScopedEnv e3("XDG_CONFIG_HOME", d / "config");
  qtest::ScopedEnv e4("XDG_CONFIG_DIRS", d / "config");
  qtest::ScopedEnv e5("PATH", d / "bin" + ":/usr/bin:/bin");
  std::string marker = d / "marker.txt";

  std::string doc = d.Write("docs/read me.txt", "plain text\n");
  EXPECT_GT(OpenItem(nullptr, doc), 32);
  EXPECT_NE(WaitForMarker(marker, "editor").find("handler editor " + doc), std::string::npos);

  // executable bits alone (as on FAT drives) do not make a document a program
  std::string notes = d.Write("docs/notes.txt", "not a program\n");
  chmod(notes.c_str(), 0755);
  EXPECT_GT(OpenItem(nullptr, notes), 32);
  EXPECT_NE(WaitForMarker(marker, "notes.txt").find("handler editor " + notes), std::string::npos);

  std::string pdf = d.Write("docs/paper.pdf", "%PDF-1.4\n%binary\n");
  EXPECT_GT(OpenItem(nullptr, pdf), 32);  // no program for the type: the browser
  EXPECT_NE(WaitForMarker(marker, "browser").find("paper.pdf"), std::string::npos);

  EXPECT_GT(OpenItem(nullptr, d / "bin/handler.sh", "one \"two three\""), 32);
  EXPECT_NE(WaitForMarker(marker, "handler one").find("handler one two three"), std::string::npos);

  EXPECT_GT(OpenItem(nullptr, "quillet-fake-tool alpha beta"), 32);
  EXPECT_NE(WaitForMarker(marker, "tool").find("tool alpha beta"), std::string::npos);

  EXPECT_EQ(OpenItem(nullptr, d / "docs/missing.txt"), 2);
  EXPECT_EQ(OpenItem(nullptr, ""), 2);

  // A program file (execute bit and an ELF or "#!" header) runs only as the caller answers,
  // whatever its name says; "Open as text" gives it to the text editor.
  std::string photo = Script(d, "docs/photo.jpg", "photo ran");
  CRunAnswer cancel(kRunCancel);
  EXPECT_LE(OpenItem(&cancel, photo), 32);
  EXPECT_EQ(cancel.m_Asked, photo);
  EXPECT_TRUE(cancel.m_InPlace);
  CRunAnswer asText(kRunOpenAsText);
  EXPECT_GT(OpenItem(&asText, photo), 32);
  EXPECT_NE(WaitForMarker(marker, "editor " + photo).find("handler editor " + photo), std::string::npos);
  CRunAnswer run(kRunStart);
  EXPECT_GT(OpenItem(&run, photo, "now"), 32);
  EXPECT_NE(WaitForMarker(marker, "photo ran").find("photo ran now"), std::string::npos);
  // the same through a command line that names the file
  CRunAnswer refuse(kRunCancel);
  EXPECT_LE(OpenItem(&refuse, photo + " again"), 32);
  EXPECT_EQ(refuse.m_Asked, photo);
}

// With nobody to ask, a program on another volume is never started (a stick gives every file
// the execute bit, so a program can pass for a photo there).
TEST(OpenItem, ProgramsOnOtherVolumesNeverStartUnasked) {
  TempDir d;
  std::string mnt = d.MakeDir("stick");
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::string onStick = Script(d, "stick/holiday.jpg", "stick ran");
  CRunAnswer ask(kRunCancel);
  OpenItem(&ask, onStick);
  EXPECT_EQ(ask.m_Asked, onStick);
  EXPECT_FALSE(ask.m_InPlace);
  EXPECT_EQ(OpenItem(nullptr, onStick), 5);
  EXPECT_EQ(OpenItem(nullptr, onStick + " arg"), 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(qtest::ReadFile(d / "marker.txt").find("stick ran"), std::string::npos);
  umount2(mnt.c_str(), MNT_DETACH);
}
