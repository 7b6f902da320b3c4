// quillet --clean-backups [--yes] [--force]
// Lists the backups kept of replaced files; with --yes deletes them as the clean view does (to
// the Trash on the home volume, for good on any other). A backup
// whose file is gone is its only copy: it is said so and kept unless --force is given.
#include <cstdio>

#include "app/CliVerbs.h"
#include "copyengine/CUndoList.h"
#include "copyengine/CopyConstants.h"
#include "document/CKORDEXDoc.h"
#include "platform/Trash.h"

namespace {

int RunCleanBackups(const std::vector<std::string>& args) {
  bool yes = false, force = false;
  for (const auto& a : args) {
    if (a == "--yes") yes = true;
    else if (a == "--force") force = true;
    else {
      std::fprintf(stderr, "usage: quillet --clean-backups [--yes] [--force]\n");
      return 2;
    }
  }
  CKORDEXDoc doc;
  doc.OnNewDocument();
  CCleanList clean(&doc);
  clean.m_Delete = &qplat::TrashAtHomeElseRemove;
  clean.Fill();
  if (clean.Rows().empty()) {
    std::printf("no backups\n");
    return 0;
  }
  if (yes) clean.CleanAll(force);
  bool ok = true, onlyCopies = false;
  for (const SCleanRow& row : clean.Rows()) {
    std::printf("%-50s %s\n", row.m_Path.c_str(), row.m_StateText.c_str());
    if (yes && row.m_StateText == qcopy::kCleanTextFail) ok = false;
    if (row.m_OnlyCopy && !force) onlyCopies = true;
  }
  if (!yes) std::printf("(run with --yes to delete them)\n");
  else doc.SaveModified();
  if (onlyCopies) std::printf("(backups that are the only copy of their file are kept; --force deletes them too)\n");
  return ok ? 0 : 1;
}

}  // namespace

QUILLET_CLI_VERB("--clean-backups", "--clean-backups [--yes] [--force]",
                 "list or delete the backups of replaced files (only copies with --force)", &RunCleanBackups);
