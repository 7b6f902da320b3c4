#pragma once
// Pieces shared by the panes that take dropped or pasted files.
#include <QMimeData>
#include <QStringList>
#include <Qt>

namespace panes {

// The local files named by a drop or the clipboard, in their order.
QStringList LocalPaths(const QMimeData* md);
// The drop's action by the volume rule and the keys held (see ChooseDropEffect).
Qt::DropAction DropActionFor(bool sameVolume, Qt::KeyboardModifiers mods);

}  // namespace panes
