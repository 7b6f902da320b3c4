// The copy views and dialogs on real files: the decision dialog answering a real copy
// worker, the undo view with its question about newer files, the clean view, the smart copy
// list, the destination chooser and the password prompt.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <ctime>
#include <thread>

#include "UiTestSupport.h"
#include "app/CommandIds.h"
#include "collect/ui/CControlPanel.h"
#include "copyengine/CThreadCopy.h"
#include "copyengine/CUndoList.h"
#include "copyengine/CopyConstants.h"
#include "copyengine/DatedFolder.h"
#include "copyengine/ui/CCleanUndoView.h"
#include "copyengine/ui/CCopyAskDialog.h"
#include "copyengine/ui/CCopySinkAdapter.h"
#include "copyengine/ui/CDiaDestination.h"
#include "copyengine/ui/CMessageBoxPRO.h"
#include "copyengine/ui/COpenRestorefile.h"
#include "copyengine/ui/CPassword.h"
#include "copyengine/ui/CProListView.h"
#include "copyengine/ui/CSmartCopyCombo.h"
#include "copyengine/ui/CSmartCopyList.h"
#include "copyengine/ui/CUndoView.h"
#include "document/CFileInfo.h"
#include "panes/ui/CDiaEditMarkDIRList.h"
#include "platform/FileSystem.h"
#include "widgets/CRoundButton.h"

using namespace uitest;
using namespace qcopy;

namespace {

// Turns a std::string path into a QString, reading its bytes as UTF-8, so it can be compared with
// the texts the widgets show.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A document in a temporary data folder with a transfer under way.
struct SDocFixture {
  // The temp folder is declared first, so it is built before the members that put paths inside it
  // and destroyed after them.
  qtest::TempDir dir;
  // XDG_DATA_HOME is pointed at a folder inside the temp folder, so whatever the code under test
  // writes below the data home stays in this test's folder.
  qtest::ScopedEnv trash{"XDG_DATA_HOME", dir.MakeDir("xdg")};
  // Declared after dir and trash, so the document is destroyed before the folders it uses.
  std::unique_ptr<CKORDEXDoc> doc;
  SDocFixture() {
    doc = std::make_unique<CKORDEXDoc>(dir.MakeDir("data"));
    doc->OnNewDocument();
    // The header is filled by hand and adopted as the document's transfer, so the views below see
    // a transfer under way without a real one being started.
    STransferHeader h;
    h.m_Magic = qdoc::kTransferMagic;
    h.m_TransferId = 77;
    // The transfer starts a minute before now, so files the test writes afterwards carry times
    // later than its start.
    h.m_Time = std::time(nullptr) - 60;
    doc->AdoptTransfer(h);
  }
  // Paths below src/ and dst/ of the temp folder, built with TempDir's operator/; neither folder
  // has to exist yet.
  std::string Src(const char* rel) const { return dir / (std::string("src/") + rel); }
  std::string Dst(const char* rel) const { return dir / (std::string("dst/") + rel); }
};

// The row of the decision dialog whose first column holds text.
int RowOf(CCopyAskDialog* d, const QString& text) {
  // Matches a substring of the first column, so a file name or a folder name with its trailing
  // slash finds the row that ends with it; the first match wins and -1 means no row matched.
  for (int i = 0; i < d->RowCount(); ++i)
    if (d->List()->topLevelItem(i)->text(0).contains(text)) return i;
  return -1;
}

// Clears the selection before setting the current item and selecting it, so the views whose
// buttons follow the selection see exactly this one row selected.
void SelectOnly(QTreeWidget* list, int row) {
  list->clearSelection();
  list->setCurrentItem(list->topLevelItem(row));
  list->topLevelItem(row)->setSelected(true);
}

// Runs a copy worker into a view and waits until its decision dialog holds rows rows.
std::unique_ptr<CProListView> StartCopy(SDocFixture& f, const std::vector<std::pair<std::string, std::string>>& pairs,
                                        int rows) {
  // The view is created without a parent and handed back to the caller, who owns it and decides
  // how long it lives.
  auto view = std::make_unique<CProListView>(f.doc.get(), QStringLiteral("Copy"), 0);
  view->resize(500, 300);
  auto worker = std::make_unique<CThreadCopy>(nullptr);
  worker->SetDocument(f.doc.get());
  // Each pair is one source and target; the two further arguments are the same for every item
  // added here.
  for (const auto& [s, t] : pairs) worker->AddItem(s, t, 1, 0);
  // The view takes ownership of the worker through the moved unique_ptr.
  view->StartWorker(std::move(worker));
  // Waits up to 20 s for the decision dialog to hold exactly rows rows; with rows at 0 or below it
  // does not wait, and a timeout is not reported, so callers check DecisionDialog() themselves.
  if (rows > 0) WaitFor([&] { return view->DecisionDialog() && view->DecisionDialog()->RowCount() == rows; }, 20000);
  return view;
}

bool WaitEnded(CProListView* view) {
  // A real copy runs on a worker thread, so 20 s leaves room for the file operations before
  // HasEnded() is counted as false.
  return WaitFor([&] { return view->Worker()->HasEnded(); }, 20000);
}

// Three copies into dst: two new files and one replaced after its backup.
void CopyForUndo(SDocFixture& f) {
  // n1 and n2 have no target, so they are copied without a question; only r.txt exists on both
  // sides, which is why StartCopy waits for a single row.
  f.dir.Write("src/n1.txt", "n1");
  f.dir.Write("src/n2.txt", "n2");
  f.dir.Write("src/r.txt", "new r");
  f.dir.Write("dst/r.txt", "old r");
  // The source gets the larger time, 1700000000 against 1600000000, so the worker sees the target
  // as older and offers the restorable overwrite.
  qtest::SetMtime(f.Src("r.txt"), 1700000000);
  qtest::SetMtime(f.Dst("r.txt"), 1600000000);
  auto view = StartCopy(
      f, {{f.Src("n1.txt"), f.Dst("n1.txt")}, {f.Src("n2.txt"), f.Dst("n2.txt")}, {f.Src("r.txt"), f.Dst("r.txt")}}, 1);
  // QVERIFY in this void helper returns from the helper alone; the calling test records the
  // failure but goes on with its own steps.
  CCopyAskDialog* d = view->DecisionDialog();
  QVERIFY(d);
  // The restorable choice makes the worker keep a backup of the old r.txt before replacing it,
  // which gives the undo and clean tests a backed-up file to restore or delete.
  d->Button(CCopyAskDialog::kBtnRestorable)->click();
  d->Button(CCopyAskDialog::kBtnOk)->click();
  QVERIFY(WaitEnded(view.get()));
  // The new content in r.txt shows the overwrite happened before the undo tests look at it.
  QCOMPARE(Q(qtest::ReadFile(f.Dst("r.txt"))), QString("new r"));
}

// Any file in folder other than name whose content is text (a backup).
bool HasBackupWith(const std::string& folder, const std::string& name, const std::string& text) {
  std::vector<qplat::SFileData> list;
  // The backup's name is not assumed: the folder is listed and every file but name is read and
  // compared by content.
  qplat::ListFolder(folder, list);
  for (const auto& d : list)
    if (d.name != name && !d.IsFolder() && qtest::ReadFile(folder + "/" + d.name) == text) return true;
  return false;
}

}  // namespace

