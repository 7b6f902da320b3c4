// File operations from the panes as a user starts them: F5 with the copy prompt confirmed by
// its own key, rename in place, Delete to the Trash, cut and paste between the panes, and the
// background work with its progress and Cancel button in the operations panel.
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QDir>
#include <QProgressDialog>
#include <atomic>
#include <QPushButton>
#include <QThread>
#include <QTest>

#include "UiTestSupport.h"
#include "app/CommandIds.h"
#include "copyengine/ui/CDiaCopyFiles.h"
#include "panes/ui/CListItemEdit.h"
#include "panes/ui/COperationsPanel.h"
#include "panes/ui/CWorkRunner.h"

using namespace uitest;

// File operations are started the way a user starts them: keys on the list, frame commands, and
// CWorkRunner jobs with their questions and cancelling.
class TstFileOps : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    InitUiTests();
    // The static delay is cleared once before the first test, so it holds for every runner started
    // in this class.
    CWorkRunner::s_ShowDelayMs = 0;
  }

  void copyWithF5ConfirmedByF5() {
    SFrameFixture f;
    f.dir.Write("src/a.txt", "alpha");
    f.dir.Write("src/b.txt", "beta");
    f.dir.MakeDir("dst");
    QVERIFY(f.Show(f.Left(), f.Path("src")));
    QVERIFY(f.Show(f.Right(), f.Path("dst")));
    CCJShellList* list = f.Left()->List();
    list->SelectRow(list->Model()->FindRow("a.txt"));
    QString label, target, ok;
    // The handler runs while the dialog is open and copies its texts out. The checks after
    // keyClick see them because F5 on the list returns only once the modal dialog has closed.
    OnNextModal([&](QWidget* w) {
      auto* d = qobject_cast<CDiaCopyFiles*>(w);
      QVERIFY(d);
      label = d->Label()->text();
      target = d->Target();
      ok = d->OkButton()->text();
      QCOMPARE(d->windowTitle(), QString("Copy Files"));
      // Tab selects the name part of the target, F5 confirms
      d->Combo()->lineEdit()->selectAll();
      // After selectAll, Tab leaves only the name part selected: "a" of "dst/a.txt", without
      // folder or extension.
      QTest::keyClick(d->Combo()->lineEdit(), Qt::Key_Tab);
      QCOMPARE(d->Combo()->lineEdit()->selectedText(), QString("a"));
      QTest::keyClick(d->Combo()->lineEdit(), Qt::Key_F5);
    });
    QTest::keyClick(list, Qt::Key_F5);
    // The prompt text starts with a space, then a newline follows "Copy", and the quoted source
    // path ends with "to:".
    QCOMPARE(label, " Copy \n\"" + f.Path("src/a.txt") + "\" to:");
    QCOMPARE(target, f.Path("dst/a.txt"));
    QVERIFY(ok.startsWith("OK (") && ok.contains("F5"));
    QVERIFY(WaitFor([&] { return QFileInfo::exists(f.Path("dst/a.txt")); }));
    QCOMPARE(QString::fromStdString(qtest::ReadFile(f.dir / "dst/a.txt")), QString("alpha"));
    // The right pane picks up the new file on its own; no refresh is asked for.
    QVERIFY(WaitFor([&] { return f.Right()->List()->Model()->FindRow("a.txt") >= 0; }));
    // F5 with both panes on one folder does nothing
    QVERIFY(f.Show(f.Right(), f.Path("src")));
    list->setFocus();
    list->SelectRow(list->Model()->FindRow("b.txt"));
    QTest::keyClick(list, Qt::Key_F5);
    // Both panes show src, so the target would be the source folder and no dialog opens.
    QVERIFY(!QApplication::activeModalWidget());
  }

  void renameInPlace() {
    SFrameFixture f;
    f.dir.Write("r/old name.txt", "x");
    QVERIFY(f.Show(f.Left(), f.Path("r")));
    CCJShellList* list = f.Left()->List();
    list->SelectRow(list->Model()->FindRow("old name.txt"));
    QTest::keyClick(list, Qt::Key_F2);
    CListItemEdit& ed = CListItemEdit::GetItemEditor();
    QVERIFY(ed.IsEditing());
    // F2 opens the shared item editor with the name selected and the extension left out.
    QCOMPARE(ed.Box()->selectedText(), QString("old name"));
    QTest::keyClicks(ed.Box(), "new name");
    QTest::keyClick(ed.Box(), Qt::Key_Return);
    QVERIFY(WaitFor([&] { return QFileInfo::exists(f.Path("r/new name.txt")); }));
    QVERIFY(!QFileInfo::exists(f.Path("r/old name.txt")));
    QVERIFY(WaitFor([&] { return list->Model()->FindRow("new name.txt") >= 0; }));
    QCOMPARE(list->Model()->FindRow("old name.txt"), -1);
  }

  void deleteToTrash() {
    SFrameFixture f;
    // XDG_DATA_HOME points into the temp folder, so the trash used below is xdg/Trash.
    qtest::ScopedEnv data("XDG_DATA_HOME", f.dir.MakeDir("xdg"));
    f.dir.Write("d/gone.txt", "bye");
    f.dir.Write("d/stays.txt", "hi");
    QVERIFY(f.Show(f.Left(), f.Path("d")));
    CCJShellList* list = f.Left()->List();
    list->SelectRow(list->Model()->FindRow("gone.txt"));
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(WaitFor([&] { return !QFileInfo::exists(f.Path("d/gone.txt")); }));
    QVERIFY(QFileInfo::exists(f.Path("xdg/Trash/files/gone.txt")));
    // The freedesktop trash layout: files/ holds the file itself and info/ holds a .trashinfo with
    // the same name.
    QVERIFY(QFileInfo::exists(f.Path("xdg/Trash/info/gone.txt.trashinfo")));
    QVERIFY(WaitFor([&] { return list->Model()->FindRow("gone.txt") < 0; }));
    QVERIFY(list->Model()->FindRow("stays.txt") >= 0);
  }

  // The steps go in order. The worker first asks a question, and the modal handler answers
  // "Seven", so Ask returns 7. The worker then reports progress until the poll timer finds the
  // panel's label and clicks Cancel. The worker sees Cancelled() and returns 1223, and the done
  // callback stores it in rc.
  void longWorkShowsProgressAndCancels() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    COperationsPanel panel;
    panel.show();
    int ticks = 0;
    QTimer alive;
    QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
    // The timer fires every 10 ms on the window's thread; ticks above 5 show that its loop was not
    // blocked.
    alive.start(10);
    QString label;
    // It is atomic because the worker thread writes it and this thread reads it.
    std::atomic<int> asked{0};
    // the worker's question is a dialog opened without a loop of its own; its button answers
    OnNextModal([](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box);
      QCOMPARE(box->text(), QString("Go on?"));
      for (QAbstractButton* b : box->buttons())
        if (b->text() == "Seven") QTest::mouseClick(b, Qt::LeftButton);
    });
    // cancels through the panel's own button once it shows the worker's progress
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      QLabel* l = nullptr;
      for (QLabel* c : panel.findChildren<QLabel*>())
        if (c->text().contains("item ")) l = c;
      if (!l || !panel.isVisible()) return;
      poll->stop();
      // The timer stops after its first hit, so Cancel is clicked only once.
      poll->deleteLater();
      label = l->text();
      QPushButton* cancel = panel.findChild<QPushButton*>("CancelOperation");
      QVERIFY(cancel);
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    poll->start();
    std::atomic<int> steps{0};
    int rc = 0;
    bool done = false;
    CWorkRunner::Start(
        &owner, "Copying...", QDir::tempPath(),
        [&](CWorkRunner& r) {
          SQuestion q;
          q.text = "Go on?";
          q.buttons = {{"Seven", 7}, {"Cancel", 0}};
          asked = r.Ask(q);
          // At most 2000 steps of 5 ms each, about 10 s. A cancel that works ends early, which the
          // check steps < 2000 relies on.
          while (!r.Cancelled() && steps < 2000) {
            ++steps;
            // Done and total are in bytes. Step 10, for example, reports 10240 of 2048000 bytes,
            // and the panel's label shows the values in KB.
            r.Report(QStringLiteral("item %1").arg(steps.load()), quint64(steps) * 1024, 2000 * 1024);
            QThread::msleep(5);
          }
          // 1223 marks a cancelled run so that it differs from the 0 of a finished one.
          return r.Cancelled() ? 1223 : 0;
        },
        [&](int result) {
          rc = result;
          done = true;
        });
    QVERIFY(WaitFor([&] { return done; }, 60000));
    QCOMPARE(asked.load(), 7);
    QCOMPARE(rc, 1223);
    QVERIFY(steps < 2000);
    QVERIFY(label.contains("KB"));
    // the window's loop kept running while the work went on
    QVERIFY(ticks > 5);
    // The panel's row goes away after the job ends, but not at once.
    QVERIFY(WaitFor([&] { return panel.RowCount() == 0; }));
  }

  // Operations writing to one volume run one after another; a question still open when its
  // operation is cancelled gets the safe answer and its dialog goes.
  void oneWriterPerVolumeAndCancelledQuestions() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    qtest::TempDir dir;
    std::atomic<bool> release{false};
    std::atomic<int> order{0};
    int firstAt = 0, secondAt = 0, results = 0;
    // Both jobs write below the same temp folder, and "b/new" does not exist yet. The first one
    // blocks until release is set, so the second has to wait behind it.
    CWorkRunner* first = CWorkRunner::Start(
        &owner, "first", QString::fromStdString(dir.MakeDir("a")),
        [&](CWorkRunner&) {
          while (!release) QThread::msleep(5);
          firstAt = ++order;
          return 0;
        },
        [&](int) { ++results; });
    CWorkRunner* second = CWorkRunner::Start(
        &owner, "second", QString::fromStdString(dir / "b/new"),
        [&](CWorkRunner&) {
          secondAt = ++order;
          return 0;
        },
        [&](int) { ++results; });
    // The 100 ms gives the runners time to settle before their states are read.
    QTest::qWait(100);
    QCOMPARE(first->State(), CWorkRunner::kRunning);
    QCOMPARE(second->State(), CWorkRunner::kQueued);
    release = true;
    QVERIFY(WaitFor([&] { return results == 2; }));
    QCOMPARE(firstAt, 1);
    // order shows that the second body ran only after the first one returned.
    QCOMPARE(secondAt, 2);

    std::atomic<int> answer{-1};
    CWorkRunner* asking = CWorkRunner::Start(&owner, "asking", QString::fromStdString(dir.path()), [&](CWorkRunner& r) {
      SQuestion q;
      q.text = "Replace?";
      q.buttons = {{"Yes", 1}, {"Cancel", 4}};
      // The safe answer is the Cancel button's value, 4, so a cancel makes Ask return 4.
      q.safeAnswer = 4;
      answer = r.Ask(q);
      return 0;
    });
    // The test waits until the question's box is open, so the cancel hits a question that is still
    // pending.
    QVERIFY(WaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
    asking->Cancel();
    QVERIFY(WaitFor([&] { return answer == 4; }));
    QVERIFY(WaitFor([] { return !QApplication::activeModalWidget(); }));
    // All three runners from this test have ended once Jobs() is empty.
    QVERIFY(WaitFor([] { return CWorkRunner::Jobs().empty(); }));
  }

  void cutAndPasteBetweenPanes() {
    SFrameFixture f;
    f.dir.Write("from/moved.txt", "m");
    f.dir.Write("from/copied.txt", "c");
    f.dir.MakeDir("to");
    QVERIFY(f.Show(f.Left(), f.Path("from")));
    QVERIFY(f.Show(f.Right(), f.Path("to")));
    CCJShellList* left = f.Left()->List();
    left->SelectRow(left->Model()->FindRow("moved.txt"));
    f.frame->OnCommand(ID_EDIT_CUT);
    // The wait result is ignored on purpose; the QSKIP below decides when no clipboard carries
    // URLs.
    WaitFor(
        [] {
          const QMimeData* m = QApplication::clipboard()->mimeData();
          return m && m->hasUrls();
        },
        2000);
    const QMimeData* md = QApplication::clipboard()->mimeData();
    if (!md || !md->hasUrls()) QSKIP("no clipboard on this platform");
    // The first line of the gnome-copied-files data is the operation, "cut" here and "copy" after
    // a copy.
    QCOMPARE(QString(md->data("x-special/gnome-copied-files")).section('\n', 0, 0), QString("cut"));
    f.Right()->List()->setFocus();
    f.frame->OnCommand(ID_EDIT_PASTE);
    QVERIFY(WaitFor([&] { return QFileInfo::exists(f.Path("to/moved.txt")); }));
    QVERIFY(!QFileInfo::exists(f.Path("from/moved.txt")));
    // after a cut the clipboard is emptied; after a copy it stays
    QVERIFY(WaitFor(
        [] { return !QApplication::clipboard()->mimeData() || !QApplication::clipboard()->mimeData()->hasUrls(); }));
    left->setFocus();
    left->SelectRow(left->Model()->FindRow("copied.txt"));
    f.frame->OnCommand(ID_EDIT_COPY);
    f.Right()->List()->setFocus();
    f.frame->OnCommand(ID_EDIT_PASTE);
    QVERIFY(WaitFor([&] { return QFileInfo::exists(f.Path("to/copied.txt")); }));
    QVERIFY(QFileInfo::exists(f.Path("from/copied.txt")));
    // After a copy and paste the URLs stay, so the same files can be pasted again.
    QVERIFY(QApplication::clipboard()->mimeData()->hasUrls());
    QVERIFY(WaitFor([&] { return f.Right()->List()->Model()->FindRow("moved.txt") >= 0; }));
  }
};

// main is written out instead of QTEST_MAIN so the platform variable can be set before
// QApplication is built; it is read only at that point.
int main(int argc, char** argv) {
  // a real clipboard where a display exists (CI runs under xvfb-run), else the in-process one
  if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  TstFileOps t;
  return QTest::qExec(&t, argc, argv);
}
#include "tst_fileops.moc"
