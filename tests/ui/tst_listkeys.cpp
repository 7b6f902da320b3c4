// The file list's keys and clicks that hand work to other programs or archives, on real
// files: slow-click rename, the context menu, the zip and unzip keys with their prompts,
// e-mail through the desktop's mail command, and showing an item in the desktop's file
// manager.
#include <QClipboard>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "UiTestSupport.h"
#include "app/CommandIds.h"
#include "copyengine/ui/CDiaCopyFiles.h"
#include "panes/PaneConstants.h"
#include "panes/ui/CListItemEdit.h"
#include "panes/ui/CWorkRunner.h"

using namespace uitest;

namespace {

// A program of the given name first on PATH that writes its arguments, each ended by a
// NUL, to <bin>/<name>.args.
class CFakeTool {
 public:
  // Builds the fake program at construction. The initializers depend on declaration order: m_Bin
  // is declared first, so it exists before m_Args and m_Path are built from it, and m_Path puts
  // the fake's folder ahead of the inherited PATH.
  CFakeTool(const qtest::TempDir& dir, const char* name)
      : m_Bin(dir.MakeDir("fakebin")),
        m_Args(QString::fromStdString(m_Bin) + "/" + name + ".args"),
        m_Path("PATH", m_Bin + ":" + qgetenv("PATH").toStdString()) {
    const std::string script = m_Bin + "/" + name;
    // The script writes to a .part file and then renames it, so the arguments file appears only
    // when it is complete. Called, which polls for that file, can therefore never see a
    // half-written list.
    qtest::WriteFile(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + m_Args.toStdString() + ".part\" && mv \"" +
                                 m_Args.toStdString() + ".part\" \"" + m_Args.toStdString() + "\"\n");
    // Owner execute permission is what lets the shell run the script by name from PATH.
    QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Polls for the arguments file for up to ms milliseconds and returns false if it never appears.
  // A short wait, such as 200 ms, checks that the program was not run.
  bool Called(int ms = 5000) const {
    return WaitFor([&] { return QFileInfo::exists(m_Args); }, ms);
  }
  QStringList Args() const {
    QString all = QString::fromStdString(qtest::ReadFile(m_Args.toStdString()));
    // printf ends every argument with a NUL, so splitting leaves one empty piece at the end. For
    // example, "a\0b\0" splits into ["a", "b", ""] and becomes ["a", "b"]. A run with no arguments
    // leaves an empty file, which splits into [""] and becomes an empty list.
    QStringList a = all.split(QChar(0));
    if (!a.isEmpty() && a.last().isEmpty()) a.removeLast();
    return a;
  }
  // Deleting the file makes a later Called wait for a fresh call instead of seeing an earlier one.
  void Forget() const { QFile::remove(m_Args); }

 private:
  std::string m_Bin;
  QString m_Args;
  qtest::ScopedEnv m_Path;
};

// Stands in for the desktop's file manager on the test's own session bus; it answers on its
// own thread because the caller waits for the reply.
class CFakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  // ShowItems runs on the fake's own thread while the test thread reads here, so both sides take
  // the mutex.
  QStringList Shown() {
    QMutexLocker l(&m_Mutex);
    return m_Shown;
  }
 public slots:
  // Exported as the D-Bus method of the same name. Each call appends every URI it receives, so the
  // test can compare the whole list later.
  void ShowItems(const QStringList& uris, const QString& startupId) {
    Q_UNUSED(startupId);
    QMutexLocker l(&m_Mutex);
    m_Shown << uris;
  }