class TstCopyViews : public QObject {
  Q_OBJECT
 private slots:
  // Registers the program's resources once, before any test slot builds a widget that needs them.
  void initTestCase() { InitUiTests(); }

  // ---------------------------------------------------------------- decision dialog

  void decisionRowsButtonsAndChoices() {
    // The folder item gets the directory attribute, which makes its row end in a slash and its
    // buttons offer "Updates" instead of "Overwrite".
    CFileInfo file, folder;
    file.m_Path = "/s/a.txt";
    file.m_SecondPath = "/t/a.txt";
    folder.m_Attributes = qplat::kAttrDirectory;
    folder.m_Path = "/s/f";
    folder.m_SecondPath = "/t/f";
    // Each case pairs the record's error, compare result and kind with the three column texts the
    // dialog must show: kinds 2 and 3 read "Copy to PC" with the target path, kind 1 reads "Copy
    // to Mobile" with the source path.
    struct Case {
      CFileInfo* item;
      int error, compare, kind;
      const char *process, *state, *information;
    } const cases[] = {
        {&file, 80, kCompareOlder, 2, "Copy to PC /t/a.txt", "Ignore", "The newer file exists."},
        {&file, 80, kCompareSame, 2, "Copy to PC /t/a.txt", "Overwrite", "The same file exists."},
        {&file, 80, kCompareNewer, 3, "Copy to PC /t/a.txt", "Overwrite(Restorable)", "The older file exists."},
        {&file, 80, kCompareSizeDiffers, 2, "Copy to PC /t/a.txt", "Overwrite", "sys text"},
        {&folder, 183, 0, 2, "Copy to PC /t/f/", "Updates", "sys text"},
        {&file, 5, 0, 1, "Copy to Mobile /s/a.txt", "Retry", "sys text"},
        {&file, 80, kCompareNewer, 1, "Copy to Mobile /s/a.txt", "Overwrite", "The older file exists."},
    };
    // The records are sized once before any row is added, so the pointers handed to AddRow never
    // move while the dialog writes decisions back into them.
    std::vector<SCopyResult> records(std::size(cases));
    // The dialog has no parent and deletes itself after OK, as the guard at the end shows, so
    // nothing here owns it.
    auto* d = new CCopyAskDialog;
    int reported = -1;
    // DecisionsMade hands over the number of rows decided; -1 shows that it never came.
    connect(d, &CCopyAskDialog::DecisionsMade, [&](int rows) { reported = rows; });
    d->show();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      records[i].m_Item = cases[i].item;
      records[i].m_Error = cases[i].error;
      records[i].m_Compare = cases[i].compare;
      records[i].m_Kind = cases[i].kind;
      // Every record starts failed with the same system message, so the rows whose information
      // column expects "sys text" show it as it stands.
      records[i].m_Message = "sys text";
      records[i].m_State = kStateFailed;
      d->AddRow(&records[i]);
    }
    QCOMPARE(d->windowTitle(), QString("Exceptionally Infomation"));
    QCOMPARE(d->List()->headerItem()->text(0), QString("Process "));
    QCOMPARE(d->List()->headerItem()->text(1), QString("state"));
    QCOMPARE(d->List()->headerItem()->text(2), QString("information"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      QTreeWidgetItem* it = d->List()->topLevelItem(int(i));
      QCOMPARE(it->text(0), QString(cases[i].process));
      QCOMPARE(it->text(1), QString(cases[i].state));
      QCOMPARE(it->text(2), QString(cases[i].information));
    }
    // the buttons follow the first selected row's type
    QCOMPARE(d->Button(1054)->text(), QString("Overwrite"));
    QVERIFY(d->Button(1055)->isEnabled());
    // Row 4 is the folder row: selecting it alone turns button 1054 into "Updates" and 1055 into
    // the whole-folder backup.
    SelectOnly(d->List(), 4);
    QCOMPARE(d->Button(1054)->text(), QString("Updates"));
    QCOMPARE(d->Button(1055)->text(), QString("Copy(Entire Directory Bakcup)"));
    // Clicking writes the button's caption into the row's state column and marks its record as
    // chosen.
    d->Button(1055)->click();
    QCOMPARE(d->List()->topLevelItem(4)->text(1), QString("Copy(Entire Directory Bakcup)"));
    QCOMPARE(records[4].m_State, int(kStateChosen));
    // a drive-side row: no restorable button, no restorable choice in its box
    SelectOnly(d->List(), 6);
    // Row 6 has kind 1, a drive-side row, so the restorable button is disabled while it is the
    // selection.
    QVERIFY(!d->Button(1055)->isEnabled());
    // OpenChoice opens the in-place box on the row; Current() returns the box that is open now,
    // and the later steps go on using this pointer.
    d->List()->OpenChoice(6);
    CSmartCopyCombo* box = CSmartCopyCombo::Current();
    QVERIFY(box && box->isVisible());
    QStringList offered;
    for (int i = 0; i < box->count(); ++i) offered << box->itemText(i);
    QCOMPARE(offered, (QStringList{"Overwrite", "Retry", "Ignore"}));
    // Index 1 is "Retry" in the list just read; Return commits it into the row.
    box->setCurrentIndex(1);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(d->List()->topLevelItem(6)->text(1), QString("Retry"));
    // a computer-side file row offers the restorable choice first; Escape keeps the text
    SelectOnly(d->List(), 1);
    d->List()->OpenChoice(1);
    QCOMPARE(box->itemText(0), QString("Overwrite(Restorable)"));
    // Escape drops the pending index 0, so the row keeps the "Overwrite" it had.
    box->setCurrentIndex(0);
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(d->List()->topLevelItem(1)->text(1), QString("Overwrite"));
    // a click in the state cell of the focused row opens the box
    const QRect cell = d->List()->visualItemRect(d->List()->topLevelItem(1));
    // Five pixels into column 1 at the row's vertical middle: a click on the state cell of row 1,
    // which is current after SelectOnly.
    const QPoint at(d->List()->columnViewportPosition(1) + 5, cell.center().y());
    QTest::mouseClick(d->List()->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(box->IsOpen());
    QTest::keyClick(box, Qt::Key_Escape);
    // a drive-side row never takes the restorable decision from a selection mixing sides
    d->List()->clearSelection();
    // Row 2 is a computer-side row that offers the restorable choice and row 6 a drive-side one;
    // with both selected, the restorable button changes only the row that can take it.
    d->List()->topLevelItem(2)->setSelected(true);
    d->List()->topLevelItem(6)->setSelected(true);
    d->Button(1055)->click();
    QCOMPARE(d->List()->topLevelItem(6)->text(1), QString("Retry"));
    // Skip without a selection ignores every row; a text naming no decision gives 1106
    d->List()->clearSelection();
    d->Button(1048)->click();
    for (int i = 0; i < d->RowCount(); ++i) QCOMPARE(d->List()->topLevelItem(i)->text(1), QString("Ignore"));
    // Texts written straight into the state column check how OK reads them back: an unknown text
    // gives 1106 and "Overwrite" gives the overwrite decision.
    d->List()->topLevelItem(0)->setText(1, "Whatever");
    d->List()->topLevelItem(3)->setText(1, "Overwrite");
    // The QPointer turns null once the dialog is deleted after OK.
    QPointer<CCopyAskDialog> guard(d);
    d->Button(CCopyAskDialog::kBtnOk)->click();
    // All seven rows are reported, including those whose text names no decision.
    QCOMPARE(reported, int(std::size(cases)));
    QCOMPARE(records[0].m_State, 1106);
    QCOMPARE(records[3].m_State, int(kDecOverwrite));
    // Row 5 still holds the "Ignore" that Skip gave it, and OK turns it into the ignore decision.
    QCOMPARE(records[5].m_State, int(kDecIgnore));
    // WaitFor keeps the event loop running until the dialog is gone.
    QVERIFY(WaitFor([&] { return guard.isNull(); }));
  }

  // The decision dialog's columns are as wide as their content, or share the width when the
  // content is wider: long paths do not cut the sizes and times off.
  void decisionColumnsFitTheirContent() {
    qtest::TempDir dir;
    // Real files are written so that SetFindData gives each row real sizes and times, which widen
    // the columns past the dialog's width.
    std::vector<CFileInfo> items(3);
    std::vector<SCopyResult> records(items.size());
    CCopyAskDialog d;
    // 900 pixels is narrower than three long source and target paths plus sizes and times need,
    // which is the case ColumnsCut checks.
    d.resize(900, 300);
    d.show();
    const char* names[] = {"quarterly budget 2026 (final).ods", "notes.txt", "a much longer presentation name.odp"};
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string from = dir.Write(std::string("home/Documents/") + names[i], "source text");
      const std::string to = dir.Write(std::string("home/USB copy/Documents/") + names[i], "older");
      qplat::SFileData data;
      QCOMPARE(qplat::GetFileData(from, data), 0);
      items[i].SetFindData(data);
      items[i].m_Path = from;
      items[i].m_SecondPath = to;
      records[i].m_Item = &items[i];
      records[i].m_Error = 80;
      records[i].m_Compare = kCompareNewer;
      records[i].m_Kind = 2;
      records[i].m_State = kStateFailed;
      records[i].m_Message = "The file exists.";
      d.AddRow(&records[i]);
    }
    QTreeWidget* list = d.List();
    const QAbstractItemView* view = list;
    // narrower than the content: each column keeps at least its share, and none is pushed out
    // of sight to the right
    QTRY_VERIFY2(ColumnsCut(list).isEmpty(), qPrintable(ColumnsCut(list)));
    // The header's total length within the viewport means no column was pushed past the right edge
    // to make room for the others.
    QVERIFY(list->header()->length() <= list->viewport()->width());
    // with room for all, every column shows its content whole
    d.resize(1600, 300);
    auto whole = [&] {
      for (int c = 0; c + 1 < list->columnCount(); ++c)
        if (list->columnWidth(c) < view->sizeHintForColumn(c)) return false;
      return list->header()->length() <= list->viewport()->width();
    };
    QTRY_VERIFY(whole());
  }

