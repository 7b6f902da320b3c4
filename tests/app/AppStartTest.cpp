// The application object's start-up without windows.
#include <gtest/gtest.h>

#include "app/AppConstants.h"
#include "app/CKORDEXApp.h"
#include "support/TempDir.h"

namespace {

// Records each start-up request as a readable string, so that a whole start-up can be compared
// with one expected list.
struct FakeFrame : IStartupFrame {
  std::vector<std::string> calls;
  void PostClipboardFiles(bool show) override { calls.push_back(show ? "show clipboard" : "collect clipboard"); }
  void PostCommand(unsigned c) override { calls.push_back("command " + std::to_string(c)); }
  void NavigatePane(panes::EPane pane, const std::string& f) override {
    calls.push_back(std::string(pane == panes::EPane::Left ? "navigate left " : "navigate right ") + f);
  }
  void ShowMainWindow(const std::string& title) override { calls.push_back("show " + title); }
  void AppendMarkedDirectory(unsigned c, const std::string& f) override {
    calls.push_back("menu " + std::to_string(c) + " " + f);
  }
};

// Counts only idle-tick posts whose wParam is -1 and ignores every other message.
struct Sink : IMessageSink {
  int posts = 0;
  void SendMessage(unsigned, std::intptr_t, std::intptr_t) override {}
  void PostMessage(unsigned m, std::intptr_t w, std::intptr_t) override {
    if (m == qapp::kMsgIdleTick && w == -1) ++posts;
  }
};

}  // namespace

// /opt begins with /o, but it is not the whole argument, so it sets no switch.
TEST(CommandLine, SwitchesCountOnlyAsWholeArguments) {
  auto cl = CKORDEXApp::ParseCommandLine({"/home/alice", "/opt"});
  EXPECT_FALSE(cl.m_Collect);
  EXPECT_FALSE(cl.m_Show);
  cl = CKORDEXApp::ParseCommandLine({"/o", "/a"});
  EXPECT_TRUE(cl.m_Collect);
  EXPECT_TRUE(cl.m_Show);
}

TEST(Startup, RequestsFollowSwitchesStoredFoldersAndDriveBar) {
  qtest::TempDir dir;
  {
    CKORDEXDoc doc(dir.path());
    doc.OnNewDocument();
    doc.m_LeftHistory.Push("/left");
    doc.m_RightHistory.Push("/right");
    for (int i = 0; i < 5; ++i) doc.m_MarkedDirs.push_back("/m" + std::to_string(i));
    doc.SaveModified();
  }
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> want;
  };
  // One menu entry per marked folder, in stored order, with command codes rising by one.
  const std::vector<std::string> menu = {"menu 32813 /m0", "menu 32814 /m1", "menu 32815 /m2", "menu 32816 /m3",
                                         "menu 32817 /m4"};
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), menu.begin(), menu.end());
    return head;
  };
  // With a switch given, the left pane gets no navigation and the clipboard request comes first.
  const Case cases[] = {
      {{}, with({"command 59420", "navigate left /left/", "navigate right /right/", "show Quillet"})},
      {{"/o", "/a"}, with({"collect clipboard", "command 59420", "navigate right /right/", "show Quillet"})},
      {{"/o"}, with({"show clipboard", "command 59420", "navigate right /right/", "show Quillet"})},
  };
  for (const Case& c : cases) {
    CKORDEXApp app;
    app.CreateDocument(dir.path());
    EXPECT_EQ(CKORDEXApp::Instance(), &app);
    FakeFrame frame;
    app.StartFrame(frame, CKORDEXApp::ParseCommandLine(c.args));
    EXPECT_EQ(frame.calls, c.want);
  }
  // A drive bar stored as shown stays shown; an empty stored folder sends no navigation.
  CKORDEXApp app;
  CKORDEXDoc& doc = app.CreateDocument(dir.path());
  doc.m_DriveBarState = 1;
  doc.m_LeftPath.clear();
  doc.m_MarkedDirs.clear();
  FakeFrame frame;
  app.StartFrame(frame, {});
  // With drive bar state 1 the command request is dropped, and the cleared left path and marked
  // list send nothing.
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"navigate right /right/", "show Quillet"}));
}

TEST(Startup, IdleTicksReachTheDriveBar) {
  CKORDEXApp app;
  Sink bar;
  app.m_pDriveBar = &bar;
  EXPECT_FALSE(app.OnIdle(500, false));  // state 0: the framework decides
  app.m_IdleState = 1;
  // In state 1 a call at 50 asks for more idle time; one at 101 does not, and it moves the state
  // to 2.
  EXPECT_TRUE(app.OnIdle(50, false));
  EXPECT_FALSE(app.OnIdle(101, false));
  EXPECT_EQ(app.m_IdleState, 2);
  app.m_IdleCount = 1;
  // In state 2 a post reaches the bar only when m_IdleCount is 2, and the count then resets to 0.
  EXPECT_TRUE(app.OnIdle(200, false));
  EXPECT_EQ(bar.posts, 0);
  app.m_IdleCount = 2;
  EXPECT_TRUE(app.OnIdle(200, false));
  EXPECT_EQ(bar.posts, 1);
  EXPECT_EQ(app.m_IdleCount, 0);
}
