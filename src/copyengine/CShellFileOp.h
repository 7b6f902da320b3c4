#pragma once
// Copy, move, delete and rename of whole lists of paths, as the shell's file operation does it:
// rename on collision, undoable delete into the Trash, progress, questions and errors through
// IShellOpCallback, and the shell's result codes with their texts.
#include <cstdint>
#include <string>
#include <vector>

#include "copyengine/IShellOpCallback.h"
#include "copyengine/ShellOpCodes.h"

namespace qplat {
class CFolderHandle;
}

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
  // The text for the code this operation returned: the system's own reason where the code
  // stood for a failure the table has no plain words for, else ResultText.
  std::string TextFor(int code) const;
  // The root folder, a folder right below it (/usr, /home ...) and the home folder itself are
  // never deleted, moved or renamed; links to them are ordinary items.
  static bool IsProtectedFolder(const std::string& path);
  // 0 when `name` can be a new name in a folder, else kDeInvalidNewName.
  static int CheckNewName(const std::string& name);
  // The name an item gets when its target exists: "name (2).ext", "name (3).ext" ...
  static std::string CollisionFreeName(const std::string& target);

  // Where each source ended up (after renames on collision), in the order of the sources.
  const std::vector<std::string>& Results() const { return m_Results; }

 private:
  int Run(unsigned function);
  int CopyOrMove(bool move);
  int DeleteAll();
  // Renames an item to its own name in another case (a volume that ignores case).
  int RenameCaseOnly(const std::string& source, const std::string& target);
  int RenameAll();
  int TransferItem(const std::string& source, std::string target, bool move, bool& yesToAll);
  // The first failure of a tree walk, where it happened, and how many entries failed.
  struct SWalk {
    int err = 0;
    bool sourceSide = true;
    std::string path;
    int failures = 0;
  };
  // Copies or moves a file or a whole tree entry by entry from folders held open; a copy
  // given a link follows it (follow). Returns the first failure (0 when all arrived);
  // sourceSide tells which side it was on.
  int TransferTree(const std::string& source, const std::string& target, bool move, bool follow, bool& sourceSide);
  bool WalkEntry(const qplat::CFolderHandle& from, const std::string& name, const std::string& source,
                 const qplat::CFolderHandle& to, const std::string& newName, const std::string& target, bool move,
                 SWalk& walk);
  void NoteFailure(int err, bool sourceSide, const std::string& path, SWalk& walk);
  int CopyOneFile(const qplat::CFolderHandle& from, const std::string& source, const qplat::CFolderHandle& to,
                  const std::string& target);
  // What to do with one item after asking, or after a failure.
  enum { kStepGo, kStepSkip, kStepCancel, kStepRetry, kStepStop };
  // Asks to replace or delete unless Yes to All was given; a No skips the item, anything else cancels.
  int AskConfirm(int what, const std::string& source, const std::string& target, bool& yesToAll);
  // Reports a failure: retry, skip the item (No) or stop with the code.
  int AfterError(int code, const std::string& path);
  int AskError(int code, const std::string& path);
  // The result code for a platform error (source: which side failed when the error cannot
  // tell); remembers the system's reason for TextFor.
  int CodeOf(int err, bool source);
  // kDeRootDir or kDeProtectedFolder when one of the sources may not be deleted or moved, else 0.
  int CheckSources() const;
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
  // The system's reason for the last failure, and the code it was reported under.
  std::string m_LastText;
  int m_LastTextCode = 0;
  std::string m_FailPath;  // the entry of a tree that failed first
};

// Opens a file with its program (or starts a program with parameters); a value above 32 on
// success, else an error code (2 file not found, 31 no program for the type). When no program
// opens the file, the web browser is given the path.
int OpenItem(IShellOpCallback* owner, const std::string& path, const std::string& parameters = {});