  void decisionCancelIgnoresEveryRow() {
    CFileInfo file;
    file.m_Path = "/s/a.txt";
    file.m_SecondPath = "/t/a.txt";
    SCopyResult a, b;
    // Both records share one item; only a gets a compare result, so the rows differ in the
    // proposal they start with.
    a.m_Item = b.m_Item = &file;
    a.m_Error = b.m_Error = 80;
    a.m_Kind = b.m_Kind = 2;
    a.m_Compare = kCompareNewer;
    auto* d = new CCopyAskDialog;
    int reported = -1;
    connect(d, &CCopyAskDialog::DecisionsMade, [&](int rows) { reported = rows; });
    d->AddRow(&a);
    d->AddRow(&b);
    // An overwrite is chosen first, so the check below shows that Cancel replaces choices already
    // made.
    d->Button(1054)->click();
    QPointer<CCopyAskDialog> guard(d);
    d->Button(CCopyAskDialog::kBtnCancel)->click();
    QVERIFY(WaitFor([&] { return guard.isNull(); }));
    // Cancel still reports both rows, each set to ignore.
    QCOMPARE(reported, 2);
    QCOMPARE(a.m_State, int(kDecIgnore));
    QCOMPARE(b.m_State, int(kDecIgnore));
  }

  // A real copy worker with conflicts, answered with the dialog's buttons.
  void workerDecisionsOnDisk() {
    SDocFixture f;
    f.dir.Write("src/over.txt", "new over");
    f.dir.Write("dst/over.txt", "old over");
    f.dir.Write("src/rest.txt", "new rest");
    f.dir.Write("dst/rest.txt", "old rest");
    f.dir.Write("src/ign.txt", "src ign");
    f.dir.Write("dst/ign.txt", "dst ign");
    f.dir.Write("src/ret.txt", "src ret");
    f.dir.Write("dst/ret.txt", "in the way");
    f.dir.Write("src/upd/x.txt", "x new");
    f.dir.Write("dst/upd/x.txt", "x old");
    f.dir.Write("dst/upd/keep.txt", "keep");
    f.dir.Write("src/whole/y.txt", "y new");
    f.dir.Write("dst/whole/y.txt", "y old");
    f.dir.Write("dst/whole/mine.txt", "mine");
    f.dir.Write("src/fresh.txt", "fresh");
    // over, rest and ret get newer sources than targets, so each is offered an overwrite; ign.txt
    // is the other way round and starts as "Ignore".
    for (const char* n : {"over.txt", "rest.txt", "ret.txt"}) {
      qtest::SetMtime(f.Src(n), 1700000000);
      qtest::SetMtime(f.Dst(n), 1600000000);
    }
    qtest::SetMtime(f.Src("ign.txt"), 1600000000);
    qtest::SetMtime(f.Dst("ign.txt"), 1700000000);
    std::vector<std::pair<std::string, std::string>> pairs;
    // fresh.txt has no target and is copied without a question, so seven pairs give six rows.
    for (const char* n : {"over.txt", "rest.txt", "ign.txt", "ret.txt", "upd", "whole", "fresh.txt"})
      pairs.emplace_back(f.Src(n), f.Dst(n));
    auto view = StartCopy(f, pairs, 6);
    CCopyAskDialog* d = view->DecisionDialog();
    QVERIFY(d);
    QCOMPARE(d->List()->topLevelItem(RowOf(d, "ign.txt"))->text(1), QString("Ignore"));
    // both sides' size and time are shown
    QVERIFY(d->List()->topLevelItem(RowOf(d, "over.txt"))->text(CCopyAskList::kColSource).contains("8 bytes"));
    QVERIFY(d->List()->topLevelItem(RowOf(d, "over.txt"))->toolTip(0).contains("Target: " + Q(f.Dst("over.txt"))));
    // Each answer names the row, the button that answers it and the state text the row must then
    // show; the trailing slash picks the folder rows.
    struct {
      const char* name;
      int button;
      const char* text;
    } const answers[] = {{"over.txt", 1054, "Overwrite"},
                         {"rest.txt", 1055, "Overwrite(Restorable)"},
                         {"ret.txt", 1029, "Retry"},
                         {"upd/", 1054, "Updates"},
                         {"whole/", 1055, "Copy(Entire Directory Bakcup)"}};
    for (const auto& a : answers) {
      const int row = RowOf(d, a.name);
      QVERIFY2(row >= 0, a.name);
      SelectOnly(d->List(), row);
      d->Button(a.button)->click();
      QCOMPARE(d->List()->topLevelItem(row)->text(1), QString(a.text));
    }
    // the retried file is out of the way by now
    qplat::RemoveFile(f.Dst("ret.txt"));
    d->Button(CCopyAskDialog::kBtnOk)->click();
    // The decision dialog goes as soon as OK is clicked, before the worker has finished.
    QVERIFY(!view->DecisionDialog());
    QVERIFY(WaitEnded(view.get()));
    QCOMPARE(Q(qtest::ReadFile(f.Dst("fresh.txt"))), QString("fresh"));
    QCOMPARE(Q(qtest::ReadFile(f.Dst("over.txt"))), QString("new over"));
    // A plain overwrite leaves no backup of the old content, while the restorable one below does.
    QVERIFY(!HasBackupWith(f.dir / "dst", "over.txt", "old over"));
    QCOMPARE(Q(qtest::ReadFile(f.Dst("rest.txt"))), QString("new rest"));
    QVERIFY(HasBackupWith(f.dir / "dst", "rest.txt", "old rest"));
    // The ignored file keeps the target's own content.
    QCOMPARE(Q(qtest::ReadFile(f.Dst("ign.txt"))), QString("dst ign"));
    QCOMPARE(Q(qtest::ReadFile(f.Dst("ret.txt"))), QString("src ret"));
    QCOMPARE(Q(qtest::ReadFile(f.Dst("upd/x.txt"))), QString("x new"));
    // "Updates" copies the folder's files over the target folder but keeps the files found only
    // there.
    QCOMPARE(Q(qtest::ReadFile(f.Dst("upd/keep.txt"))), QString("keep"));
    QCOMPARE(Q(qtest::ReadFile(f.Dst("whole/y.txt"))), QString("y new"));
    // the whole old folder is kept as a backup beside it
    bool folderBackup = false;
    std::vector<qplat::SFileData> list;
    qplat::ListFolder(f.dir / "dst", list);
    // The backup folder's name is not assumed: any other folder beside the target that holds both
    // old files counts.
    for (const auto& e : list)
      if (e.IsFolder() && e.name != "whole" && e.name != "upd" &&
          qtest::ReadFile(f.dir / ("dst/" + e.name + "/y.txt")) == "y old" &&
          qtest::ReadFile(f.dir / ("dst/" + e.name + "/mine.txt")) == "mine")
        folderBackup = true;
    QVERIFY(folderBackup);
    // the status line counted the bytes (its last reports may still be on their way)
    QVERIFY(WaitFor([&] { return view->BytesDone() > 0 && view->StatusLine()->text().contains(" of "); }));
  }

