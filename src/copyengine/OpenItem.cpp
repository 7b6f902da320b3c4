#include "copyengine/CShellFileOp.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"

namespace {
// Success values are above 32, as callers test.
constexpr int kOpenedOk = 42;
constexpr int kNoAssociation = 31;

int OpenResult(int err) {
  if (err == qplat::kErrNone) return kOpenedOk;
  if (err == qplat::kErrNoAssociation) return kNoAssociation;
  if (err == qplat::kErrFileNotFound || err == qplat::kErrPathNotFound) return 2;
  return err == qplat::kErrAccessDenied ? 5 : kNoAssociation;
}

// A program file runs only as the owner answers (see IShellOpCallback::ConfirmRun).
int RunOrRefuse(IShellOpCallback* owner, const std::string& program, const std::vector<std::string>& args) {
  IShellOpCallback defaults;
  switch ((owner ? owner : &defaults)->ConfirmRun(program, qplat::InProgramPlace(program))) {
    case kRunStart: return OpenResult(qplat::StartProgram(program, args));
    case kRunOpenAsText: return OpenResult(qplat::OpenAsText(program));
    default: return 5;  // not started: access denied
  }
}

}  // namespace

int OpenItem(IShellOpCallback* owner, const std::string& path, const std::string& parameters) {
  if (path.empty()) return 2;
  std::vector<std::string> extra = qplat::SplitArguments(parameters);
  if (qplat::Exists(path)) {
    if (!qplat::IsFolder(path) && qplat::IsProgramFile(path)) return RunOrRefuse(owner, path, extra);
    // anything else opens by its content type, whatever its permission bits
    int err = qplat::OpenWithDefaultApp(path);
    if (err == qplat::kErrNone) return kOpenedOk;
    // No program for the type: the web browser shows most things.
    return OpenResult(qplat::OpenWithBrowser(path));
  }
  // "program arguments": the first word names a program on PATH or an executable file.
  std::vector<std::string> words = qplat::SplitArguments(path);
  if (!words.empty()) {
    std::string program = qplat::FindProgram(words[0]);
    if (!program.empty()) {
      std::vector<std::string> args(words.begin() + 1, words.end());
      args.insert(args.end(), extra.begin(), extra.end());
      // a program found on PATH is the system's; a file named by its path is asked about
      if (words[0].find(qplat::kSeparator) != std::string::npos) return RunOrRefuse(owner, program, args);
      return OpenResult(qplat::StartProgram(program, args));
    }
  }
  if (path.find("://") != std::string::npos) return OpenResult(qplat::OpenWithDefaultApp(path));
  return 2;
}
