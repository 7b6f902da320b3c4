#pragma once
// A document in a temporary data folder with its interpreter, and helpers that run a text the
// way the panel does and return the lines the panel's output list would show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/CKORDEXDoc.h"
#include "language/CCommandH.h"
#include "language/FormatLogLine.h"
#include "support/TempDir.h"

namespace qtest {

// Remembers pane requests and opened items instead of touching any window or program.
class CRecordingSink : public ICommandPaneSink {
 public:
  void ShowFolder(int pane, const std::string& folder) override { shown.push_back({pane, folder}); }
  int ActivePane() override { return active; }
  std::vector<std::pair<int, std::string>> shown;
  int active = qlang::kPaneLeft;
};

class LanguageTest : public ::testing::Test {
 protected:
  LanguageTest() {
    dataDir = tmp.MakeDir("data");
    doc = std::make_unique<CKORDEXDoc>(dataDir);
    NewInterpreter();
  }
  void NewInterpreter() {
    interp = std::make_unique<CCommandH>(*doc);
    interp->SetPaneSink(&sink);
    interp->SetOpener([this](const std::string& path, const std::string& params) {
      opened.push_back(params.empty() ? path : path + " | " + params);
      return openResult;
    });
  }
  // The panel's lines for a typed text: the pending line, then the text's output.
  std::vector<std::string> Run(const std::string& text) {
    lastStatus = interp->Execute(text, 0);
    std::vector<std::string> lines{text + "   ..."};
    AppendDisplayLines(interp->TakeOutput(), lines);
    return lines;
  }
  // Only the output lines (no pending line), for shorter tables.
  std::vector<std::string> Out(const std::string& text) {
    std::vector<std::string> lines = Run(text);
    lines.erase(lines.begin());
    return lines;
  }
  SEvalResult Eval(const std::string& text) { return interp->Evaluate(text); }
  std::string Var(const std::string& name) {
    CVariables::SValue v = interp->GetVariable(name);
    if (v.kind == CVariables::kNumber) return "n:" + std::to_string(v.number);
    if (v.kind == CVariables::kString) return "s:" + v.text;
    return "NULL";
  }

  TempDir tmp;
  std::string dataDir;
  std::unique_ptr<CKORDEXDoc> doc;
  CRecordingSink sink;
  std::unique_ptr<CCommandH> interp;
  std::vector<std::string> opened;
  int openResult = 42;
  int lastStatus = 0;
};

inline std::string E(const std::string& s) { return "        --> " + s; }
inline std::string Err(const std::string& s) { return "                --> Error message: " + s; }

}  // namespace qtest
