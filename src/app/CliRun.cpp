// "quillet --run TEXT" (or "--run -" for the text on standard input): runs a text of the command
// language with the same interpreter, alias file and document the command panel uses, and
// prints the lines the panel's output list would show, starting with the pending line.
// Ctrl+C stops the text before its next statement; a second Ctrl+C ends the program.
// ZIP /P and UNZIP of an encrypted archive take the password from the first line of the file
// that QUILLET_ZIP_PASSWORD_FILE names, or ask for it on the terminal with echo off; it never
// stands in the text, the output or any file.
// QUILLET_FIXED_TIME (seconds since 1970) fixes the clock, for tests.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/CliVerbs.h"
#include "document/CKORDEXDoc.h"
#include "language/CCommandH.h"
#include "language/FormatLogLine.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Terminal.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSecondInterrupt = 130;

// Pane requests have no window to go to: their log line is all that shows them.
class CNoPanes : public ICommandPaneSink {
 public:
  void ShowFolder(int, const std::string&) override {}
};

std::atomic<CCommandH*> g_Running{nullptr};

// The password question of ZIP and UNZIP, on the terminal only.
bool AskOnTerminal(const std::string& prompt, bool confirm, std::string& password) {
  if (!qplat::InputIsTerminal()) return false;
  if (!qplat::ReadHiddenLine(prompt, password) || password.empty()) return false;
  if (!confirm) return true;
  std::string again;
  const bool same = qplat::ReadHiddenLine("Verify password: ", again) && again == password;
  again.assign(again.size(), '\0');
  if (!same) {
    std::fputs("quillet: the passwords differ\n", stderr);
    password.assign(password.size(), '\0');
    password.clear();
  }
  return same;
}

// Ctrl+C is taken by a thread of its own (sigwait), so the interpreter is told outside of any
// signal handler.
void WatchInterrupts(sigset_t set) {
  int count = 0;
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) continue;
    if (++count == 1) {
      std::fputs("\nquillet: interrupting (Ctrl+C again to quit)\n", stderr);
      if (CCommandH* interpreter = g_Running.load()) interpreter->Interrupt();
    } else {
      std::_Exit(kExitSecondInterrupt);
    }
  }
}

int RunText(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fputs("usage: quillet --run TEXT   (or --run - to read the text from standard input)\n", stderr);
    return kExitUsage;
  }
  std::string text = args[0];
  if (text == "-") text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

  // Tests fix the clock that DATE reads (seconds since 1970).
  if (const char* fixed = std::getenv("QUILLET_FIXED_TIME")) qplat::SetFixedClock(std::atoll(fixed));

  CKORDEXDoc doc;
  if (!doc.m_StorePath.empty() && qplat::IsFile(doc.m_StorePath)) doc.LoadStore(doc.m_StorePath);
  CCommandH interpreter(doc);
  CNoPanes panes;
  interpreter.SetPaneSink(&panes);
  interpreter.SetPasswordSource(&AskOnTerminal);

  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  g_Running = &interpreter;
  std::thread(WatchInterrupts, set).detach();

  std::vector<std::string> lines;
  lines.push_back(*FormatLogLine(SOutputLine{qlang::kLogPending, text + "   ..."}, std::nullopt));
  std::printf("%s\n", lines.back().c_str());
  std::fflush(stdout);

  const int status = interpreter.Execute(text, 0);
  g_Running = nullptr;
  std::vector<SOutputLine> records = interpreter.TakeOutput();
  bool failed = status < 0;
  for (const SOutputLine& r : records)
    if ((r.type & qlang::kLogCategoryMask) == qlang::kLogFailed) failed = true;
  const std::size_t shown = lines.size();
  AppendDisplayLines(records, lines);
  for (std::size_t i = shown; i < lines.size(); ++i) std::printf("%s\n", lines[i].c_str());
  std::fflush(stdout);
  return failed ? kExitFailed : 0;
}

}  // namespace

QUILLET_CLI_VERB("--run", "--run TEXT|-",
                 "run a text of the command language and print its output; ZIP /P and UNZIP ask for a "
                 "password on the terminal (echo off) or read the first line of the file named by "
                 "QUILLET_ZIP_PASSWORD_FILE",
                 &RunText);
