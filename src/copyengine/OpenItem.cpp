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
}  // namespace

int OpenItem(IShellOpCallback* owner, const std::string& path, const std::string& parameters) {
  (void)owner;
  if (path.empty()) return 2;
  std::vector<std::string> extra = qplat::SplitArguments(parameters);
  if (qplat::Exists(path)) {
    std::string program = qplat::FindProgram(path);
    if (!program.empty() && !qplat::IsFolder(path)) return OpenResult(qplat::StartProgram(program, extra));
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
      return OpenResult(qplat::StartProgram(program, args));
    }
  }
  if (path.find("://") != std::string::npos) return OpenResult(qplat::OpenWithDefaultApp(path));
  return 2;
}
