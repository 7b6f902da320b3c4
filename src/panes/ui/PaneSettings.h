#pragma once
// The panes' settings that outlive a run, kept in $XDG_CONFIG_HOME/Quillet/Quillet.conf (an
// INI file the user may edit too).
#include <QString>

namespace panes {

QString SettingsFile();

// Names beginning with "." are shown in the file lists and the folder trees (Ctrl+H):
// FileList/ShowHidden.
bool StoredShowHidden();
void StoreShowHidden(bool on);

}  // namespace panes
