// quillet --clean-backups [--yes]
// Lists the backups kept of replaced files; with --yes moves them to the Trash.
#include <cstdio>

#include "app/CliVerbs.h"
#include "copyengine/CUndoList.h"
#include "document/CKORDEXDoc.h"
#include "platform/Trash.h"

namespace {

int RunCleanBackups(const std::vector<std::string>& args) {
  bool yes = false;
  for (const auto& a : args) {
    if (a == "--yes") yes = true;
    else {
      std::fprintf(stderr, "usage: quillet --clean-backups [--yes]\n");
      return 2;
    }
  }
  CKORDEXDoc doc;
  doc.OnNewDocument();
  CCleanList clean(&doc);
  clean.m_Delete = [](const std::string& path) { return qplat::MoveToTrash(path); };
  clean.Fill();
  if (clean.Rows().empty()) {
    std::printf("no backups\n");
    return 0;
  }
  if (yes) clean.CleanAll();
  bool ok = true;
  for (const SCleanRow& row : clean.Rows()) {
    std::printf("%-50s %s\n", row.m_Path.c_str(), row.m_StateText.c_str());
    if (yes && row.m_StateText == "Fail") ok = false;
  }
  if (!yes) std::printf("(run with --yes to delete them)\n");
  else doc.SaveModified();
  return ok ? 0 : 1;
}

}  // namespace

QUILLET_CLI_VERB("--clean-backups", "--clean-backups [--yes]", "list or delete the backups of replaced files",
                 &RunCleanBackups);
