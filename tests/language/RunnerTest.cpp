// The command thread (order, hand-off, stop, interruption) and the display rules.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "LanguageFixture.h"
#include "language/CCommandThread.h"

namespace qtest {
namespace {

using namespace qlang;
using Lines = std::vector<std::string>;

// Receives each finished text from the command thread. TextFinished runs on the worker thread
// while the test thread reads texts and lines, so both sides take the mutex, and each call wakes
// any WaitFor.
class CCollectingSink : public ICommandOutputSink {
 public:
  void TextFinished(const std::string& text, std::vector<SOutputLine>& records) override {
    std::lock_guard lock(m);
    texts.push_back(text);
    // Each record is turned into panel lines as it arrives, so lines holds the display of every
    // text in the order the texts finished.
    AppendDisplayLines(records, lines);
    records.clear();
    cv.notify_all();
  }
  bool WaitFor(std::size_t n) {
    std::unique_lock lock(m);
    // The predicate is checked before any wait, so texts that finished before the call count too.
    // A false result after 20 seconds lets ASSERT_TRUE fail instead of hanging the run.
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return texts.size() >= n; });
  }
  std::mutex m;
  std::condition_variable cv;
  Lines texts, lines;
};

// If the texts overlapped, the second could run during the first's SLEEP 20. "%n = 2" shows it saw
// the first text's %n = 1, so the three texts ran one after another on one interpreter. Exactly
// three entries in texts means one TextFinished call per text.
TEST_F(LanguageTest, ThreadRunsTextsInOrderWithOneHandOffEach) {
  CCollectingSink out;
  CCommandThread worker;
  worker.SetInterpreter(interp.get());
  worker.SetSink(&out);
  worker.Start();
  worker.Post("%n = 1; SLEEP 20; ECHO %n;");
  worker.Post("%n++; ECHO %n;");
  worker.Post("ECHO 3");
  ASSERT_TRUE(out.WaitFor(3));
  // The lock is held while reading, because the worker may still be inside TextFinished.
  std::lock_guard lock(out.m);
  EXPECT_EQ(out.texts, (Lines{"%n = 1; SLEEP 20; ECHO %n;", "%n++; ECHO %n;", "ECHO 3"}));
  EXPECT_EQ(out.lines, (Lines{E("%n = 1"), E("%n = 2"), E("3")}));
}

// Stop drops "ECHO never", which is still waiting. Interrupt then ends the endless FOR, and Join
// waits for the thread. The inner block destroys the worker before out is read.
TEST_F(LanguageTest, ThreadStopDropsWaitingTextsAndInterruptEndsEndlessLoop) {
  CCollectingSink out;
  {
    CCommandThread worker;
    worker.SetInterpreter(interp.get());
    worker.SetSink(&out);
    worker.Start();
    worker.Post("FOR(;;){ %spin = 1; }");
    worker.Post("ECHO never");
    // The pause lets the worker take the loop text, so it is running, not waiting, when Stop
    // comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    worker.Stop();
    worker.Interrupt();
    worker.Join();
  }
  std::lock_guard lock(out.m);
  ASSERT_EQ(out.texts, (Lines{"FOR(;;){ %spin = 1; }"}));
  ASSERT_FALSE(out.lines.empty());
  EXPECT_EQ(out.lines.back(), Err("the command was interrupted. "));
}

// After Interrupt ends the sleeping text, the thread goes on serving. A text posted afterwards
// runs normally, so the interrupt does not carry over to it.
TEST_F(LanguageTest, ThreadInterruptEndsOnlyTheRunningText) {
  CCollectingSink out;
  CCommandThread worker;
  worker.SetInterpreter(interp.get());
  worker.SetSink(&out);
  worker.Start();
  worker.Post("SLEEP 600000; ECHO late;");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  worker.Interrupt();
  ASSERT_TRUE(out.WaitFor(1));
  worker.Post("ECHO next");
  ASSERT_TRUE(out.WaitFor(2));
  std::lock_guard lock(out.m);
  EXPECT_EQ(out.lines.back(), E("next"));
}

TEST(FormatLogLine, DisplayRules) {
  // Each row gives a record type, its text, the last line already shown (or none) and the line
  // expected, where nullopt means nothing is shown. With the pending line "COPY /a /b   ..." just
  // above, "COPY /a /b" and "COPY /a /bcd" get the short outcome. "COPY /a /bcde" and "COPY /a"
  // get the full prefixed form.
  const std::string P = "        --> ";
  struct {
    int type;
    const char* text;
    std::optional<std::string> last;
    std::optional<std::string> line;
  } cases[] = {
      {0x8100, "ECHO 1   ...", std::nullopt, std::string("ECHO 1   ...")},
      {0x300, "B   s", std::nullopt, P + "B   s"},
      {0x302, "B   s", std::nullopt, P + "B   s"},
      {0x901, "Left directory go to \"/x/\"", std::nullopt, P + "Left directory go to \"/x/\""},
      {0xB00, "/a.txt", std::nullopt, P + "/a.txt"},
      {0xC00, "1", std::nullopt, P + "1"},
      {0x400, "COPY /a /b", std::string("COPY /a /b   ..."), std::string("   -> Completed.")},
      {0x500, "COPY /a /b", std::string("COPY /a /b   ..."), std::string("   -> Fail!")},
      {0x400, "COPY /a /b", std::string("COPY /a /b"), P + "COPY /a /b -> Completed."},
      {0x400, "COPY /a /b", std::nullopt, P + "COPY /a /b -> Completed."},
      {0x400, "COPY /a /bcd", std::string("COPY /a /b   ..."), std::string("   -> Completed.")},
      {0x400, "COPY /a /bcde", std::string("COPY /a /b   ..."), P + "COPY /a /bcde -> Completed."},
      {0x400, "COPY /a", std::string("COPY /a /b   ..."), P + "COPY /a -> Completed."},
      {0x700, "msg", std::nullopt, std::string("                --> Error message: msg")},
      {0x200, "x", std::nullopt, std::nullopt},
      {0x601, "%1 = x", std::nullopt, std::nullopt},
      {0x800, "a.txt", std::nullopt, std::nullopt},
  };
  // The type is printed with a failure so the row that failed can be found.
  for (const auto& c : cases) EXPECT_EQ(FormatLogLine(SOutputLine{c.type, c.text}, c.last), c.line) << c.type;
}

// Run puts the typed text with "   ..." first, then one line for each ECHO.
TEST_F(LanguageTest, PanelLinesOfTypicalTexts) {
  EXPECT_EQ(Run("ECHO 1; ECHO 2"), (Lines{"ECHO 1; ECHO 2   ...", E("1"), E("2")}));
  EXPECT_EQ(Run("ECHO 1"), (Lines{"ECHO 1   ...", E("1")}));
}

}  // namespace
}  // namespace qtest
