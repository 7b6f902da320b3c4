#pragma once
// How the file lists write sizes, times and types for the user: in the user's locale by
// default (its date and time short format, its digit grouping and decimal mark, its unit
// names), or in the fixed forms ("1,234 KB", "01/31/2024 13:05") when the setting
// FileList/FixedFormats=true is in $XDG_CONFIG_HOME/Quillet/Quillet.conf.
#include <QHash>
#include <QString>
#include <cstdint>

#include "panes/PaneTexts.h"
#include "platform/FileTypes.h"

namespace panes {

// The format in force (read from the settings the first time).
const IPaneFormat& ListFormat();
bool FixedListFormat();
// Changes the format for this run (tests, the settings); not stored.
void SetFixedListFormat(bool fixed);
// Forgets the format in force: the setting is read again at the next use.
void ReloadListFormat();
// The user's locale's format, whatever the setting.
const IPaneFormat& LocaleFormat();

QString ColumnSizeText(std::uint64_t bytes);
QString StatusSizeText(std::uint64_t bytes);
QString ListTimeText(qplat::FileTime t);

// The type column: "File folder" for folders; else the shared MIME database's name for the
// type its file-name pattern gives ("x.tar.gz" is a compressed tar archive, not just gzip);
// "XYZ File" for an unknown extension and "File" for none. The cache maps the deciding
// suffix to its text; it belongs to one thread.
QString TypeTextFor(const QString& name, bool folder, QHash<QString, QString>& cache);

}  // namespace panes