  void workerCancelCopiesNothing() {
    SDocFixture f;
    f.dir.Write("src/a.txt", "new a");
    f.dir.Write("dst/a.txt", "old a");
    f.dir.Write("src/b/x.txt", "new x");
    f.dir.Write("dst/b/x.txt", "old x");
    auto view = StartCopy(f, {{f.Src("a.txt"), f.Dst("a.txt")}, {f.Src("b"), f.Dst("b")}}, 2);
    QVERIFY(view->DecisionDialog());
    // An overwrite chosen and then Cancel: the worker ends without touching either target.
    view->DecisionDialog()->Button(1054)->click();
    view->DecisionDialog()->Button(CCopyAskDialog::kBtnCancel)->click();
    QVERIFY(WaitEnded(view.get()));
    QCOMPARE(Q(qtest::ReadFile(f.Dst("a.txt"))), QString("old a"));
    QCOMPARE(Q(qtest::ReadFile(f.Dst("b/x.txt"))), QString("old x"));
  }

  // ---------------------------------------------------------------- progress list view

  void narrowViewKeepsButtonsAndStatusLineCounts() {
    SDocFixture f;
    // The title "Undo" gives the captions "Undo Select" and "Undo All", and the close button's
    // tooltip reads "Cancel Restore".
    CProListView view(f.doc.get(), "Undo", 0);
    QCOMPARE(view.SelectButton()->text(), QString("Undo Select"));
    QCOMPARE(view.AllButton()->text(), QString("Undo All"));
    QCOMPARE(view.CloseButton()->text(), QString("Close"));
    QCOMPARE(view.CloseButton()->toolTip(), QString("Cancel Restore"));
    // At 60 pixels wide the buttons line up at the left edge, each at least 16 pixels wide, and
    // "Undo All" keeps its fixed width.
    view.resize(60, 200);
    view.show();
    for (QWidget* b : {static_cast<QWidget*>(view.SelectButton()), static_cast<QWidget*>(view.AllButton()),
                       static_cast<QWidget*>(view.CloseButton())}) {
      QCOMPARE(b->x(), 0);
      QVERIFY(b->width() >= 16);
    }
    QCOMPARE(view.AllButton()->width(), CProListView::kButtonWidth);
    view.resize(600, 200);
    // At 600 wide, Close ends 5 pixels from the right edge and "Undo All" 100 pixels from it.
    QCOMPARE(view.CloseButton()->geometry().right() + 1, 600 - 5);
    QCOMPARE(view.AllButton()->geometry().right() + 1, 600 - 80 - 20);
    // reports from another thread arrive in order on this one
    view.SetTotalBytes(3000);
    CCopySinkAdapter* sink = view.Sink();
    // Reports from another thread go through the sink: the file of 1000 bytes reaches 1000 and the
    // next reaches 100, so the total done is 1000 + 100 = 1100, since a progress report gives the
    // bytes done in the current file.
    std::thread worker([sink] {
      sink->OnFileSize(1000);
      sink->OnCopyProgress(400);
      sink->OnCopyProgress(1000);
      sink->OnFileSize(500);
      sink->OnCopyProgress(100);
    });
    worker.join();
    // The reports are delivered to this thread through the event loop, so the count is awaited
    // rather than read at once.
    QVERIFY(WaitFor([&] { return view.BytesDone() == 1100; }));
    // Finished hides the selection and all buttons and renames Close to "Finish".
    view.Finished();
    QVERIFY(view.SelectButton()->isHidden() && view.AllButton()->isHidden());
    QCOMPARE(view.CloseButton()->text(), QString("Finish"));
    // reports queued before a detach never arrive
    std::thread late([sink] { sink->OnFileSize(7000); });
    late.join();
    sink->Detach();
    // Lets any queued event run; the count staying at 1100 shows the detached report was dropped.
    QTest::qWait(50);
    QCOMPARE(view.BytesDone(), std::uint64_t(1100));
  }

