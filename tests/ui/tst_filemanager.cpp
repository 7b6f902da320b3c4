// The desktop's "show in folder" service on a private session bus: which requests reach the
// window, that the name is taken only when free, and that the program itself serves it.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include "UiTestSupport.h"
#include "app/CFileManagerService.h"
#include "app/StartUp.h"

using namespace uitest;

namespace {

// Every registration, owner lookup and call in these tests uses this one bus name, and Call also
// uses it as the interface name.
const QString kService = QString::fromLatin1(CFileManagerService::kService);

// Collects what the service hands to its callback: the last path and item flag, and in count how
// many requests got through, so a row that must show nothing checks that count stays 0.
struct SShown {
  QString path;
  bool item = false;
  int count = 0;
};

}  // namespace

// One private dbus-daemon is started in initTestCase for the whole run, and each test opens named
// connections to it. The tests disconnect those names at the end, and every test uses names of its
// own.
class TstFileManager : public QObject {
  Q_OBJECT

  QProcess m_Bus;
  // The address the daemon printed. Connect joins it for every named connection.
  QString m_Address;

  QDBusConnection Connect(const QString& name) { return QDBusConnection::connectToBus(m_Address, name); }

  // Calls a method of the service from another connection without blocking the event loop
  // that the service answers on.
  static QDBusMessage Call(QDBusConnection& bus, const QString& method, const QStringList& uris) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(kService, QString::fromLatin1(CFileManagerService::kPath), kService, method);
    // The call carries the URI list followed by an empty string as its second argument.
    m << uris << QString();
    // The call runs asynchronously and WaitFor keeps events flowing, because the service answers
    // in this same process. The 20-second call timeout ends before the 30-second wait, so a
    // service that never answers still leaves a finished call with an error reply.
    QDBusPendingCall pending = bus.asyncCall(m, 20000);
    WaitFor([&] { return pending.isFinished(); }, 30000);
    return pending.reply();
  }

  // Gives the unique name that holds kService. It gives an empty string when nobody holds it or
  // the query fails; tests compare the result with a connection's baseService().
  QString Owner(const QDBusConnection& bus) const {
    const QDBusReply<QString> r = bus.interface()->serviceOwner(kService);
    return r.isValid() ? r.value() : QString();
  }

 private slots:
  void initTestCase() {
    InitUiTests();
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
      QSKIP("dbus-daemon is not installed: no private session bus");
    // --nofork keeps the daemon as this child so terminate() stops it. --print-address=1 writes
    // the bus address as a line on standard output.
    m_Bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QVERIFY(m_Bus.waitForStarted(10000));
    QVERIFY(m_Bus.waitForReadyRead(10000));
    // The first output line is the address, for example a "unix:path=..." string. Whitespace and
    // the newline are trimmed off.
    m_Address = QString::fromLocal8Bit(m_Bus.readLine()).trimmed();
    QVERIFY(!m_Address.isEmpty());
    // nothing in this program may reach the machine's own session bus
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_Address.toLocal8Bit());
  }

  void cleanupTestCase() {
    // The daemon is stopped only if it runs; after a skip in initTestCase it never started.
    if (m_Bus.state() != QProcess::NotRunning) {
      m_Bus.terminate();
      m_Bus.waitForFinished(5000);
    }
  }

  void requestsReachTheWindowOnlyForExistingLocalPaths_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("uris");
    QTest::addColumn<QString>("path");  // relative to the temp folder; empty: nothing shown
    QTest::addColumn<bool>("item");
    const QString dir = QStringLiteral("@/");  // replaced with the temp folder's URL
    QTest::newRow("folder opened") << "ShowFolders" << QStringList{dir + "docs"} << "docs" << false;
    QTest::newRow("file in a folder request is selected")
        << "ShowFolders" << QStringList{dir + "docs/a b.txt"} << "docs/a b.txt" << true;
    QTest::newRow("item selected") << "ShowItems" << QStringList{dir + "docs/a b.txt"} << "docs/a b.txt" << true;
    QTest::newRow("folder as an item is selected in its parent")
        << "ShowItems" << QStringList{dir + "docs"} << "docs" << true;
    QTest::newRow("properties show the item")
        << "ShowItemProperties" << QStringList{dir + "docs/a b.txt"} << "docs/a b.txt" << true;
    // The sftp URI and the missing file are passed over. Only the existing file reaches the
    // callback, once, so count is 1.
    QTest::newRow("first usable one of several")
        << "ShowItems" << QStringList{"sftp://host/etc/passwd", dir + "missing", dir + "docs/a b.txt"} << "docs/a b.txt"
        << true;
    // These last four rows expect no callback: another host, a bare relative path, a missing file
    // and an empty list.
    QTest::newRow("other host") << "ShowFolders" << QStringList{"file://elsewhere/etc"} << "" << false;
    QTest::newRow("relative path") << "ShowFolders" << QStringList{"docs"} << "" << false;
    QTest::newRow("missing") << "ShowFolders" << QStringList{dir + "nothing here"} << "" << false;
    QTest::newRow("none") << "ShowItems" << QStringList{} << "" << false;
  }

  void requestsReachTheWindowOnlyForExistingLocalPaths() {
    QFETCH(QString, method);
    QFETCH(QStringList, uris);
    QFETCH(QString, path);
    QFETCH(bool, item);
    qtest::TempDir dir;
    dir.Write("docs/a b.txt", "x");
    const QString base = QUrl::fromLocalFile(QString::fromStdString(dir.path())).toString();
    for (QString& u : uris)
      if (u.startsWith('@')) u = base + QString::fromLatin1(QUrl::toPercentEncoding(u.mid(1), "/"));
    SShown shown;
    CFileManagerService service([&](const QString& p, bool i) {
      shown.path = p;
      shown.item = i;
      ++shown.count;
    });
    QDBusConnection own = Connect("fm-own");
    QVERIFY(service.Serve(own));
    QDBusConnection client = Connect("fm-client");
    const QDBusMessage reply = Call(client, method, uris);
    // Every row expects a normal reply, including those that show nothing, so an unusable request
    // is not turned into a bus error.
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    if (path.isEmpty()) {
      QCOMPARE(shown.count, 0);
    } else {
      QCOMPARE(shown.count, 1);
      // The expected value is the plain local path with "a b.txt" unencoded, so the service
      // decodes the URI before calling back.
      QCOMPARE(shown.path, QString::fromStdString(dir / path.toStdString()));
      QCOMPARE(shown.item, item);
    }
    QDBusConnection::disconnectFromBus("fm-client");
    QDBusConnection::disconnectFromBus("fm-own");
  }

  // The steps depend on each other. First the name is held by "other" and released again. Then it
  // is held by this process and taken away by a replacing request. Last it is held and given back
  // when the service is destroyed.
  void nameIsTakenOnlyWhenFreeAndGivenBack() {
    QDBusConnection other = Connect("fm-other");
    QDBusConnection own = Connect("fm-own2");
    // another file manager holds the name: it is left alone
    QCOMPARE(other.interface()->registerService(kService).value(), QDBusConnectionInterface::ServiceRegistered);
    {
      CFileManagerService service(nullptr);
      // While "other" holds the name, Serve fails, ServedHere stays false and the owner is
      // unchanged.
      QVERIFY(!service.Serve(own));
      QVERIFY(!CFileManagerService::ServedHere());
      QCOMPARE(Owner(own), other.baseService());
    }
    QVERIFY(other.interface()->unregisterService(kService).value());
    {
      CFileManagerService first(nullptr), second(nullptr);
      QVERIFY(first.Serve(own));
      QVERIFY(CFileManagerService::ServedHere());
      QCOMPARE(Owner(own), own.baseService());
      // A second service in the same process can't take the name while the first holds it.
      QVERIFY(!second.Serve(other));
      // a file manager that starts later and asks for the name gets it
      QCOMPARE(other.interface()->registerService(kService, QDBusConnectionInterface::ReplaceExistingService).value(),
               QDBusConnectionInterface::ServiceRegistered);
      // The first service learns of the loss only through bus messages, so the test waits for it.
      QVERIFY(WaitFor([&] { return !first.IsServing(); }, 10000));
      QVERIFY(!CFileManagerService::ServedHere());
      QVERIFY(other.interface()->unregisterService(kService).value());
    }
    // given back when the window goes
    {
      CFileManagerService service(nullptr);
      QVERIFY(service.Serve(own));
    }
    // The service was destroyed at the end of the block above, and the name must come free without
    // any call from the test.
    QVERIFY(WaitFor([&] { return Owner(other).isEmpty(); }, 10000));
    QDBusConnection::disconnectFromBus("fm-other");
    QDBusConnection::disconnectFromBus("fm-own2");
  }

  // A request shows the path in the active pane of the real main frame.
  void requestShowsThePathInTheActivePane() {
    SFrameFixture f;
    f.dir.Write("pick/me.txt", "x");
    f.dir.MakeDir("start");
    QVERIFY(f.Show(f.Left(), f.Path("start")));
    f.Left()->List()->setFocus();
    // A focus change reaches the frame asynchronously, so the test waits until Left is the active
    // pane.
    QVERIFY(WaitFor([&] { return f.frame->FindActivePane() == panes::EPane::Left; }));
    CFileManagerService service([&](const QString& p, bool item) { ShowRequestedPath(*f.frame, p, item); });
    QDBusConnection own = Connect("fm-own3");
    QVERIFY(service.Serve(own));
    QDBusConnection client = Connect("fm-client3");
    const QDBusMessage reply =
        Call(client, QStringLiteral("ShowItems"), {QUrl::fromLocalFile(f.Path("pick/me.txt")).toString()});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // ShowItems on a file lists the file's parent folder and makes the file the current row.
    QVERIFY(WaitListed(f.Left()->List(), f.Path("pick")));
    QVERIFY(WaitFor([&] {
      const QModelIndex cur = f.Left()->List()->currentIndex();
      return cur.isValid() && cur.siblingAtColumn(0).data().toString() == QLatin1String("me.txt");
    }));
    QDBusConnection::disconnectFromBus("fm-client3");
    QDBusConnection::disconnectFromBus("fm-own3");
  }

  // The program takes the name when it starts on a bus where nobody holds it.
  void programServesTheName() {
    qtest::TempDir home;
    // The child gets its own home, data and config folders under the temp folder, the offscreen
    // platform, and the private bus, so it leaves the user's settings and session bus alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QString::fromStdString(home.MakeDir("share")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.MakeDir("config")));
    env.insert("HOME", QString::fromStdString(home.path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DBUS_SESSION_BUS_ADDRESS", m_Address);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUILLET_BINARY), {});
    QVERIFY(program.waitForStarted(10000));
    QDBusConnection client = Connect("fm-client4");
    // generous: the program may start slowly on a loaded machine
    const bool served = WaitFor([&] { return !Owner(client).isEmpty(); }, 60000);
    if (served) {
      const QDBusMessage reply = Call(client, QStringLiteral("ShowFolders"),
                                      {QUrl::fromLocalFile(QString::fromStdString(home.path())).toString()});
      QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }
    // The child is stopped before served is checked, because a failed QVERIFY returns at once and
    // would leave the program running.
    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    QDBusConnection::disconnectFromBus("fm-client4");
    QVERIFY(served);
  }
};

QTEST_MAIN(TstFileManager)
#include "tst_filemanager.moc"
