#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

QStringList TranslationFolders() {
  const QString here = QCoreApplication::applicationDirPath();
  QStringList folders;
  // installed: <prefix>/libexec/quillet/quillet-window and <prefix>/share/quillet/translations
  folders << QDir::cleanPath(here + QLatin1Char('/') + QStringLiteral(QUILLET_TRANSLATIONS_RELATIVE));
  folders << QStringLiteral(QUILLET_TRANSLATIONS_INSTALLED);
  // a build folder: the compiled translations lie beside the program
  folders << here + QStringLiteral("/translations");
  folders.removeDuplicates();
  return folders;
}

bool InstallTranslations(QCoreApplication& app, const QLocale& locale, const QStringList& folders) {
  bool found = false;
  for (const QString& folder : folders) {
    auto* own = new QTranslator(&app);
    if (own->load(locale, QStringLiteral("quillet"), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(own);
      found = true;
      break;
    }
    delete own;
  }
  // the buttons and titles of Qt's standard dialogs, where the system has them; only with a
  // translation of our own, so that a window is never half in one language and half in another
  if (!found) return false;
  auto* qt = new QTranslator(&app);
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  else delete qt;
  return true;
}