 private:
  QMutex m_Mutex;
  QStringList m_Shown;
};

// Collects the combo's entries in index order, so they can be compared with an expected list.
QStringList ComboItems(QComboBox* c) {
  QStringList l;
  for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
  return l;
}

// What the prompt showed, read when it opened.
struct SPrompt {
  QString caption, label;
  QStringList items;
  // -1 stays in place when the callback never ran or met another dialog, so the comparisons on it
  // fail.
  int current = -1;
  QString target;
};

// Answers the next copy prompt by pressing the given key in its edit box.
void ConfirmNextPromptWith(SPrompt& seen, int key, Qt::KeyboardModifiers mods) {
  // seen is captured by reference, so it must outlive the prompt. In the tests it is a local
  // declared before the key press that opens the prompt.
  OnNextModal([&seen, key, mods](QWidget* w) {
    auto* d = qobject_cast<CDiaCopyFiles*>(w);
    // Any other modal window is closed so the test does not hang. seen keeps its defaults, and the
    // caption check then fails.
    if (!d) {
      w->close();
      return;
    }
    seen.caption = d->windowTitle();
    seen.label = d->Label()->text();
    seen.items = ComboItems(d->Combo());
    seen.current = d->Combo()->currentIndex();
    seen.target = d->Target();
    // Presses the same key and modifiers that opened the prompt, in the combo's edit box. The
    // tests expect this to accept the prompt with its preselected target.
    QTest::keyClick(d->Combo()->lineEdit(), Qt::Key(key), mods);
    if (d->isVisible()) d->reject();  // the key did not confirm: the test fails below
  });
}

// For the life of the object, a dialog or message that should not come is closed (and
// noted) rather than left waiting for an answer.
class CModalGuard {
 public:
  // Checks every 20 ms for a modal window. The timer only fires while events are being processed,
  // for example during QTest::qWait.
  CModalGuard() {
    m_Timer.setInterval(20);
    QObject::connect(&m_Timer, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        m_Seen = true;
        w->close();
      }
    });
    m_Timer.start();
  }
  bool Seen() const { return m_Seen; }

 private:
  QTimer m_Timer;
  bool m_Seen = false;
};

// True when the name resolves to an executable on the current PATH.
bool HaveProgram(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// Runs a program to its end; its exit code, -1 when it could not run.
int Run(const QString& program, const QStringList& args, const QString& workDir = QString(), QString* out = nullptr) {
  QProcess p;
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(program, args);
  // A program that cannot start, runs longer than 10 s, or crashes all give -1. Output is read
  // only after the program has finished.
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit) return -1;
  if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput());
  return p.exitCode();
}

