#pragma once
// The window's texts in the user's language: Quillet's own translation (quillet_<language>.qm)
// and Qt's for its standard dialogs, installed on the application.
#include <QLocale>
#include <QStringList>

class QCoreApplication;

// Where the program looks for quillet_<language>.qm: the installed data folder (found from
// where the program lies, so that a relocated install works) and, in a build folder, the
// translations compiled beside the program.
QStringList TranslationFolders();

// Installs the first quillet_<language>.qm for locale found in folders and then Qt's own
// translation for that locale. False when Quillet has none: the texts stay English.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale, const QStringList& folders);
