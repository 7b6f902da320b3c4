#pragma once
// Copy, move, delete and rename of whole lists of paths, as the shell's file operation does it:
// rename on collision, undoable delete into the Trash, progress, questions and errors through
// IShellOpCallback, and the shell's result codes with their texts.
#include <cstdint>
#include <string>
#include <vector>

#include "copyengine/IShellOpCallback.h"
#include "copyengine/ShellOpCodes.h"

class CShellFileOp {
 public:
  enum : int { kSourceList = 0, kTargetList = 1 };

  explicit CShellFileOp(IShellOpCallback* owner = nullptr);

  void SetOwner(IShellOpCallback* owner) { m_Owner = owner; }
  void SetFlags(unsigned flags) { m_Flags = flags; }
  unsigned Flags() const { return m_Flags; }

  // A list is its paths, each followed by a zero, and one more zero after the last.
  void Reserve(int list, std::size_t n);
  void Add(int list, const std::string& path);
  void ClearList(int list);
  const std::string& ListBuffer(int list) const { return list == kTargetList ? m_Target : m_Source; }
  std::vector<std::string> Paths(int list) const;

  // Each returns 0 on success or a result code of the table.
  int Copy();
  int Move();
  int Delete();
  int Rename();
  bool Aborted() const { return m_Aborted; }

  // The text for a result code; empty for a code not in the table.
  static std::string ResultText(int code);
  // The name an item gets when its target exists: "name (2).ext", "name (3).ext" ...
  static std::string CollisionFreeName(const std::string& target);

  // Where each source ended up (after renames on collision), in the order of the sources.
  const std::vector<std::string>& Results() const { return m_Results; }

 private:
  int Run(unsigned function);
  int CopyOrMove(bool move);
  int DeleteAll();
  int RenameAll();
  int TransferItem(const std::string& source, std::string target, bool move, bool& yesToAll);
  int CopyTree(const std::string& source, const std::string& target);
  int CopyOneFile(const std::string& source, const std::string& target);
  // What to do with one item after asking, or after a failure.
  enum { kStepGo, kStepSkip, kStepCancel, kStepRetry, kStepStop };
  // Asks to replace or delete unless Yes to All was given; a No skips the item, anything else cancels.
  int AskConfirm(int what, const std::string& source, const std::string& target, bool& yesToAll);
  // Reports a failure: retry, skip the item (No) or stop with the code.
  int AfterError(int code, const std::string& path);
  int AskError(int code, const std::string& path);
  bool ReportProgress(const std::string& current);

  IShellOpCallback* m_Owner;
  IShellOpCallback m_Default;
  unsigned m_Flags = 0;
  unsigned m_Function = 0;
  bool m_Aborted = false;
  std::string m_Source = std::string(1, '\0');
  std::string m_Target = std::string(1, '\0');
  std::uint64_t m_BytesDone = 0;
  std::uint64_t m_BytesTotal = 0;
  std::vector<std::string> m_Results;
  std::string m_LastText;
};

// Opens a file with its program (or starts a program with parameters); a value above 32 on
// success, else an error code (2 file not found, 31 no program for the type). When no program
// opens the file, the web browser is given the path.
int OpenItem(IShellOpCallback* owner, const std::string& path, const std::string& parameters = {});
