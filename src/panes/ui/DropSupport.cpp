/*
 * Turns drop or clipboard data into local paths through PlainPastedPaths and maps the held keys to
 * a Qt drop action through ChooseDropEffect.
 */
#include "panes/ui/DropSupport.h"

#include <QUrl>

#include "panes/ClipboardPaths.h"
#include "panes/PaneConstants.h"

namespace panes {

QStringList LocalPaths(const QMimeData* md) {
  QStringList paths;
  if (!md) return paths;
  std::vector<std::string> local;
  // URLs that are not local files are left out; a null mime data gives an empty list.
  for (const QUrl& u : md->urls())
    if (u.isLocalFile()) local.push_back(u.toLocalFile().toStdString());
  for (const std::string& p : PlainPastedPaths(local)) paths << QString::fromStdString(p);
  return paths;
}

Qt::DropAction DropActionFor(bool sameVolume, Qt::KeyboardModifiers mods) {
  auto eff = ChooseDropEffect(sameVolume, mods & Qt::ShiftModifier, mods & Qt::ControlModifier, mods & Qt::AltModifier);
  // Any effect other than move becomes a copy.
  return eff == kEffectMove ? Qt::MoveAction : Qt::CopyAction;
}

}  // namespace panes
