#pragma once
// Questions and reports of the shell file operation. The UI implements them; the defaults are
// the safe answers for when nobody is there: never replace, move to the Trash but never delete
// for good without asking, end the operation at the first error.
#include <cstdint>
#include <string>

#include "copyengine/ShellOpCodes.h"

class IShellOpCallback {
 public:
  virtual ~IShellOpCallback() = default;
  // Progress of the whole operation; return false to cancel it.
  virtual bool Progress(const std::string& current, std::uint64_t bytesDone, std::uint64_t bytesTotal) {
    (void)current;
    (void)bytesDone;
    (void)bytesTotal;
    return true;
  }
  // kind: kConfirmReplace (target is the existing item), kConfirmDelete, kConfirmTrash.
  // Answer kAnswerYes, kAnswerYesToAll, kAnswerNo or kAnswerCancel.
  virtual int Confirm(int kind, const std::string& source, const std::string& target) {
    (void)source;
    (void)target;
    return kind == kConfirmTrash ? kAnswerYes : kAnswerNo;
  }
  // An item failed with a result code and its text; answer kAnswerRetry, kAnswerNo (skip it)
  // or kAnswerCancel.
  virtual int Error(int code, const std::string& path, const std::string& text) {
    (void)code;
    (void)path;
    (void)text;
    return kAnswerCancel;
  }
  // A program file is to be opened (an execute permission and a program's header); it lies
  // where programs live (the home or the system volume) or elsewhere (a USB stick, a share).
  // Answer kRunStart, kRunOpenAsText or kRunCancel. With nobody to ask, a program the user
  // named where programs live starts, and one from anywhere else does not.
  virtual int ConfirmRun(const std::string& path, bool inProgramPlace) {
    (void)path;
    return inProgramPlace ? kRunStart : kRunCancel;
  }
  // An item was created, deleted or renamed (for panes and undo records).
  virtual void Done(unsigned function, const std::string& source, const std::string& target) {
    (void)function;
    (void)source;
    (void)target;
  }
};