  // ---------------------------------------------------------------- undo view

  void undoViewRowsAndRememberedAnswers() {
    SDocFixture f;
    CopyForUndo(f);
    // Targets an hour in the future are newer than anything the transfer wrote, so undoing them
    // asks before deleting.
    const std::int64_t later = std::time(nullptr) + 3600;
    qtest::SetMtime(f.Dst("n1.txt"), later);
    qtest::SetMtime(f.Dst("n2.txt"), later);
    {
      CUndoView view(f.doc.get());
      view.resize(600, 300);
      view.show();
      // One row for each change: the two new files are deleted and r.txt is restored from its
      // backup.
      QCOMPARE(view.List()->topLevelItemCount(), 3);
      QCOMPARE(view.List()->topLevelItem(0)->text(0), "Delete " + Q(f.Dst("n1.txt")));
      QCOMPARE(view.List()->topLevelItem(0)->text(1), QString("The newer file exists, may lose date."));
      QCOMPARE(view.List()->topLevelItem(2)->text(0), "Restore " + Q(f.Dst("r.txt")));
      // Cancel skips the one row
      SelectOnly(view.List(), 0);
      view.SelectButton()->click();
      QVERIFY(view.Question());
      QCOMPARE(view.Question()->windowTitle(), QString("Confirm File Replace or Move"));
      QCOMPARE(view.Question()->Text()->text(),
               QString("The target file exists and is newer than the source. they will be replace. Do you still want "
                       "to move or copy the file?"));
      // "Undo All" is disabled while the question is open, so a second run cannot start under it.
      QVERIFY(!view.AllButton()->isEnabled());
      view.Question()->Button(CMessageBoxPRO::kCancel)->click();
      QVERIFY(WaitFor([&] { return !view.Question() && !view.IsBusy(); }));
      QVERIFY(qplat::Exists(f.Dst("n1.txt")));
      // No to All: the second newer file is skipped without a question; the rest is undone
      view.AllButton()->click();
      QVERIFY(view.Question());
      view.Question()->Button(CMessageBoxPRO::kNoToAll)->click();
      QVERIFY(WaitFor([&] { return !view.IsBusy(); }));
      QVERIFY(!view.Question());
      QVERIFY(qplat::Exists(f.Dst("n1.txt")) && qplat::Exists(f.Dst("n2.txt")));
      QCOMPARE(Q(qtest::ReadFile(f.Dst("r.txt"))), QString("old r"));
      QCOMPARE(view.List()->topLevelItem(2)->text(1), QString("OK"));
      // Rows are still undone, so the view is not finished.
      QVERIFY(!view.IsFinished());
    }
    // the remembered answer lasts as long as the view: a new view asks again
    CUndoView view(f.doc.get());
    // The restored r.txt has left the change records, so the new view lists only the two files
    // that were skipped.
    QCOMPARE(view.List()->topLevelItemCount(), 2);
    view.AllButton()->click();
    QVERIFY(view.Question());
    // "Yes to All" deletes both files behind a single question, which empties the change records
    // and finishes the view.
    view.Question()->Button(CMessageBoxPRO::kYesToAll)->click();
    QVERIFY(WaitFor([&] { return !view.IsBusy(); }));
    QVERIFY(!view.Question());
    QVERIFY(!qplat::Exists(f.Dst("n1.txt")) && !qplat::Exists(f.Dst("n2.txt")));
    QVERIFY(f.doc->m_ChangeRecords.empty());
    QVERIFY(view.IsFinished());
    QCOMPARE(view.CloseButton()->text(), QString("Finish"));
    // activating a row asks for its path in the file pane; closing asks for the undo command
    QString shown;
    int command = 0;
    connect(&view, &CProListView::ShowPath, [&](const QString& p) { shown = p; });
    connect(&view, &CProListView::FrameCommand, [&](int id) { command = id; });
    // Activating a row emits ShowPath with the row's target path.
    emit view.List()->itemActivated(view.List()->topLevelItem(0), 0);
    QCOMPARE(shown, Q(f.Dst("n1.txt")));
    view.CloseButton()->click();
    // Closing a finished undo view emits this frame command id.
    QCOMPARE(command, 57643);
  }

  void undoRestoreWithoutBackupAndUnrecoverable() {
    SDocFixture f;
    f.dir.Write("dst/gone.txt", "replaced");
    f.dir.Write("dst/over.txt", "over");
    // written before the transfer began (a file written after it counts as changed since)
    qtest::SetMtime(f.Dst("gone.txt"), 1600000000);
    qtest::SetMtime(f.Dst("over.txt"), 1600000000);
    // Recorded as backed up but with no backup written, so the row says the backup cannot be found
    // and the undo fails.
    f.doc->RecordChange(f.Dst("gone.txt"), kChangeBackedUpFile);
    // A decision change with no backup is listed as unrecoverable and is left on disk by "Undo
    // All".
    f.doc->RecordChange(f.Dst("over.txt"), kChangeDecisionFile);
    CUndoView view(f.doc.get());
    QCOMPARE(view.List()->topLevelItemCount(), 2);
    QCOMPARE(view.List()->topLevelItem(0)->text(1), QString("Cannot find the backup file."));
    QCOMPARE(view.List()->topLevelItem(1)->text(0), "Unrecoverable " + Q(f.Dst("over.txt")));
    QCOMPARE(view.List()->topLevelItem(1)->text(1), QString("Overwrite file and no backup for restore."));
    view.AllButton()->click();
    QCOMPARE(view.List()->topLevelItem(0)->text(1), QString("Fail, Cannot find the backup file."));
    QVERIFY(qplat::Exists(f.Dst("over.txt")));
  }

  // ---------------------------------------------------------------- clean view