// names must not be empty. The first name replaces the selection through SelectRow, and each later
// name is added to it as a whole row.
void SelectNames(CCJShellList* list, const QStringList& names) {
  list->SelectRow(list->Model()->FindRow(names.first()));
  for (const QString& n : names.mid(1))
    list->selectionModel()->select(list->Model()->index(list->Model()->FindRow(n), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

class TstListKeys : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    InitUiTests();
    // Set to zero before any test case runs.
    CWorkRunner::s_ShowDelayMs = 0;
    // a private session bus: the test's own file manager can be put on it, and no desktop
    // program of the machine is reached
    if (HaveProgram("dbus-daemon")) {
      // --print-address=1 writes the new bus's address to standard output. Its first line is read
      // as the address.
      m_Bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
      if (m_Bus.waitForStarted(5000) && m_Bus.waitForReadyRead(5000))
        m_BusAddress = QString::fromLocal8Bit(m_Bus.readLine()).trimmed();
    }
    // Without a private daemon, the variable points at a path that does not exist. Connections to
    // the session bus then fail instead of reaching the machine's own bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_BusAddress.isEmpty() ? QByteArray("unix:path=/nonexistent/quillet-test-bus")
                                                               : m_BusAddress.toLocal8Bit());
  }

  void cleanupTestCase() {
    // Stops the private daemon if it was started, waiting up to 3 s.
    if (m_Bus.state() != QProcess::NotRunning) {
      m_Bus.terminate();
      m_Bus.waitForFinished(3000);
    }
  }

  // The gesture column selects which branch of slowClickRename runs the second click, or skips the
  // click altogether.
  void slowClickRename_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("edits");
    QTest::newRow("second click after the double-click interval") << "file.txt"
                                                                  << "slow" << true;
    QTest::newRow("double click opens instead") << "dir"
                                                << "double" << false;
    QTest::newRow("second click within 16 pixels of the row's start") << "file.txt"
                                                                      << "edge" << false;
    QTest::newRow("second click with Ctrl") << "file.txt"
                                            << "ctrl" << false;
    QTest::newRow("one click on a row focused by the keyboard") << "file.txt"
                                                                << "keyboard" << false;
  }

  void slowClickRename() {
    QFETCH(QString, name);
    QFETCH(QString, gesture);
    QFETCH(bool, edits);
    SFrameFixture f;
    f.dir.Write("s/file.txt", "f");
    f.dir.Write("s/dir/in.txt", "i");
    QVERIFY(f.Show(f.Left(), f.Path("s")));
    CCJShellList* list = f.Left()->List();
    QWidget* vp = list->viewport();
    const QRect rect = list->visualRect(list->Model()->index(list->Model()->FindRow(name), 0));
    // Clicks 40 px into the row, past the 16 px zone that the "edge" row probes at 8 px.
    const QPoint at(rect.left() + 40, rect.center().y());
    if (gesture == "keyboard") {
      // The keyboard case only selects the row, with no first click, so the single click below is
      // the only one.
      list->SelectRow(list->Model()->FindRow(name));
    } else {
      QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at);
      // Waiting past the double-click interval keeps the next click from counting as a double
      // click.
      QTest::qWait(QApplication::doubleClickInterval() + 50);
    }
    if (gesture == "double") QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, at);
    else if (gesture == "edge") QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 8, at.y()));
    else if (gesture == "ctrl") QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, at);
    else QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at);
    // Waits past the slow-click delay, plus a margin, before checking whether the editor opened.
    QTest::qWait(panes::kSlowClickDelayMs + 150);
    CListItemEdit& ed = CListItemEdit::GetItemEditor();
    QCOMPARE(ed.IsEditing(), edits);
    if (edits) {
      QCOMPARE(ed.Box()->text(), name);
      // Only the stem is selected: for "file.txt" that is "file", so typing replaces the name but
      // keeps the extension.
      QCOMPARE(ed.Box()->selectedText(), QString("file"));
      QTest::keyClick(ed.Box(), Qt::Key_Escape);
      QVERIFY(!ed.IsEditing());
      // Escape cancels the edit, and the file must still exist under its old name.
      QVERIFY(QFileInfo::exists(f.Path("s/file.txt")));
    }
    // A double click on the folder opens it, so the list must come to show s/dir.
    if (gesture == "double") QVERIFY(WaitListed(list, f.Path("s/dir")));
  }

  // preselected is an index into the prompt's four targets, in this order: 0 is the folder's name
  // in the other pane, 1 the item's name there, 2 the folder's name in this pane, 3 the item's
  // name here. For example, Shift+F5 on one item expects index 1, there/a.zip.
  void zipKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("several");
    QTest::addColumn<int>("preselected");
    QTest::addColumn<QString>("archive");
    QTest::newRow("Shift+F5, one item: item's name in the other pane")
        << int(Qt::Key_F5) << int(Qt::ShiftModifier) << false << 1 << "there/a.zip";
    QTest::newRow("Shift+F5, several: folder's name in the other pane")
        << int(Qt::Key_F5) << int(Qt::ShiftModifier) << true << 0 << "there/here.zip";
    QTest::newRow("Shift+E, one item: item's name in this pane")
        << int(Qt::Key_E) << int(Qt::ShiftModifier) << false << 3 << "here/a.zip";
    QTest::newRow("Shift+E, several: folder's name in this pane")
        << int(Qt::Key_E) << int(Qt::ShiftModifier) << true << 2 << "here/here.zip";
    QTest::newRow("Shift+pad 5, several")
        << int(Qt::Key_5) << int(Qt::ShiftModifier | Qt::KeypadModifier) << true << 2 << "here/here.zip";
    QTest::newRow("Ctrl+F5 on a file that is no archive zips")
        << int(Qt::Key_F5) << int(Qt::ControlModifier) << false << 1 << "there/a.zip";
  }

  void zipKeys() {
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, several);
    QFETCH(int, preselected);
    QFETCH(QString, archive);
    SFrameFixture f;
    f.dir.Write("here/a.txt", "alpha alpha alpha");
    f.dir.Write("here/b.txt", "beta");
    f.dir.Write("here/sub/inner.txt", "inner");
    f.dir.MakeDir("there");
    QVERIFY(f.Show(f.Left(), f.Path("here")));
    QVERIFY(f.Show(f.Right(), f.Path("there")));
    CCJShellList* list = f.Left()->List();
    // folders sort first, so with several items the first selected is "sub"
    const QStringList names = several ? QStringList{"sub", "a.txt", "b.txt"} : QStringList{"a.txt"};
    SelectNames(list, names);
    list->setFocus();
    SPrompt seen;
    ConfirmNextPromptWith(seen, key, Qt::KeyboardModifiers(mods));
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(seen.caption, QString("Zip Files"));
    const QString first = several ? "sub" : "a.txt";
    const QString stem = several ? "sub" : "a";
    // With several items, the label shows the first path, "...", and a count. For example: ' Zip
    // \n"<here>/sub... " 3 files to:'.
    QCOMPARE(seen.label, several ? " Zip \n\"" + f.Path("here") + "/" + first + "... \" 3 files to:"
                                 : " Zip \n\"" + f.Path("here") + "/" + first + "\" to:");
    QCOMPARE(seen.items, (QStringList{f.Path("there") + "/here.zip", f.Path("there") + "/" + stem + ".zip",
                                      f.Path("here") + "/here.zip", f.Path("here") + "/" + stem + ".zip"}));
    QCOMPARE(seen.current, preselected);
    // archive is a path relative to the temporary folder.
    const QString zip = f.Path(archive.toUtf8().constData());
    QCOMPARE(seen.target, zip);
    // the archive is packed in the background
    WaitFor([] { return CWorkRunner::Jobs().empty(); }, 30000);
    QVERIFY2(QFileInfo::exists(zip), "the prompt's own key did not confirm it, or no archive was made");
    // The skip comes only after the archive's existence has been checked.
    if (!HaveProgram("unzip")) QSKIP("Info-ZIP unzip is not installed: archive made but not checked");
    // unzip -tq tests every entry's integrity and exits with 0 when all of them are sound.
    QCOMPARE(Run("unzip", {"-tq", zip}), 0);
    QString listing;
    // -Z1 lists one entry name per line.
    QCOMPARE(Run("unzip", {"-Z1", zip}, QString(), &listing), 0);
    QStringList entries = listing.split('\n', Qt::SkipEmptyParts);
    // The folder's own entry is removed, so the comparison does not depend on whether a directory
    // entry is stored.
    entries.removeAll("sub/");
    entries.sort();
    QCOMPARE(entries, several ? (QStringList{"a.txt", "b.txt", "sub/inner.txt"}) : QStringList{"a.txt"});
    QString content;
    // -p writes the entry's bytes to standard output, which checks that the content survived
    // packing.
    QCOMPARE(Run("unzip", {"-p", zip, "a.txt"}, QString(), &content), 0);
    QCOMPARE(content, QString("alpha alpha alpha"));
  }

  // Here preselected 0 is the other pane's folder, and 3 is a folder named after the archive in
  // this pane.
  void unzipKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("preselected");
    QTest::addColumn<QString>("into");
    QTest::newRow("Ctrl+F5: into the other pane") << int(Qt::Key_F5) << int(Qt::ControlModifier) << 0 << "there";
    QTest::newRow("Ctrl+E: into a folder of this pane")
        << int(Qt::Key_E) << int(Qt::ControlModifier) << 3 << "here/pack";
    QTest::newRow("Ctrl+pad 5") << int(Qt::Key_5) << int(Qt::ControlModifier | Qt::KeypadModifier) << 3 << "here/pack";
  }

  void unzipKeys() {
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(int, preselected);
    QFETCH(QString, into);
    // The archive is made by another tool, so the unpacker is checked against an archive it did
    // not write itself.
    if (!HaveProgram("zip")) QSKIP("Info-ZIP zip is not installed: no archive of another tool to unpack");
    SFrameFixture f;
    f.dir.Write("src/doc.txt", "document");
    f.dir.Write("src/sub/deep.txt", "deep");
    f.dir.MakeDir("here");
    f.dir.MakeDir("there");
    // Running zip in src keeps the entry names relative, as "doc.txt" and "sub/...".
    QCOMPARE(Run("zip", {"-qr", f.Path("here/pack.zip"), "doc.txt", "sub"}, f.Path("src")), 0);
    QVERIFY(f.Show(f.Left(), f.Path("here")));
    QVERIFY(f.Show(f.Right(), f.Path("there")));
    CCJShellList* list = f.Left()->List();
    SelectNames(list, {"pack.zip"});
    list->setFocus();
    SPrompt seen;
    ConfirmNextPromptWith(seen, key, Qt::KeyboardModifiers(mods));
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(seen.caption, QString("UnZip Files"));
    QCOMPARE(seen.items,
             (QStringList{f.Path("there"), f.Path("there") + "/pack/", f.Path("here"), f.Path("here") + "/pack"}));
    QCOMPARE(seen.current, preselected);
    const std::string base = into.toStdString();
    // Unpacking runs in the background, so the test waits for the job list to empty and the
    // deepest file to appear.
    QVERIFY(WaitFor([&] {
      return CWorkRunner::Jobs().empty() && QFileInfo::exists(QString::fromStdString(f.dir / (base + "/sub/deep.txt")));
    }));
    QCOMPARE(f.dir.Read(base + "/doc.txt"), std::string("document"));
    QCOMPARE(f.dir.Read(base + "/sub/deep.txt"), std::string("deep"));
    // Unpacking must leave the source archive in place.
    QVERIFY(QFileInfo::exists(f.Path("here/pack.zip")));
  }

  // Ctrl+E on a file that is not an archive must open no prompt or message. The guard watches for
  // 100 ms and closes anything that appears.
  void unzipHereOnOtherFileDoesNothing() {
    SFrameFixture f;
    f.dir.Write("here/plain.txt", "p");
    QVERIFY(f.Show(f.Left(), f.Path("here")));
    CCJShellList* list = f.Left()->List();
    SelectNames(list, {"plain.txt"});
    list->setFocus();
    CModalGuard guard;
    QTest::keyClick(list, Qt::Key_E, Qt::ControlModifier);
    QTest::qWait(100);
    QVERIFY(!guard.Seen());
  }

  void contextMenuOnItemsAndOnEmptySpace() {
    SFrameFixture f;
    f.dir.Write("c/a.txt", "a");
    f.dir.MakeDir("c/d");
    QVERIFY(f.Show(f.Left(), f.Path("c")));
    CCJShellList* list = f.Left()->List();
    QWidget* vp = list->viewport();
    // shows the context menu at a point, hands back its entries and picks one (or none)
    auto menuAt = [&](const QPoint& pos, const QString& pick) {
      QStringList entries;
      auto* poll = new QTimer;
      poll->setInterval(10);
      QObject::connect(poll, &QTimer::timeout, [poll, &entries, pick] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll->stop();
        poll->deleteLater();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
          // A separator is recorded as "-" and a disabled entry gets " (off)". For example,
          // "&Paste (off)".
          entries << (a->isSeparator() ? QString("-") : a->text() + (a->isEnabled() ? "" : " (off)"));
          // pick is matched against the raw text, including the & mnemonic marker.
          if (a->text() == pick) chosen = a;
        }
        menu->close();
        // The chosen action is triggered only after the menu has closed.
        if (chosen) chosen->trigger();
      });
      poll->start();
      QContextMenuEvent e(QContextMenuEvent::Mouse, pos, vp->mapToGlobal(pos));
      QApplication::sendEvent(vp, &e);
      return entries;
    };
    const QPoint onFile = list->visualRect(list->Model()->index(list->Model()->FindRow("a.txt"), 0)).center();
    // on an item: the item's commands; Paste is off while the clipboard holds no files
    QApplication::clipboard()->clear();
    QStringList entries = menuAt(onFile, "Rena&me");
    QCOMPARE(entries, (QStringList{"&Open", "Open &With...", "-", "Cu&t", "&Copy", "&Paste (off)", "-", "Rena&me",
                                   "&Delete", "New &Folder", "-", "Copy Full &Name", "-", "P&roperties"}));
    // Right-clicking the item also selects it.
    QCOMPARE(list->SelectedNames(), QStringList{"a.txt"});
    CListItemEdit& ed = CListItemEdit::GetItemEditor();
    // Choosing Rename must open the inline editor on the item.
    QVERIFY(WaitFor([&] { return ed.IsEditing(); }));
    QCOMPARE(ed.Box()->text(), QString("a.txt"));
    QTest::keyClick(ed.Box(), Qt::Key_Escape);
    // a folder has nothing to open with
    const QPoint onFolder = list->visualRect(list->Model()->index(list->Model()->FindRow("d"), 0)).center();
    QVERIFY(!menuAt(onFolder, QString()).contains("Open &With..."));
    // on empty space: the folder's commands, Paste first
    entries = menuAt(QPoint(40, vp->height() - 5), QString());
    QCOMPARE(entries.mid(0, 2), (QStringList{"&Paste (off)", "-"}));
    QVERIFY(entries.contains("New &Folder"));
  }

  void sendByMail_data() {
    QTest::addColumn<QString>("trigger");
    QTest::newRow("Ctrl+M") << "Ctrl+M";
    QTest::newRow("Ctrl+pad minus") << "Ctrl+pad-";
    QTest::newRow("Send E-Mail command") << "command";
  }

  // The three trigger rows must all produce the same xdg-email call.
  void sendByMail() {
    QFETCH(QString, trigger);
    SFrameFixture f;
    f.dir.Write("m/a.txt", "a");
    f.dir.Write("m/b.doc", "b");
    f.dir.Write("m/folder/x", "x");
    // A fake xdg-email is put first on PATH, and it records the arguments it is given.
    CFakeTool mail(f.dir, "xdg-email");
    QVERIFY(f.Show(f.Left(), f.Path("m")));
    CCJShellList* list = f.Left()->List();
    SelectNames(list, {"a.txt", "b.doc", "folder"});
    list->setFocus();
    // Waits until the frame reports the left pane as active before sending the key or command.
    QVERIFY(WaitFor([&] { return f.frame->FindActivePane() == panes::EPane::Left; }));
    if (trigger == "Ctrl+M") QTest::keyClick(list, Qt::Key_M, Qt::ControlModifier);
    else if (trigger == "Ctrl+pad-") QTest::keyClick(list, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    else f.frame->OnCommand(ID_SEND_MAIL);
    QVERIFY(mail.Called());
    // folders are not attached
    const QStringList expected{
        "--subject",
        "Emailing: a.txt, b.doc",
        "--body",
        "Your message is ready to be sent with the following file or link attachments:\n\na.txt\nb.doc\n"
        "\n\nNote: To protect against computer viruses, e-mail programs may prevent sending or receiving certain "
        "types of file attachments.  Check your e-mail security settings to determine how attachments are "
        "handled.\n",
        "--attach",
        f.Path("m/a.txt"),
        "--attach",
        f.Path("m/b.doc")};
    QCOMPARE(mail.Args(), expected);
  }

  // Without a mail program (xdg-email missing, or ending with 3: no tool to hand the message
  // to) the window says so, in a message that does not hold up the window.
  void mailWithoutMailProgramSaysSo_data() {
    // Selects whether the fake xdg-email exists at all.
    QTest::addColumn<bool>("haveXdgEmail");
    QTest::newRow("xdg-email finds no mail program") << true;
    QTest::newRow("no xdg-email") << false;
  }

  void mailWithoutMailProgramSaysSo() {
    QFETCH(bool, haveXdgEmail);
    SFrameFixture f;
    f.dir.Write("m/a.txt", "a");
    const std::string bin = f.dir.MakeDir("mailbin");
    if (haveXdgEmail) {
      // This fake fails with exit code 3 and a message on standard error.
      qtest::WriteFile(bin + "/xdg-email", "#!/bin/sh\necho 'xdg-email: no method available' >&2\nexit 3\n");
      QFile::setPermissions(QString::fromStdString(bin + "/xdg-email"),
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // With the fake, PATH keeps only the system folders besides it. Without it, PATH holds just
    // the empty folder, so xdg-email cannot be found.
    qtest::ScopedEnv path("PATH", haveXdgEmail ? bin + ":/usr/bin:/bin" : bin);
    QVERIFY(f.Show(f.Left(), f.Path("m")));
    CCJShellList* list = f.Left()->List();
    SelectNames(list, {"a.txt"});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_M, Qt::ControlModifier);
    // The message box must appear as a modal window. The test waits for it, then checks its title
    // and text.
    QVERIFY(WaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QCOMPARE(box->windowTitle(), QString("Send E-Mail"));
    // The text differs by case: one says no mail program is set up, the other names xdg-email.
    QVERIFY2(box->text().contains(haveXdgEmail ? "No e-mail program is set up" : "xdg-email"), qPrintable(box->text()));
    // Rejecting the box closes it before the fixture is torn down.
    box->reject();
  }

  void openInFileManagerOverDBus() {
    if (m_BusAddress.isEmpty()) QSKIP("dbus-daemon is not installed: no private session bus");
    SFrameFixture f;
    f.dir.Write("fm/pick me.txt", "x");
    QThread thread;
    thread.start();
    auto* fake = new CFakeFileManager;
    fake->moveToThread(&thread);
    // A separately named connection makes the fake its own client on the private bus, apart from
    // the application's session connection.
    QDBusConnection bus = QDBusConnection::connectToBus(m_BusAddress, "fakefm");
    QVERIFY(bus.isConnected());
    // ExportAllSlots exposes ShowItems as a callable method at the standard path.
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", fake, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
    // A fake xdg-open is also placed on PATH, to prove the fallback is not used when the bus
    // service answers.
    CFakeTool open(f.dir, "xdg-open");
    QVERIFY(f.Show(f.Left(), f.Path("fm")));
    CCJShellList* list = f.Left()->List();
    SelectNames(list, {"pick me.txt"});
    list->setFocus();
    QVERIFY(WaitFor([&] { return f.frame->FindActivePane() == panes::EPane::Left; }));
    f.frame->OnCommand(ID_OPEN_EXPLORER);
    // Shown is read straight after OnCommand returns, with no wait. The check therefore relies on
    // the D-Bus call having completed by then.
    QCOMPARE(fake->Shown(), QStringList{QUrl::fromLocalFile(f.Path("fm/pick me.txt")).toString()});
    // A short 200 ms wait confirms that xdg-open was not run.
    QVERIFY(!open.Called(200));
    // Teardown runs in reverse order of setup: the service and object leave the bus first, then
    // the connection closes. The thread is stopped before the fake it hosted is deleted.
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("fakefm");
    thread.quit();
    thread.wait();
    delete fake;
  }

  // No service is registered on the bus here. The command must then pass the item's folder, not
  // the item itself, to xdg-open.
  void openInFileManagerFallsBackToFolderHandler() {
    SFrameFixture f;
    f.dir.Write("fm/sub/item.txt", "x");
    CFakeTool open(f.dir, "xdg-open");
    QVERIFY(f.Show(f.Left(), f.Path("fm/sub")));
    CCJShellList* list = f.Left()->List();
    SelectNames(list, {"item.txt"});
    list->setFocus();
    QVERIFY(WaitFor([&] { return f.frame->FindActivePane() == panes::EPane::Left; }));
    // no file manager on the bus: the folder of the item goes to the folder handler
    f.frame->OnCommand(ID_OPEN_EXPLORER);
    QVERIFY(open.Called());
    QCOMPARE(open.Args(), QStringList{f.Path("fm/sub")});
  }

 private:
  // The private dbus-daemon, started in initTestCase and stopped in cleanupTestCase.
  QProcess m_Bus;
  // Empty when no private bus could be started. The D-Bus test then skips.
  QString m_BusAddress;
};

// Creates the application and runs every private slot above as a test.
QTEST_MAIN(TstListKeys)
#include "tst_listkeys.moc"
