// Drag and drop with the file panes on real files: what a drop does by the keys held and the
// volumes involved, drops on folder rows and tree nodes, drops that must do nothing, and what
// a drag out of the list carries for other file managers.
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

#include "UiTestSupport.h"
#include "panes/ui/CCJShellTree.h"
#include "panes/ui/CWorkRunner.h"

using namespace uitest;

namespace {

struct SDropResult {
  bool acceptedOnMove = false;                    // the drag-over said yes
  Qt::DropAction shownAction = Qt::IgnoreAction;  // the effect shown while dragging
  bool dropped = false;
};

// Delivers a drag of local files over pos and a drop there, as the window system does.
SDropResult DropFiles(QWidget* target, const QPoint& pos, const QStringList& paths, Qt::KeyboardModifiers mods) {
  QMimeData md;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  md.setUrls(urls);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  SDropResult r;
  QDragEnterEvent enter(pos, offered, &md, Qt::LeftButton, mods);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(pos, offered, &md, Qt::LeftButton, mods);
  QApplication::sendEvent(target, &move);
  r.acceptedOnMove = move.isAccepted();
  r.shownAction = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
  if (!r.acceptedOnMove) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    return r;
  }
  QDropEvent drop(QPointF(pos), offered, &md, Qt::LeftButton, mods);
  QApplication::sendEvent(target, &drop);
  r.dropped = drop.isAccepted();
  return r;
}

// A point in the list below its last row: the list's own folder is the target there.
QPoint EmptySpot(CCJShellList* list) { return QPoint(40, list->viewport()->height() - 5); }

QPoint RowSpot(CCJShellList* list, const QString& name) {
  return list->visualRect(list->Model()->index(list->Model()->FindRow(name), 0)).center();
}

dev_t DeviceOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