  void cleanViewDeletesBackups() {
    SDocFixture f;
    CopyForUndo(f);
    f.dir.Write("src/r2.txt", "new r2");
    f.dir.Write("dst/r2.txt", "old r2");
    qtest::SetMtime(f.Src("r2.txt"), 1700000000);
    qtest::SetMtime(f.Dst("r2.txt"), 1600000000);
    {
      // The block ends the view, and with it its worker, before the clean view is built over the
      // same backups.
      auto view = StartCopy(f, {{f.Src("r2.txt"), f.Dst("r2.txt")}}, 1);
      QVERIFY(view->DecisionDialog());
      view->DecisionDialog()->Button(1055)->click();
      view->DecisionDialog()->Button(CCopyAskDialog::kBtnOk)->click();
      QVERIFY(WaitEnded(view.get()));
    }
    // One backup from CopyForUndo and one from the restorable copy just made.
    QCOMPARE(int(f.doc->m_BackupItems.size()), 2);
    const std::string b0 = f.doc->m_BackupItems[0]->m_Path, b1 = f.doc->m_BackupItems[1]->m_Path;
    QVERIFY(qplat::Exists(b0) && qplat::Exists(b1));
    CCleanUndoView view(f.doc.get());
    view.resize(600, 300);
    view.show();
    QCOMPARE(view.SelectButton()->text(), QString("Clean Select"));
    QCOMPARE(view.AllButton()->text(), QString("Clean All"));
    QCOMPARE(view.List()->headerItem()->text(0), QString("Process "));
    QCOMPARE(view.List()->headerItem()->text(1), QString("state"));
    QCOMPARE(view.List()->topLevelItemCount(), 2);
    QCOMPARE(view.List()->topLevelItem(0)->text(0), Q(b0));
    // Nothing is selected yet, so "Clean Select" starts disabled.
    QVERIFY(!view.SelectButton()->isEnabled());
    SelectOnly(view.List(), 1);
    QVERIFY(view.SelectButton()->isEnabled());
    // Deletes only the backup of row 1 and drops its item, leaving the first backup on disk.
    view.SelectButton()->click();
    QCOMPARE(view.List()->topLevelItem(1)->text(1), QString("OK"));
    QVERIFY(!qplat::Exists(b1) && qplat::Exists(b0));
    QCOMPARE(int(f.doc->m_BackupItems.size()), 1);
    view.AllButton()->click();
    QCOMPARE(view.List()->topLevelItem(0)->text(1), QString("OK"));
    QVERIFY(!qplat::Exists(b0));
    QVERIFY(f.doc->m_BackupItems.empty());
    // the copies themselves are untouched
    QCOMPARE(Q(qtest::ReadFile(f.Dst("r2.txt"))), QString("new r2"));
    int command = 0;
    connect(&view, &CProListView::FrameCommand, [&](int id) { command = id; });
    view.CloseButton()->click();
    // Closing the clean view emits this frame command id.
    QCOMPARE(command, 32784);
  }

  // ---------------------------------------------------------------- in the main frame

