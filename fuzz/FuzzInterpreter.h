#pragma once
// One interpreter for a fuzz target: a document without a data folder (nothing is stored),
// file commands and program starts switched off, file lookups kept inside an empty temporary
// folder, and the statement bound of the fuzzing build.
#include <cstdlib>
#include <memory>
#include <string>

#include "document/CKORDEXDoc.h"
#include "language/CCommandH.h"

inline CCommandH& FuzzInterpreter() {
  static std::unique_ptr<CKORDEXDoc> doc;
  static std::unique_ptr<CCommandH> interp;
  if (!interp) {
    char pattern[] = "/tmp/quillet-fuzz-XXXXXX";
    const char* root = mkdtemp(pattern);
    doc = std::make_unique<CKORDEXDoc>(std::string());
    interp = std::make_unique<CCommandH>(*doc);
    interp->SetFileCommandsEnabled(false);
    interp->SetSandboxRoot(root ? root : "/nonexistent-quillet-fuzz");
    interp->SetOpener([](const std::string&, const std::string&) { return 2; });
  }
  return *interp;
}