class TstDragDrop : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    InitUiTests();
    CWorkRunner::s_ShowDelayMs = 0;
  }

  void dropEffectByKeysAndVolume_data() {
    QTest::addColumn<bool>("otherVolume");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("moves");
    QTest::newRow("same volume, no key: move") << false << int(Qt::NoModifier) << true;
    QTest::newRow("same volume, Ctrl: copy") << false << int(Qt::ControlModifier) << false;
    QTest::newRow("same volume, Shift: copy") << false << int(Qt::ShiftModifier) << false;
    QTest::newRow("same volume, Alt: move") << false << int(Qt::AltModifier) << true;
    QTest::newRow("other volume, no key: copy") << true << int(Qt::NoModifier) << false;
    QTest::newRow("other volume, Shift: move") << true << int(Qt::ShiftModifier) << true;
    QTest::newRow("other volume, Ctrl: copy") << true << int(Qt::ControlModifier) << false;
    QTest::newRow("other volume, Alt: move") << true << int(Qt::AltModifier) << true;
  }

  void dropEffectByKeysAndVolume() {
    QFETCH(bool, otherVolume);
    QFETCH(int, mods);
    QFETCH(bool, moves);
    SFrameFixture f;
    f.dir.MakeDir("dst");
    std::unique_ptr<qtest::TempDir> shm;
    std::string src = f.dir.Write("src/note.txt", "payload");
    if (otherVolume) {
      // /dev/shm is a memory file system, another volume than the temp folder's disk
      qtest::ScopedEnv tmp("TMPDIR", "/dev/shm");
      try {
        shm = std::make_unique<qtest::TempDir>();
      } catch (...) {
        QSKIP("no /dev/shm here");
      }
      if (DeviceOf(shm->path()) == DeviceOf(f.dir.path())) QSKIP("/dev/shm is on the temp folder's volume here");
      src = shm->Write("note.txt", "payload");
    }
    QVERIFY(f.Show(f.Left(), f.Path("dst")));
    CCJShellList* list = f.Left()->List();
    SDropResult r =
        DropFiles(list->viewport(), EmptySpot(list), {QString::fromStdString(src)}, Qt::KeyboardModifiers(mods));
    QVERIFY(r.acceptedOnMove);
    QCOMPARE(r.shownAction, moves ? Qt::MoveAction : Qt::CopyAction);
    QVERIFY(r.dropped);
    // the drop returns before the work runs: the program the files came from is not held
    QVERIFY(!QFileInfo::exists(f.Path("dst/note.txt")));
    const QString from = QString::fromStdString(src);
    QVERIFY(WaitFor([&] { return QFileInfo::exists(f.Path("dst/note.txt")) && QFileInfo::exists(from) != moves; }));
    QCOMPARE(f.dir.Read("dst/note.txt"), std::string("payload"));
    QCOMPARE(QFileInfo::exists(QString::fromStdString(src)), !moves);
    QVERIFY(WaitFor([&] { return list->Model()->FindRow("note.txt") >= 0; }));
  }

  void dropOnFolderRowAndDropsThatDoNothing() {
    SFrameFixture f;
    f.dir.Write("dst/inner/keep.txt", "k");
    f.dir.Write("dst/here.txt", "h");
    f.dir.Write("src/a.txt", "a");
    QVERIFY(f.Show(f.Left(), f.Path("dst")));
    CCJShellList* list = f.Left()->List();
    // a folder row under the pointer is the target
    SDropResult r = DropFiles(list->viewport(), RowSpot(list, "inner"), {f.Path("src/a.txt")}, Qt::NoModifier);
    QVERIFY(r.dropped);
    QVERIFY(WaitFor([&] { return !QFileInfo::exists(f.Path("src/a.txt")); }));
    QCOMPARE(f.dir.Read("dst/inner/a.txt"), std::string("a"));
    QVERIFY(!QFileInfo::exists(f.Path("src/a.txt")));
    QCOMPARE(list->Model()->FindRow("a.txt"), -1);
    // a folder dropped on its own row, and a file dropped into the folder it is in: nothing
    r = DropFiles(list->viewport(), RowSpot(list, "inner"), {f.Path("dst/inner")}, Qt::NoModifier);
    QVERIFY(!r.acceptedOnMove);
    r = DropFiles(list->viewport(), EmptySpot(list), {f.Path("dst/here.txt")}, Qt::ControlModifier);
    QVERIFY(!r.acceptedOnMove);
    QCOMPARE(f.dir.Read("dst/here.txt"), std::string("h"));
    QVERIFY(!QFileInfo::exists(f.Path("dst/here (2).txt")));
    // something that is not a list of local files
    QMimeData text;
    text.setText("just words");
    QDragEnterEvent enter(EmptySpot(list), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
  }

  void dropOnTreeNode() {
    SFrameFixture f;
    f.dir.Write("tree/sub/deep/x.txt", "x");
    f.dir.Write("loose.txt", "l");
    QVERIFY(f.Show(f.Left(), f.Path("tree/sub")));
    CCJShellTree* tree = f.Left()->Tree();
    QTreeWidgetItem* sub = tree->FindNode(f.Path("tree/sub"));
    QVERIFY(sub);
    tree->expandItem(sub);
    QTreeWidgetItem* deep = tree->FindNode(f.Path("tree/sub/deep"));
    QVERIFY(deep);
    tree->scrollToItem(deep);
    const QPoint onDeep = tree->visualItemRect(deep).center();
    const QPoint onSub = tree->visualItemRect(sub).center();
    // a folder onto one of its own subfolders: no effect
    SDropResult r = DropFiles(tree->viewport(), onDeep, {f.Path("tree/sub")}, Qt::NoModifier);
    QVERIFY(!r.acceptedOnMove);
    // a file onto a node, Ctrl held: copied into that folder
    r = DropFiles(tree->viewport(), onDeep, {f.Path("loose.txt")}, Qt::ControlModifier);
    QCOMPARE(r.shownAction, Qt::CopyAction);
    QVERIFY(r.dropped);
    QVERIFY(WaitFor([&] { return QFileInfo::exists(f.Path("tree/sub/deep/loose.txt")); }));
    QCOMPARE(f.dir.Read("tree/sub/deep/loose.txt"), std::string("l"));
    QVERIFY(QFileInfo::exists(f.Path("loose.txt")));
    // no key, same volume: moved, and the list that shows the folder gets the row
    r = DropFiles(tree->viewport(), onSub, {f.Path("loose.txt")}, Qt::NoModifier);
    QCOMPARE(r.shownAction, Qt::MoveAction);
    QVERIFY(WaitFor([&] { return !QFileInfo::exists(f.Path("loose.txt")); }));
    QCOMPARE(f.dir.Read("tree/sub/loose.txt"), std::string("l"));
    QVERIFY(WaitFor([&] { return f.Left()->List()->Model()->FindRow("loose.txt") >= 0; }));
  }

  void dragOutCarriesFileListsOtherProgramsRead() {
    SFrameFixture f;
    f.dir.Write("out/one.txt", "1");
    f.dir.Write("out/two words.txt", "2");
    f.dir.Write("out/stay.txt", "3");
    QVERIFY(f.Show(f.Left(), f.Path("out")));
    CCJShellList* list = f.Left()->List();
    list->SelectRow(list->Model()->FindRow("one.txt"));
    list->selectionModel()->select(list->Model()->index(list->Model()->FindRow("two words.txt"), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // the other program moved one of the files away while the drag ran and reported no
    // effect (as an optimised move does): its row leaves the list, the others stay
    QVERIFY(QFile::remove(f.Path("out/one.txt")));
    QMimeData* carried = nullptr;
    const QPoint p = RowSpot(list, "two words.txt");
    QMouseEvent press(QEvent::MouseButtonPress, p, list->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    for (int dx : {8, 40}) {
      const QPoint q = p + QPoint(dx, 2);
      QMouseEvent move(QEvent::MouseMove, q, list->viewport()->mapToGlobal(q), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &move);
    }
    // the finished drag object waits for deletion until the loop runs again
    QDrag* drag = list->findChild<QDrag*>();
    QVERIFY(drag);
    carried = drag->mimeData();
    QVERIFY(carried);
    QCOMPARE(carried->urls(), (QList<QUrl>{QUrl::fromLocalFile(f.Path("out/one.txt")),
                                           QUrl::fromLocalFile(f.Path("out/two words.txt"))}));
    QVERIFY(carried->formats().contains("text/uri-list"));
    const QString gnome = QString::fromUtf8(carried->data("x-special/gnome-copied-files"));
    QCOMPARE(gnome, "copy\n" + QUrl::fromLocalFile(f.Path("out/one.txt")).toString(QUrl::FullyEncoded) + "\n" +
                        QUrl::fromLocalFile(f.Path("out/two words.txt")).toString(QUrl::FullyEncoded));
    QCOMPARE(drag->supportedActions(), Qt::CopyAction | Qt::MoveAction);
    QCOMPARE(list->Model()->FindRow("one.txt"), -1);
    QVERIFY(list->Model()->FindRow("two words.txt") >= 0);
    QVERIFY(list->Model()->FindRow("stay.txt") >= 0);
  }
};

QTEST_MAIN(TstDragDrop)
#include "tst_dragdrop.moc"