  void frameShowsUndoViewByKey() {
    SFrameFixture f;
    // SFrameFixture sets only the configuration folder, so the data home is moved into the temp
    // folder here.
    qtest::ScopedEnv trash{"XDG_DATA_HOME", f.dir.MakeDir("xdg")};
    f.dir.Write("made/new.txt", "n");
    f.doc->RecordChange(f.dir / "made/new.txt", kChangeListFile);
    // The transfer's start is set an hour ahead, so new.txt, written now, is older than the start
    // and is deleted by "Undo All" without a question.
    f.doc->m_TransferHeader.m_Time = std::time(nullptr) + 3600;
    QVERIFY(f.frame->IsCommandEnabled(ID_EDIT_UNDO));
    // The document has no backups, so the clean command is off while undo is on.
    QVERIFY(!f.frame->IsCommandEnabled(ID_CLEAN_BACKUPS));
    // Ctrl+Z on the frame switches the left side to the undo view.
    QTest::keyClick(f.frame.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.frame->LeftViewMode(), int(kViewUndo));
    auto* view = f.frame->findChild<CUndoView*>();
    QVERIFY(view);
    QCOMPARE(view->List()->topLevelItemCount(), 1);
    emit view->List()->itemActivated(view->List()->topLevelItem(0), 0);
    // Activating the row opens the file's folder in the right pane.
    QVERIFY(WaitFor([&] { return f.Right()->CurrentFolder() == f.Path("made"); }));
    view->AllButton()->click();
    QVERIFY(!qplat::Exists(f.dir / "made/new.txt"));
    view->CloseButton()->click();
    QCOMPARE(f.frame->LeftViewMode(), int(kViewExplorer));
    // Undo has emptied the change records, so the undo command is off again.
    QVERIFY(!f.frame->IsCommandEnabled(ID_EDIT_UNDO));
    // the view goes (and saves the document) while the document is still there
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // ---------------------------------------------------------------- smart copy list

  void smartListStatesColoursTooltips() {
    qtest::TempDir dir;
    const std::int64_t base = 1700000100;  // a whole minute plus 40 s: ...:40
    // t is base rounded down to a whole minute plus 40 s, so t - 35 lies 5 s into the same minute,
    // t - 41 lies 1 s before it, and t + 1 a second after the target.
    const std::int64_t t = base - base % 60 + 40;
    struct {
      const char* name;
      std::int64_t source;
      bool target;
      int state;
    } const cases[] = {
        {"same.txt", t - 35, true, SSmartCopyItem::kSameMinute},    // 10:15:05 vs 10:15:40
        {"later.txt", t - 41, true, SSmartCopyItem::kTargetNewer},  // 10:14:59 vs 10:15:40
        {"newer.txt", t + 1, true, SSmartCopyItem::kSourceNewer},
        {"missing.txt", t, false, SSmartCopyItem::kNoTarget},
    };
    CSmartCopyList list;
    list.resize(600, 300);
    list.show();
    for (const auto& c : cases) {
      // Sources hold 5 bytes and targets 7, which the tooltips show as Size:5 and Size:7.
      const std::string s = dir.Write(std::string("s/") + c.name, "12345");
      qtest::SetMtime(s, c.source);
      if (c.target) qtest::SetMtime(dir.Write(std::string("t/") + c.name, "1234567"), t);
      auto item = std::make_unique<SSmartCopyItem>();
      item->SetSource(s);
      const int row = list.InsertRow(std::move(item));
      list.SetChecked(row, true);
      list.SetTarget(row, Q(dir / (std::string("t/") + c.name)));
      QCOMPARE(list.Item(row)->m_State, c.state);
    }
    // Each state has its own ground: row 2 is the newer source, row 1 the newer target with its
    // own text colour, row 0 the same minute.
    QCOMPARE(list.topLevelItem(2)->background(0).color(), QColor(179, 252, 142));
    QCOMPARE(list.topLevelItem(1)->background(0).color(), QColor(253, 124, 124));
    QCOMPARE(list.topLevelItem(1)->foreground(0).color(), QColor(0, 50, 50));
    QCOMPARE(list.topLevelItem(0)->background(0).color(), QColor(253, 250, 196));
    QVERIFY(list.TooltipText(3, 1).startsWith("(New File) "));
    QVERIFY(list.TooltipText(0, 1).contains("   Size:7   "));
    QVERIFY(list.TooltipText(0, 0).contains("   Size:5   "));
    // Only the newer source and the missing target are copied when the choice is limited;
    // otherwise every ticked row is.
    QCOMPARE(list.RowsToCopy(true), (QList<int>{2, 3}));
    QCOMPARE(list.RowsToCopy(false), (QList<int>{0, 1, 2, 3}));
    // the state column appears with the first state
    QCOMPARE(list.ShowState(2, list.Item(2)), 2);
    QCOMPARE(list.headerItem()->text(2), QString("State"));
    QCOMPARE(list.topLevelItem(2)->text(2), QString("OK"));
    // State 6 leaves row 1's state text empty.
    list.ShowState(6, list.Item(1));
    QCOMPARE(list.topLevelItem(1)->text(2), QString());
    // Delete inverts the first selected row's tick on every selected row
    SelectOnly(&list, 0);
    list.topLevelItem(1)->setSelected(true);
    // Row 0 was ticked, so Delete unticks both selected rows rather than toggling each row on its
    // own.
    QTest::keyClick(&list, Qt::Key_Delete);
    QVERIFY(!list.IsChecked(0) && !list.IsChecked(1));
    // in-place target choice: the second click on the focused row; Escape keeps the target
    const QString other = Q(dir / "t/later.txt");
    // m_Alternatives supplies the targets the in-place box offers for a row.
    list.m_Alternatives = [&](int) { return QStringList{other}; };
    SelectOnly(&list, 3);
    const QRect cell = list.visualItemRect(list.topLevelItem(3));
    const QPoint at(list.columnViewportPosition(1) + 5, cell.center().y());
    // Row 3 is already current after SelectOnly, so this is the second click on the focused row,
    // which opens the box.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    CSmartCopyCombo* box = CSmartCopyCombo::Current();
    QVERIFY(box && box->IsOpen());
    box->setCurrentIndex(0);
    // Escape drops the pending pick and keeps missing.txt as the target.
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(list.topLevelItem(3)->text(1), Q(dir / "t/missing.txt"));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    box->setCurrentIndex(box->findText(other));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(list.topLevelItem(3)->text(1), other);
    // The new target later.txt has time t, the same minute as missing.txt's source, so the state
    // is recomputed to the same minute.
    QCOMPARE(list.Item(3)->m_State, int(SSmartCopyItem::kSameMinute));
    // the context menu's browse entries show the paths
    QString shown;
    connect(&list, &CSmartCopyList::ShowPath, [&](const QString& p) { shown = p; });
    // Triggering the browse-source entry emits ShowPath with the current row's source path.
    for (QAction* a : list.ContextMenu()->actions())
      if (a->data().toInt() == CSmartCopyList::kCmdBrowseSource) a->trigger();
    QCOMPARE(shown, Q(dir / "s/missing.txt"));
    // FreeAll removes every row and its item.
    list.FreeAll();
    QCOMPARE(list.topLevelItemCount(), 0);
  }

  // On a dark theme the copy views' and the collect view's top bars take the palette's ground
  // (their light blue would hold the theme's light text), the smart-copy rows keep their state
  // grounds with dark text, and the destination's message is a lighter red.
  void viewsStayReadableOnADarkTheme() {
    SDocFixture f;
    const QPalette dark = DarkPalette();
    CProListView view(f.doc.get(), QStringLiteral("Undo"), 0);
    CControlPanel bar(f.doc.get());
    CSmartCopyList list;
    for (int state : {SSmartCopyItem::kSourceNewer, SSmartCopyItem::kSameMinute, SSmartCopyItem::kTargetNewer}) {
      auto item = std::make_unique<SSmartCopyItem>();
      item->m_SourcePath = "/data/report.txt";
      item->m_TargetPath = "/media/stick/report.txt";
      item->m_State = state;
      list.InsertRow(std::move(item));
    }
    CDiaDestination destination(f.doc.get());
    // No drives and an empty start leave the combo empty, so OK shows the destination's message.
    destination.SetDrives([] { return std::vector<std::string>{}; });
    destination.Start(QString());
    const QList<std::pair<QWidget*, QSize>> windows{
        {&view, {500, 200}}, {&bar, {600, 40}}, {&list, {600, 200}}, {&destination, {460, 380}}};
    for (const auto& [w, size] : windows) {
      w->setPalette(dark);
      w->resize(size);
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    destination.Combo()->setEditText(QString());
    destination.OkButton()->click();
    QVERIFY(destination.Message()->isVisible());
    // Gives the message and the palette time to be painted before the windows are grabbed.
    QTest::qWait(50);

    struct SPart {
      QWidget* window;
      QRect rect;
      QString name;
    };
    QList<SPart> parts;
    for (CRoundButton* b : {view.SelectButton(), view.CloseButton()})  // the caption beside the circle
      parts.append({&view, b->geometry().adjusted(0, 0, -(CRoundButton::kCircle + 5), 0), b->text()});
    for (int id : {CControlPanel::kIdRefresh, CControlPanel::kIdClean, CControlPanel::kIdStop})
      parts.append({&bar, bar.Button(id)->geometry(), bar.Button(id)->text()});
    // Only the target column is measured, leaving out the tick box of the first column.
    for (int row = 0; row < list.topLevelItemCount(); ++row) {  // the target column, without the tick box
      const QRect r = list.visualItemRect(list.topLevelItem(row));
      parts.append({list.viewport(), QRect(list.columnViewportPosition(1), r.top(), list.columnWidth(1), r.height()),
                    QStringLiteral("row %1").arg(row)});
    }
    parts.append({&destination, destination.Message()->geometry(), QStringLiteral("message")});
    for (const SPart& part : parts) {
      // Each part is cut from a grab of its own window; a best contrast below 4 means its text
      // does not read against its ground.
      const double c = BestContrast(part.window->grab().toImage(), part.rect);
      QVERIFY2(c >= 4.0, qPrintable(QStringLiteral("%1: best contrast %2").arg(part.name).arg(c)));
    }
  }

  // ---------------------------------------------------------------- folder dialogs, password

  void datedFolders() {
    // A year-month-day folder name counts as dated, also with one-digit parts or a .zip ending; an
    // earlier year, month 13 and a plain name do not.
    QVERIFY(IsDatedPath("/m/2026-12-16"));
    QVERIFY(IsDatedPath("/m/2026-1-6.zip"));
    QVERIFY(!IsDatedPath("/m/1969-12-16"));
    QVERIFY(!IsDatedPath("/m/2026-13-01"));
    QVERIFY(!IsDatedPath("/m/notes"));
    // UndatedPath drops the dated last part.
    QCOMPARE(Q(UndatedPath("/m/x/2026-12-16")), QString("/m/x"));
    qtest::TempDir dir;
    dir.MakeDir("a");
    // MakeDatedPath climbs from the missing b/c to the deepest existing folder, a, and adds the
    // date there; with true it names a .zip instead.
    QCOMPARE(Q(MakeDatedPath(dir / "a/b/c", "2026-12-16", false, "/")), Q(dir / "a/2026-12-16"));
    QCOMPARE(Q(MakeDatedPath(dir / "a", "2026-12-16", true, "/")), Q(dir / "a/2026-12-16.zip"));
    // A volume under /media or /run/media is rooted at its user folder's volume name; any other
    // path's root is "/".
    QCOMPARE(Q(DriveRootOf("/media/alice/STICK/x/y")), QString("/media/alice/STICK"));
    QCOMPARE(Q(DriveRootOf("/run/media/alice/STICK")), QString("/run/media/alice/STICK"));
    QCOMPARE(Q(DriveRootOf("/home/alice")), QString("/"));
  }

  void destinationChooser() {
    SDocFixture f;
    const std::string today = TodayText();
    // The drive already has today's folder, so accepting it asks nothing.
    f.dir.MakeDir("stick/" + today);
    f.dir.MakeDir("recent");
    f.doc->AddRecentDestination(f.dir / "recent");
    {
      // drives first, then recent destinations, all dated; an existing dated path needs no question
      CDiaDestination d(f.doc.get());
      d.SetDrives([&] { return std::vector<std::string>{f.dir / "stick"}; });
      d.Start(Q(f.dir / "stick"));
      QCOMPARE(d.windowTitle(), QString("Destination folder"));
      // The drive comes first and the recent destination second, each with today's folder added.
      QCOMPARE(d.Combo()->count(), 2);
      QCOMPARE(d.Combo()->itemText(0), Q(f.dir / ("stick/" + today)));
      QCOMPARE(d.Combo()->itemText(1), Q(f.dir / ("recent/" + today)));
      QCOMPARE(d.Path(), Q(f.dir / ("stick/" + today)));
      d.OkButton()->click();
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QVERIFY(!d.Question());
    }
    {
      // empty: a message, the dialog stays; a missing folder on an existing volume: asked, Yes goes on
      CDiaDestination d(f.doc.get());
      d.SetDrives([] { return std::vector<std::string>{}; });
      d.Start(QString());
      d.show();
      // An empty path shows the message and leaves the dialog open.
      d.Combo()->setEditText(QString());
      d.OkButton()->click();
      QVERIFY(d.isVisible());
      QCOMPARE(d.Message()->text(), QString("The Destination folder cannot be NULL!"));
      // The dated folder is missing but its volume exists, so the dialog asks; Yes accepts and
      // stores the undated parent as the newest recent destination.
      const QString missing = Q(f.dir / "new/place/2026-01-02");
      d.Combo()->setEditText(missing);
      d.OkButton()->click();
      QVERIFY(d.Question());
      QVERIFY(d.Question()->text().startsWith("The directory does not exist!"));
      d.Question()->button(QMessageBox::Yes)->click();
      QVERIFY(WaitFor([&] { return d.result() == QDialog::Accepted; }));
      QCOMPARE(Q(f.doc->m_RecentDestinations.front()), Q(f.dir / "new/place"));
    }
    {
      // a path on a drive that is not there is refused
      CDiaDestination d(f.doc.get());
      d.SetDrives([] { return std::vector<std::string>{}; });
      d.Start(Q(f.dir / "stick"));
      d.show();
      // A path on a volume that is not mounted is refused: Ok closes the question and the dialog
      // stays open and unaccepted.
      d.Combo()->setEditText("/media/nobody-here/NOSTICK/2026-01-02");
      d.OkButton()->click();
      QVERIFY(d.Question());
      QVERIFY(d.Question()->text().startsWith("The disk does not exist!"));
      d.Question()->button(QMessageBox::Ok)->click();
      QVERIFY(WaitFor([&] { return !d.Question(); }));
      QVERIFY(d.isVisible());
      QVERIFY(d.result() != QDialog::Accepted);
    }
  }

  // The folder picker: the destination chooser's choices without dates and "Open"; the
  // marked-folder list's "&Add" asks with it.
  void folderPicker() {
    SDocFixture f;
    f.dir.MakeDir("stick");
    f.dir.MakeDir("recent");
    f.doc->AddRecentDestination(f.dir / "recent");
    {
      // The folder picker offers the same drives and recent destinations without dates and records
      // the chosen folder as a recent destination.
      COpenRestorefile d(f.doc.get());
      d.SetDrives([&] { return std::vector<std::string>{f.dir / "stick"}; });
      d.Start(QString());
      QCOMPARE(d.windowTitle(), QString("Open Restore File"));
      QCOMPARE(d.OkButton()->text(), QString("Open"));
      QCOMPARE(d.Combo()->count(), 2);
      QCOMPARE(d.Combo()->itemText(0), Q(f.dir / "stick"));
      QCOMPARE(d.Combo()->itemText(1), Q(f.dir / "recent"));
      QCOMPARE(d.Path(), Q(f.dir / "stick"));
      d.OkButton()->click();
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QCOMPARE(Q(f.doc->m_RecentDestinations.front()), Q(f.dir / "stick"));
    }
    CDiaEditMarkDIRList list(f.doc.get());
    QString asked, picked;
    // Add runs its dialog modally, so this timer answers from inside that loop and stops at the
    // first modal window it sees.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      poll.stop();
      asked = w->metaObject()->className();
      if (auto* p = qobject_cast<COpenRestorefile*>(w)) {
        picked = p->Path();
        p->OkButton()->click();
      } else if (auto* other = qobject_cast<QDialog*>(w)) {
        other->reject();
      }
    });
    poll.start();
    // Add returns only after the picker has closed, so asked and picked are set by then.
    list.Add();
    QCOMPARE(asked, QString("COpenRestorefile"));
    QVERIFY(!picked.isEmpty());
    // The marked-folder list holds exactly the path the picker offered.
    QCOMPARE(list.Rows(), QStringList{picked});
  }

  void passwordPrompt() {
    CPassword p;
    QCOMPARE(p.windowTitle(), QString("Encrypted File"));
    // The edit hides what is typed.
    QCOMPARE(p.Edit()->echoMode(), QLineEdit::Password);
    p.SetTopText("Password of the archive");
    p.show();
    QTest::keyClicks(p.Edit(), "s3cret");
    // Return accepts the dialog and Password() returns the typed text.
    QTest::keyClick(p.Edit(), Qt::Key_Return);
    QCOMPARE(p.result(), int(QDialog::Accepted));
    QCOMPARE(p.Password(), QString("s3cret"));
    CPassword q;
    q.show();
    QTest::keyClicks(q.Edit(), "other");
    // Escape clears the edit, so a cancelled prompt hands back an empty password.
    QTest::keyClick(q.Edit(), Qt::Key_Escape);
    QCOMPARE(q.Password(), QString());
    QCOMPARE(q.Edit()->text(), QString());
  }
};

// QTEST_MAIN creates the application and runs every private slot of TstCopyViews in order.
QTEST_MAIN(TstCopyViews)
#include "tst_copyviews.moc"
