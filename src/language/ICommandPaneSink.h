#pragma once
// What the interpreter asks of the main window: show a folder in a file pane, tell which pane
// is active, and own the questions of the shell file operation. Calls come from the command
// thread; ShowFolder returns once the pane shows the folder.
#include <string>

#include "language/LanguageConstants.h"

class IShellOpCallback;

class ICommandPaneSink {
 public:
  virtual ~ICommandPaneSink() = default;
  // pane: qlang::kPaneLeft or qlang::kPaneRight; the folder ends with a separator.
  virtual void ShowFolder(int pane, const std::string& folder) = 0;
  virtual int ActivePane() { return qlang::kPaneLeft; }
  // Questions of COPY, MOVE, RENAME and DELETE; null gives the safe default answers.
  virtual IShellOpCallback* ShellOwner() { return nullptr; }
};
