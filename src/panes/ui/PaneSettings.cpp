/*
 * Keeps the hidden-entries flag in an INI file under the user's generic config folder. Each call
 * opens that file afresh, so a change made by hand is read on the next call.
 */
#include "panes/ui/PaneSettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace panes {

namespace {
const QString kShowHiddenKey = QStringLiteral("FileList/ShowHidden");
}  // namespace

QString SettingsFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("Quillet/Quillet.conf"));
}

bool StoredShowHidden() {
  // A missing file or key reads as false.
  return QSettings(SettingsFile(), QSettings::IniFormat).value(kShowHiddenKey, false).toBool();
}

void StoreShowHidden(bool on) {
  QSettings settings(SettingsFile(), QSettings::IniFormat);
  // QSettings writes the value when it is destroyed at the end of this function.
  settings.setValue(kShowHiddenKey, on);
}

}  // namespace panes
