// The file list in the user's locale: sizes, dates and types as the locale and the MIME
// database write them, the fixed forms as a setting, and sorting that does not depend on
// the texts shown.
#include <QDir>
#include <QLocale>
#include <QTest>
#include <ctime>

#include "UiTestSupport.h"
#include "document/CKORDEXDoc.h"
#include "panes/PaneConstants.h"
#include "panes/ui/CCoListCtrl.h"
#include "panes/ui/CFileListModel.h"
#include "panes/ui/PaneFormat.h"
#include "platform/FileTypes.h"

using namespace uitest;

namespace {
// 2023-11-14 22:13:20 UTC
constexpr std::int64_t kSeconds = 1700000000;
}  // namespace

// Each slot sets the process-wide default locale and the fixed-forms switch itself; cleanup puts
// both back after every test function, so no row or function inherits another's settings.
class TstLocale : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    InitUiTests();
    // the times below are written in UTC
    qputenv("TZ", "UTC");
    // TZ is set before tzset so that the C library rereads the zone; kSeconds then formats as
    // 22:13 in the expected texts, whatever zone the machine runs in.
    tzset();
  }

  void cleanup() {
    // QLocale::setDefault stays in force for the whole process, so the C locale is restored here.
    // ReloadListFormat rereads the fixed-forms setting that SetFixedListFormat or a config file
    // may have changed.
    QLocale::setDefault(QLocale::c());
    panes::ReloadListFormat();
  }

  void textsFollowTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("time");
    // clang-format off
    QTest::newRow("German") << "de_DE" << false << quint64(1536) << "1,5 kB" << "1,50 kB" << "14.11.23 22:13";
    // 1263800000 bytes is about 1.177 GiB, so the column writes 1.2 GB and the status text 1.18
    // GB. The German row's 1536 bytes are exactly 1.5 KiB, which gives 1,5 kB and 1,50 kB.
    QTest::newRow("American") << "en_US" << false << quint64(1263800000) << "1.2 GB" << "1.18 GB"
                              << "11/14/23 10:13 PM";
    QTest::newRow("French, small") << "fr_FR" << false << quint64(512) << "512 octets" << "512 octets"
                                   << "14/11/2023 22:13";
    // With fixed forms the German locale no longer shapes the text. The 1048576 bytes appear as
    // 1,024 KB in the column, with a comma as thousands separator, and as 1.00 MB in the status
    // text. The time uses a four-digit year and a 24-hour clock.
    QTest::newRow("fixed forms, whatever the locale")
        << "de_DE" << true << quint64(1048576) << "1,024 KB" << "1.00 MB" << "11/14/2023 22:13";
    // clang-format on
  }

  void textsFollowTheLocale() {
    QFETCH(QString, locale);
    QFETCH(bool, fixed);
    QFETCH(quint64, bytes);
    QFETCH(QString, column);
    QFETCH(QString, status);
    QFETCH(QString, time);
    QLocale::setDefault(QLocale(locale));
    // The switch set here takes the place of whatever the config file says, for this row only,
    // until cleanup reloads it.
    panes::SetFixedListFormat(fixed);
    QCOMPARE(panes::ColumnSizeText(bytes), column);
    QCOMPARE(panes::StatusSizeText(bytes), status);
    // FileTimeFromUnix turns kSeconds into the platform file time the list formats, so every
    // expected time here rests on the UTC zone set in initTestCase.
    QCOMPARE(panes::ListTimeText(qplat::FileTimeFromUnix(kSeconds)), time);
  }

  void fixedFormsAreASetting() {
    qtest::TempDir home;
    home.Write("config/Quillet/Quillet.conf", "[FileList]\nFixedFormats=true\n");
    qtest::ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    // The reload comes after XDG_CONFIG_HOME points at the folder holding the file written above,
    // so that file is the one read.
    panes::ReloadListFormat();
    QVERIFY(panes::FixedListFormat());
    // 1536 bytes is 1.5 KB, and the fixed column shows whole kilobytes, here 2 KB.
    QCOMPARE(panes::ColumnSizeText(1536), QString("2 KB"));
    qtest::ScopedEnv none("XDG_CONFIG_HOME", home / "nothing");
    // The config home now points at a folder with no config file, and the reload falls back to the
    // locale's forms.
    panes::ReloadListFormat();
    QVERIFY(!panes::FixedListFormat());
  }

  // The collect view's list writes sizes and dates as the file list does, under the same setting.
  void collectedListWritesAsTheFileList_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("time");
    // The same 1536 bytes and time give the same texts as the German row of the file list.
    QTest::newRow("German") << "de_DE" << false << "1,5 kB"
                            << "14.11.23 22:13";
    QTest::newRow("fixed forms") << "de_DE" << true << "2 KB"
                                 << "11/14/2023 22:13";
  }

  void collectedListWritesAsTheFileList() {
    QFETCH(QString, locale);
    QFETCH(bool, fixed);
    QFETCH(QString, size);
    QFETCH(QString, time);
    QLocale::setDefault(QLocale(locale));
    panes::SetFixedListFormat(fixed);
    qtest::TempDir dir;
    dir.Write("shown/a.txt", std::string(1536, 'x'));
    // The size and mtime written here produce the size and time texts in the rows above.
    qtest::SetMtime(dir / "shown/a.txt", kSeconds);
    CKORDEXDoc doc(dir.MakeDir("data"));
    doc.OnNewDocument();
    CCoListCtrl list(&doc);
    list.BrowseFolder(QString::fromStdString(dir / "shown"));
    QCOMPARE(list.topLevelItemCount(), 1);
    // In this list, column 1 holds the size and column 3 the modified time.
    QCOMPARE(list.topLevelItem(0)->text(1), size);
    QCOMPARE(list.topLevelItem(0)->text(3), time);
  }

  void typesComeFromTheMimeDatabase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QHash<QString, QString> cache;  // one cache for all: a type learnt for ".gz" must not stick to ".tar.gz"
    QCOMPARE(panes::TypeTextFor("notes.gz", false, cache), QString("Gzip archive"));
    // The two-part extension wins over the ".gz" type already in the cache, and it still wins in
    // upper case. startsWith leaves the rest of the description open.
    QVERIFY(panes::TypeTextFor("backup.tar.gz", false, cache).startsWith("Tar archive"));
    QVERIFY(panes::TypeTextFor("OTHER.TAR.GZ", false, cache).startsWith("Tar archive"));
    QCOMPARE(panes::TypeTextFor("more.gz", false, cache), QString("Gzip archive"));
    QCOMPARE(panes::TypeTextFor("report.2024.pdf", false, cache), QString("PDF document"));
    // An extension the test expects to be unknown gives the extension in upper case followed by "
    // File". A name with no extension gives plain "File", and a folder gives "File folder"
    // whatever its name.
    QCOMPARE(panes::TypeTextFor("data.zzqq", false, cache), QString("ZZQQ File"));
    QCOMPARE(panes::TypeTextFor("README", false, cache), QString("File"));
    QCOMPARE(panes::TypeTextFor("photos.tar.gz", true, cache), QString("File folder"));
  }

  // With texts no parser reads back (a German date, "1,5 kB"), the list still sorts by the
  // sizes and times themselves, and names sort naturally.
  void listSortsByValuesInAnyLocale() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    panes::SetFixedListFormat(false);
    qtest::TempDir dir;
    struct {
      const char* name;
      int size;
      std::int64_t mtime;
    } files[] = {{"file10.txt", 3000, kSeconds - 86400 * 400},
                 {"file2.txt", 900, kSeconds},
                 {"File1.txt", 2000000, kSeconds - 60},
                 {"file1b.txt", 1500, kSeconds - 86400 * 40}};
    for (const auto& f : files) {
      qtest::WriteFile(dir / f.name, std::string(static_cast<size_t>(f.size), 'x'));
      qtest::SetMtime(dir / f.name, f.mtime);
    }
    CFileListModel model;
    QVERIFY(model.Load(QString::fromStdString(dir.path())));
    QVERIFY(model.WaitLoaded());
    auto names = [&] {
      QStringList out;
      for (int r = 0; r < model.rowCount(); ++r)
        if (model.Row(r).name != QLatin1String("..")) out << model.Row(r).name;
      return out;
    };
    // Names sort naturally and without regard to case: File1 comes before file1b, and file2 before
    // file10 because 2 < 10 as numbers.
    model.sort(panes::kColName, Qt::AscendingOrder);
    QCOMPARE(names(), (QStringList{"File1.txt", "file1b.txt", "file2.txt", "file10.txt"}));
    // Ascending size is 900, 1500, 3000 and 2000000 bytes.
    model.sort(panes::kColSize, Qt::AscendingOrder);
    QCOMPARE(names(), (QStringList{"file2.txt", "file1b.txt", "file10.txt", "File1.txt"}));
    // Newest first: kSeconds, then 60 s earlier, then 40 days earlier, then 400 days earlier.
    model.sort(panes::kColModified, Qt::DescendingOrder);
    QCOMPARE(names(), (QStringList{"file2.txt", "File1.txt", "file1b.txt", "file10.txt"}));
    // the cells are the locale's
    const int row = model.FindRow("File1.txt");
    // 2000000 / 1048576 ≈ 1.907 gives "1,9 MB" with a German comma. The mtime of kSeconds − 60
    // gives 22:12.
    QCOMPARE(model.index(row, panes::kColSize).data().toString(), QString("1,9 MB"));
    QCOMPARE(model.index(row, panes::kColModified).data().toString(), QString("14.11.23 22:12"));
  }
};

QTEST_MAIN(TstLocale)
#include "tst_locale.moc"
