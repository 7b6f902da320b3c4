#include "FakeApps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "platform/AppInfo.h"
#include "support/TempDir.h"

namespace {

std::string g_EditorPath;

class FakeAppsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_Dir = std::make_unique<qtest::TempDir>();
    g_EditorPath = m_Dir->Write("bin/fake-editor", "#!/bin/sh\nexit 0\n");
    chmod(g_EditorPath.c_str(), 0755);
    m_Dir->Write("share/applications/fake-editor.desktop",
                 "[Desktop Entry]\nType=Application\nName=Fake Editor\nIcon=fake-editor-icon\nExec=" + g_EditorPath +
                     " %f\nMimeType=text/plain;\n");
    m_Dir->Write("share/applications/mimeapps.list", "[Default Applications]\ntext/plain=fake-editor.desktop\n");
    m_Dir->MakeDir("config");
    m_Dir->MakeDir("data");
    // GIO reads these once per process: point them at the fake folders before its first use.
    setenv("XDG_DATA_DIRS", (m_Dir->path() + "/share:/usr/share").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_Dir->path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_Dir->path() + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (m_Dir->path() + "/config").c_str(), 1);
    std::string cmd = "update-desktop-database " + m_Dir->path() + "/share/applications >/dev/null 2>&1";
    (void)!std::system(cmd.c_str());
    qplat::SAppInfo warm;
    qplat::DefaultAppForFile("warm-up.txt", warm);
  }
  void TearDown() override { m_Dir.reset(); }

 private:
  std::unique_ptr<qtest::TempDir> m_Dir;
};

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new FakeAppsEnvironment);

}  // namespace

const std::string& FakeEditorPath() { return g_EditorPath; }
