// The main frame around the panes: the menu of recently active folders, saving the store on
// close, and two programs over one data folder at the same time.
#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include "QuilletVersion.h"
#include "UiTestSupport.h"
#include "app/CommandIds.h"
#include "panes/ui/CCJShellTree.h"
#include "panes/ui/CFileListModel.h"
#include "panes/ui/PaneSettings.h"
#include "document/DocConstants.h"
#include "panes/PaneConstants.h"
#include "widgets/KeyCodes.h"

using namespace uitest;

class TstFrame : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InitUiTests(); }

  void activeDirectoryMenuListsFoldersNewestFirst() {
    SFrameFixture f;
    for (const char* d : {"a", "b", "c"}) f.dir.MakeDir(d);
    auto& history = f.doc->m_HistoryRecords;
    history.RecordVisit(f.dir / "a/1.txt", 2);
    history.RecordVisit(f.dir / "b/2.txt", 2);
    history.RecordVisit(f.dir / "a/3.txt", 2);  // a again: listed once, at its newest place
    history.RecordVisit(f.dir / "c/4.txt", 2);
    QVERIFY(f.Show(f.Left(), f.Path("b")));
    f.Left()->List()->setFocus();
    f.frame->FillActiveDirMenu();
    const QList<QAction*> items = f.frame->ActiveDirMenu()->actions();
    QStringList texts;
    for (QAction* a : items) texts << a->text();
    QCOMPARE(texts, (QStringList{f.Path("c"), f.Path("a"), f.Path("b")}));
    // the active pane's folder is the checked one
    QVERIFY(!items[0]->isChecked());
    QVERIFY(items[2]->isChecked());
    items[1]->trigger();
    QVERIFY(WaitListed(f.Left()->List(), f.Path("a")));
  }

  void emptyHistoryShowsADisabledEntry() {
    SFrameFixture f;
    f.frame->FillActiveDirMenu();
    const QList<QAction*> items = f.frame->ActiveDirMenu()->actions();
    QCOMPARE(items.size(), 1);
    QVERIFY(!items[0]->isEnabled());
  }

  // The status bar speaks for the pane the user works in: the other pane finishing a listing
  // leaves it alone, and moving into a pane shows that pane's count.
  void statusBarFollowsTheActivePane() {
    SFrameFixture f;
    f.dir.MakeDir("two");
    f.dir.MakeDir("three");
    for (const char* n : {"two/a", "two/b", "three/a", "three/b", "three/c"}) f.dir.Write(n, "x");
    QVERIFY(f.Show(f.Left(), f.Path("two")));
    f.Left()->List()->setFocus();
    QVERIFY(WaitFor([&] { return f.Left()->List()->hasFocus(); }, 2000));
    QVERIFY(f.Show(f.Right(), f.Path("three")));
    QCOMPARE(f.frame->StatusText(), QStringLiteral("2 items"));
    f.Right()->List()->setFocus();
    QVERIFY(WaitFor([&] { return f.frame->StatusText() == QStringLiteral("3 items"); }, 2000));
  }

  void toolbarIconsStaySharpOnAScaledScreen() {
    SFrameFixture f;
    // Our own drawings are drawn for twice the button's size too (a theme's icons scale by
    // themselves): a 2x screen gets 80 real pixels, not 40 blown up.
    for (int id : {ID_COMMAND_EDIT, ID_GO_BACK, ID_SEND_MAIL, ID_VIEW_DUALPANE}) {
      const QIcon icon = f.frame->Action(id)->icon();
      QVERIFY(!icon.isNull());
      QCOMPARE(icon.pixmap(QSize(40, 40), 2.0).size(), QSize(80, 80));
    }
  }

  // The About box names the version the build was made as, the one `--version` prints.
  void aboutBoxShowsTheBuildVersion() {
    SFrameFixture f;
    QString text;
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        box->accept();
      }
    });
    f.frame->Action(ID_APP_ABOUT)->trigger();
    QCOMPARE(text, QStringLiteral("Quillet Version " QUILLET_VERSION));
  }

  // Ctrl+H shows names beginning with "." in the folder tree as in the list (a stick's
  // .Trash-1000), keeps the open nodes open, and the next start takes the choice back.
  void hiddenFoldersShowInTheTreeAndTheChoiceIsKept() {
    SFrameFixture f;
    f.dir.Write("stick/.Trash-1000/files/x", "x");
    f.dir.Write("stick/plain/y", "y");
    QVERIFY(f.Show(f.Left(), f.Path("stick")));
    CCJShellTree* tree = f.Left()->Tree();
    tree->FindNode(f.Path("stick"))->setExpanded(true);
    const QString trash = f.Path("stick/.Trash-1000");
    auto listed = [&](CExplorer* pane) { return pane->List()->Model()->FindRow(QStringLiteral(".Trash-1000")) >= 0; };
    QVERIFY(tree->FindNode(f.Path("stick/plain")));
    QVERIFY(!tree->FindNode(trash));
    QVERIFY(!listed(f.Left()));

    QAction* hidden = f.frame->findChild<QAction*>(QStringLiteral("ShowHiddenAction"));
    hidden->trigger();
    QVERIFY(tree->FindNode(trash));
    QVERIFY(tree->FindNode(f.Path("stick"))->isExpanded());
    QCOMPARE(tree->GetSelectedPath(), f.Path("stick"));
    QVERIFY(WaitFor([&] { return listed(f.Left()); }));

    // as at a new start of the program: the choice comes from the settings
    CFileListModel::s_ShowHidden.store(false);
    CMainFrame again(f.doc.get());
    QVERIFY(again.findChild<QAction*>(QStringLiteral("ShowHiddenAction"))->isChecked());
    CCJShellTree* againTree = again.LeftExplorer()->Tree();
    QVERIFY(againTree->SelectPath(f.Path("stick")));
    againTree->FindNode(f.Path("stick"))->setExpanded(true);
    QVERIFY(againTree->FindNode(trash));

    again.findChild<QAction*>(QStringLiteral("ShowHiddenAction"))->trigger();
    QVERIFY(!againTree->FindNode(trash));
    QVERIFY(againTree->FindNode(f.Path("stick/plain")));
    QVERIFY(!panes::StoredShowHidden());
  }

  // Every key a menu item shows runs that item: a key of the window bound to its command, or
  // a key the file list takes from the shortcut table for it.
  void menuHintsNameTheBoundKeys() {
    SFrameFixture f;
    const QMap<int, QList<int>> listKeys{{ID_SEND_MAIL, {panes::kHotMail, panes::kHotMail2}},
                                         {ID_COPY_FULL_NAME, {panes::kHotFullName, panes::kHotFullName2}}};
    QSet<QAction*> seen;
    for (QMenu* menu : f.frame->findChildren<QMenu*>()) {
      for (QAction* a : menu->actions()) {
        const QString hint = a->text().section(QLatin1Char('\t'), 1);
        if (hint.isEmpty() || seen.contains(a)) continue;
        seen.insert(a);
        const QKeySequence key = QKeySequence::fromString(hint, QKeySequence::PortableText);
        QVERIFY2(key.count() == 1, qPrintable(a->text()));
        const int id = a->data().isValid() ? a->data().toInt() : -1;
        bool bound = false;
        for (QShortcut* s : f.frame->findChildren<QShortcut*>())
          bound |= s->key() == key &&
                   (s->property("command").toInt() == id || s->property("action").toString() == a->objectName());
        QKeyEvent press(QEvent::KeyPress, key[0].key(), key[0].keyboardModifiers());
        const SKeyState k = KeyStateOf(&press);
        bound |= listKeys.value(id).contains(f.frame->FindHotKey(k.vk, k.ctrl, k.alt, k.shift));
        QVERIFY2(bound, qPrintable(a->text()));
      }
    }
    for (int id : {ID_SEND_MAIL, ID_GO_BACK, ID_GO_FORWARD, ID_GO_UP, ID_MARK_DIR_TOGGLE})
      QVERIFY2(seen.contains(f.frame->Action(id)), qPrintable(f.frame->Action(id)->text()));
  }

  void closingSavesTheStore() {
    SFrameFixture f;
    const std::string marked = f.dir.MakeDir("marked");
    f.doc->m_MarkedDirs.push_back(marked);
    f.doc->SetModified();
    const std::string store = f.dir / (std::string("data/") + qdoc::kStoreFileName);
    QFile::remove(QString::fromStdString(store));
    f.frame->close();
    CKORDEXDoc reread{f.dir / "data"};
    QCOMPARE(reread.LoadStore(store), int(qdoc::kLoadOk));
    QCOMPARE(reread.m_MarkedDirs, std::vector<std::string>{marked});
  }

  // A store that could not be read whole was kept aside at start: the window says so once, in
  // the status bar and in a box that does not hold up the start.
  void damagedStoreIsReportedOnceAtStart() {
    qtest::TempDir dir;
    const std::string data = dir.MakeDir("data");
    dir.Write(std::string("data/") + qdoc::kStoreFileName, std::string("\x01\x11\x08\x00 damaged", 12));
    CKORDEXDoc doc(data);
    doc.OnNewDocument();
    QVERIFY(!doc.DamagedStoreCopy().empty());
    CMainFrame frame(&doc);
    const QString kept = QString::fromStdString(doc.DamagedStoreCopy());
    QVERIFY2(frame.StatusText().contains(kept), qPrintable(frame.StatusText()));
    auto* box = frame.findChild<QMessageBox*>(QStringLiteral("StartNotice"));
    QVERIFY(box);
    QVERIFY(box->text().contains(kept));
    box->close();
    CMainFrame again(&doc);
    QVERIFY(!again.findChild<QMessageBox*>(QStringLiteral("StartNotice")));
  }

  // A drive mounted while the program runs appears in the folder trees, and goes when it is
  // unmounted. Mounting needs the right to do so; without it the test is skipped.
  void mountedDriveComesAndGoes() {
    SFrameFixture f;
    const QString point = QStringLiteral("/mnt/quillet-test-%1").arg(getpid());
    QDir().mkpath(point);
    // tmpfs takes any source name: one under /dev/ makes it look like a drive's block device
    if (mount("/dev/quillet-test", point.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") != 0) {
      QDir().rmdir(point);
      QSKIP("cannot mount a tmpfs here");
    }
    CCJShellTree* tree = f.Right()->Tree();
    auto shown = [&] {
      for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (CCJShellTree::PathOf(tree->topLevelItem(i)) == point) return true;
      return false;
    };
    const bool appeared = WaitFor(shown, 5000);
    umount(point.toLocal8Bit().constData());
    QVERIFY(appeared);
    const bool went = WaitFor([&] { return !shown(); }, 5000);
    QDir().rmdir(point);
    QVERIFY(went);
  }

  // Two programs over the same data folder run side by side.
  void twoInstancesRunSideBySide() {
    qtest::TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QString::fromStdString(home.MakeDir("share")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.MakeDir("config")));
    env.insert("HOME", QString::fromStdString(home.path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first, second;
    for (QProcess* p : {&first, &second}) {
      p->setProcessEnvironment(env);
      p->setProcessChannelMode(QProcess::MergedChannels);
      p->start(QStringLiteral(QUILLET_BINARY), {});
    }
    for (QProcess* p : {&first, &second}) QVERIFY(p->waitForStarted(5000));
    // a program that refused to run beside the other would have ended by now
    QTest::qWait(2000);
    for (QProcess* p : {&first, &second}) QCOMPARE(p->state(), QProcess::Running);
    for (QProcess* p : {&first, &second}) {
      p->terminate();
      QVERIFY(p->waitForFinished(10000));
    }
  }
};

QTEST_MAIN(TstFrame)
#include "tst_frame.moc"
