// Translations: a quillet_<language>.qm in one of the folders the program looks in changes
// the window's texts for that language; another language leaves them English.
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QTranslator>

#include "UiTestSupport.h"
#include "app/CommandIds.h"
#include "app/Translations.h"
#include "panes/ui/CFileListModel.h"

using namespace uitest;

class TstTranslations : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InitUiTests(); }

  void cleanup() {
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  }

  void aTranslationReachesTheMenusAndTheList() {
    const QString folder = QStringLiteral(QUILLET_TEST_QM_DIR);
    if (!QFileInfo::exists(folder + QStringLiteral("/quillet_de.qm")))
      QSKIP("lrelease (qt6-l10n-tools) is not installed: no test translation was compiled");
    // the first folder has none; Austrian German falls back to German
    QVERIFY(InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Austria),
                                {QStringLiteral("/nonexistent"), folder}));
    SFrameFixture f;
    QCOMPARE(f.frame->menuBar()->actions().first()->text(), QStringLiteral("&Datei"));
    QCOMPARE(f.frame->Action(ID_APP_EXIT)->text(), QStringLiteral("&Beenden\tCtrl+Q"));
    // a text the translation leaves out stays English
    QCOMPARE(f.frame->Action(ID_GO_UP)->text(), QStringLiteral("Go Up One Level\tAlt+Up"));
    QCOMPARE(f.Right()->List()->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Dateiname"));
  }

  void aLanguageWithoutTranslationStaysEnglish() {
    QVERIFY(
        !InstallTranslations(*qApp, QLocale(QLocale::French, QLocale::France), {QStringLiteral(QUILLET_TEST_QM_DIR)}));
    SFrameFixture f;
    QCOMPARE(f.frame->menuBar()->actions().first()->text(), QStringLiteral("&File"));
  }
};

QTEST_MAIN(TstTranslations)
#include "tst_translations.moc"
