// quillet --undo [--yes] [--force]
// Lists the last transfer's undo rows; with --yes undoes them: files and folders the
// transfer made are deleted (what others put into its folders stays), replaced files get
// their backups back. Rows whose file changed after the transfer began are skipped unless
// --force is given; such files then go to a usable Trash, or stay.
#include <cstdio>

#include "app/CliVerbs.h"
#include "copyengine/CUndoList.h"
#include "copyengine/CopyConstants.h"
#include "document/CKORDEXDoc.h"

namespace {

int RunUndo(const std::vector<std::string>& args) {
  bool yes = false, force = false;
  for (const auto& a : args) {
    if (a == "--yes") yes = true;
    else if (a == "--force") force = true;
    else {
      std::fprintf(stderr, "usage: quillet --undo [--yes] [--force]\n");
      return 2;
    }
  }
  CKORDEXDoc doc;
  doc.OnNewDocument();
  CUndoList undo(&doc);
  undo.m_Ask = [force](const SUndoRow&) { return force ? CUndoList::kAnswerYesToAll : CUndoList::kAnswerNoToAll; };
  undo.Fill();
  if (undo.Rows().empty()) {
    std::printf("nothing to undo\n");
    return 0;
  }
  if (yes) undo.UndoAll();
  bool ok = true;
  for (const SUndoRow& row : undo.Rows()) {
    std::string state = row.m_StateText;
    if (yes && row.m_State == qcopy::kUndoStateNone && (row.m_Flags & qcopy::kUndoNewer))
      state += " (skipped; --force undoes it)";
    std::printf("%-40s %s\n", row.m_Text.c_str(), state.c_str());
    if (yes && (row.m_Flags & (qcopy::kUndoDelete | qcopy::kUndoRestore)) && row.m_State <= 0) ok = false;
  }
  if (!yes) std::printf("(run with --yes to undo)\n");
  else doc.SaveModified();
  return ok ? 0 : 1;
}

}  // namespace

QUILLET_CLI_VERB("--undo", "--undo [--yes] [--force]", "list or undo the last copy (changed files only with --force)",
                 &RunUndo);
