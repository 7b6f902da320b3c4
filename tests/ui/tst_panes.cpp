// The explorer panes and the main frame driven as a user would: navigation, history,
// marked directories, new folder, pane arrangement, the name editor, big folders.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include "UiTestSupport.h"
#include "app/CommandIds.h"
#include "copyengine/ui/CDiaNewDirectory.h"
#include "panes/PaneConstants.h"
#include "panes/ui/CCJShellTree.h"
#include "panes/ui/CListItemEdit.h"
#include "widgets/CFlatSplitter.h"

using namespace uitest;

// Each slot builds its own fixture or model from scratch. Results of listing and sorting arrive
// asynchronously, so checks that depend on them wait through WaitFor, WaitListed or WaitLoaded
// rather than reading at once.
class TstPanes : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InitUiTests(); }

  void navigationBackAndForward() {
    SFrameFixture f;
    for (const char* d : {"a", "b", "c"}) f.dir.MakeDir(d);
    f.dir.Write("b/inside.txt", "x");
    CExplorer* left = f.Left();
    // Show returns whether the pane ended up listing the folder, so each step of the history is
    // confirmed before the next one.
    QVERIFY(f.Show(left, f.Path("a")));
    QCOMPARE(left->Caption(), f.Path("a"));
    QCOMPARE(left->accessibleName(), f.Path("a"));  // the painted caption, for screen readers
    QVERIFY(f.Show(left, f.Path("b")));
    QVERIFY(f.Show(left, f.Path("c")));
    // Focus goes to the left list before the history commands are checked and sent.
    left->List()->setFocus();
    // After three folders, back is possible and forward is not. One step back enables forward.
    QVERIFY(f.frame->IsCommandEnabled(ID_GO_BACK));
    QVERIFY(!f.frame->IsCommandEnabled(ID_GO_FORWARD));
    f.frame->OnCommand(ID_GO_BACK);
    QVERIFY(WaitListed(left->List(), f.Path("b")));
    QVERIFY(f.frame->IsCommandEnabled(ID_GO_FORWARD));
    f.frame->OnCommand(ID_GO_FORWARD);
    QVERIFY(WaitListed(left->List(), f.Path("c")));
    // the drop-down lists the entries newest first
    QMenu* menu = f.frame->FillBackMenu();
    QVERIFY(menu->actions().size() >= 3);
    QCOMPARE(menu->actions().at(0)->text(), f.Path("c"));
    QCOMPARE(menu->actions().at(1)->text(), f.Path("b"));
    // The menu lists c, b, a, so the entry at offset 2 leads back to a.
    f.frame->OnCommand(ID_BACK_MENU_FIRST + 2);
    QVERIFY(WaitListed(left->List(), f.Path("a")));
    // Enter on a folder row opens it; Backspace and ".." go up with the old folder selected
    QVERIFY(f.Show(left, f.dir.path().c_str()));
    CCJShellList* list = left->List();
    list->SelectRow(list->Model()->FindRow("b"));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(WaitListed(list, f.Path("b")));
    // A subfolder's listing starts with the ".." row, which is why Backspace then goes up.
    QCOMPARE(list->Model()->Row(0).name, QString(".."));
    QTest::keyClick(list, Qt::Key_Backspace);
    QVERIFY(WaitListed(list, QString::fromStdString(f.dir.path())));
    // Going up refocuses the row of the folder just left. This may come after the listing, hence
    // the wait.
    QVERIFY(WaitFor([&] { return list->FocusedRow() == list->Model()->FindRow("b"); }));
  }

  void showItemSelectsRow() {
    SFrameFixture f;
    f.dir.Write("docs/report.txt", "1");
    f.dir.Write("docs/report.txt.bak", "2");
    f.dir.Write("docs/News.url", "3");
    CExplorer* right = f.Right();
    // A file path both opens its folder and selects the file, and the list takes the focus.
    right->Navigate(f.Path("docs/report.txt"), true);
    QVERIFY(WaitFor([&] { return right->List()->SelectedNames() == QStringList{"report.txt"}; }));
    QVERIFY(right->List()->hasFocus());
    // A partial name selects one row whose name starts with it; which of the two "report" files
    // that is stays open here.
    right->Navigate(f.Path("docs/rep"), true);
    QVERIFY(WaitFor([&] { return right->List()->SelectedNames().size() == 1; }));
    QVERIFY(right->List()->SelectedNames()[0].startsWith("report"));
  }

  void markedDirectories() {
    SFrameFixture f;
    f.dir.MakeDir("m1");
    f.dir.MakeDir("m2");
    QVERIFY(f.Show(f.Left(), f.Path("m1")));
    f.Left()->List()->setFocus();
    QString text;
    AcceptNextMessage(&text);
    // Ctrl+D on the frame marks the current folder and reports it in a message that
    // AcceptNextMessage catches and closes.
    QTest::keyClick(f.frame.get(), Qt::Key_D, Qt::ControlModifier);
    QVERIFY(WaitFor([&] { return !text.isEmpty(); }));
    QCOMPARE(text, "Add Hot Directory: \"" + f.Path("m1") + "\"");
    QCOMPARE(f.doc->m_MarkedDirs.size(), size_t(1));
    QAction* item = nullptr;
    // The first marked folder is found in the menu by its command id, kept in the action's data.
    for (QAction* a : f.frame->MarkedMenu()->actions())
      if (a->data().toInt() == ID_MARK_DIR_FIRST) item = a;
    QVERIFY(item);
    QCOMPARE(item->text(), f.Path("m1"));
    QVERIFY(f.Show(f.Left(), f.Path("m2")));
    f.frame->OnCommand(ID_MARK_DIR_FIRST);
    QVERIFY(WaitListed(f.Left()->List(), f.Path("m1")));
    text.clear();
    AcceptNextMessage(&text);
    // The current folder is m1, which is marked, so the toggle removes the mark.
    f.frame->OnCommand(ID_MARK_DIR_TOGGLE);
    QVERIFY(WaitFor([&] { return !text.isEmpty(); }));
    QVERIFY(text.startsWith("Remove Hot Directory: "));
    QVERIFY(f.doc->m_MarkedDirs.empty());
  }

  void markedDirectoryLimit() {
    SFrameFixture f;
    f.dir.MakeDir("x");
    // 59 marks are preloaded directly into the document.
    for (int i = 0; i < 59; ++i) f.doc->m_MarkedDirs.push_back("/d" + std::to_string(i));
    QVERIFY(f.Show(f.Left(), f.Path("x")));
    f.Left()->List()->setFocus();
    AcceptNextMessage();
    f.frame->OnCommand(ID_MARK_DIR_TOGGLE);
    // Adding a 60th mark keeps the count at 59: the oldest, "/d0", is dropped and the new folder
    // goes to the back.
    QCOMPARE(f.doc->m_MarkedDirs.size(), size_t(59));
    QCOMPARE(f.doc->m_MarkedDirs.front(), std::string("/d1"));
    QCOMPARE(QString::fromStdString(f.doc->m_MarkedDirs.back()), f.Path("x"));
  }

  void newFolderWithF7() {
    SFrameFixture f;
    f.dir.MakeDir("work");
    QVERIFY(f.Show(f.Left(), f.Path("work")));
    CCJShellList* list = f.Left()->List();
    list->setFocus();
    QString label;
    // The handler is installed before F7 because the dialog is modal and must be answered while
    // keyClick is still running.
    OnNextModal([&](QWidget* w) {
      auto* d = qobject_cast<CDiaNewDirectory*>(w);
      QVERIFY(d);
      // The dialog's label names the folder the new one is created in.
      label = d->findChild<QLabel*>("label1007")->text();
      d->SetName("fresh");
      d->accept();
    });
    QTest::keyClick(list, Qt::Key_F7);
    QCOMPARE(label, "Create directory in: " + f.Path("work"));
    QVERIFY(QFileInfo(f.Path("work/fresh")).isDir());
    QVERIFY(WaitFor([&] { return list->SelectedNames() == QStringList{"fresh"}; }));
  }

  void swapAndDualPanes() {
    SFrameFixture f;
    f.dir.MakeDir("l");
    f.dir.MakeDir("r");
    QVERIFY(f.Show(f.Left(), f.Path("l")));
    QVERIFY(f.Show(f.Right(), f.Path("r")));
    CExplorer* a = f.Left();
    CExplorer* b = f.Right();
    // Swapping exchanges the pane objects themselves, so Left() returns the former right pane,
    // still showing r.
    f.frame->OnCommand(ID_SWAP_PANES);
    QCOMPARE(f.Left(), b);
    QCOMPARE(f.Right(), a);
    QCOMPARE(f.Left()->CurrentFolder(), f.Path("r"));
    f.frame->OnCommand(ID_SWAP_PANES);
    QCOMPARE(f.Left(), a);
    QCOMPARE(f.Right(), b);
    // single pane hides the pane that is not active; Tab keeps the focus in the one pane
    f.Left()->List()->setFocus();
    QVERIFY(WaitFor([&] { return f.frame->FindActivePane() == panes::EPane::Left; }));
    f.frame->OnCommand(ID_VIEW_DUALPANE);
    QVERIFY(!f.Right()->isVisible());
    // With a single pane the dual-pane command reads as unchecked.
    QVERIFY(!f.frame->IsCommandChecked(ID_VIEW_DUALPANE));
    // Tab with one pane keeps the focus inside the left pane.
    f.frame->OnCommand(ID_SHIFT_PANE);
    QVERIFY(f.Left()->isAncestorOf(QApplication::focusWidget()));
    f.frame->OnCommand(ID_VIEW_DUALPANE);
    QVERIFY(f.Right()->isVisible());
    // Tab moves to the other pane, which becomes the active one
    f.frame->OnCommand(ID_SHIFT_PANE);
    QVERIFY(WaitFor([&] { return f.frame->FindActivePane() == panes::EPane::Right; }));
    QVERIFY(f.Right()->IsActive());
    QVERIFY(!f.Left()->IsActive());
    // equal panes: the other pane shows the active pane's folder
    f.frame->OnCommand(ID_EQUAL_PANES);
    // Either listing is accepted for the left pane.
    QVERIFY(WaitListed(f.Left()->List(), f.Path("r")) ||
            WaitListed(f.Left()->List(), QString::fromStdString(f.dir.path())));
  }

  void folderCellToggle() {
    SFrameFixture f;
    CExplorer* e = f.Left();
    const int before = e->Splitter()->sizes().at(0);
    // The first call returns 1 and shrinks the splitter's first part to 16 pixels. The second call
    // returns 0 and restores the width measured before.
    QCOMPARE(e->ToggleFolderCell(true), 1);
    QCOMPARE(e->Splitter()->sizes().at(0), 16);
    QCOMPARE(e->ToggleFolderCell(true), 0);
    QCOMPARE(e->Splitter()->sizes().at(0), before);
    // Called with false while the cell is at 0, it returns 0.
    QCOMPARE(e->ToggleFolderCell(false), 0);
  }

  void nameEditorSelectionAndCancel() {
    QWidget parent;
    parent.resize(400, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // One editor reference is used for both edits, so the first edit ends (IsEditing false) before
    // the second begins.
    CListItemEdit& ed = CListItemEdit::GetItemEditor();
    QString ended;
    QVERIFY(ed.BeginListEdit(QRect(10, 10, 60, 20), &parent, 3, 0, "report.final.txt",
                             [&](const CListItemEdit::SEditEnd& e) { ended = e.text; }));
    // For report.final.txt the selection covers the name without its last extension.
    QCOMPARE(ed.Box()->selectedText(), QString("report.final"));
    const int w0 = ed.Box()->width();
    QTest::keyClicks(ed.Box(), "a much longer name than before");
    // Typing widens the box, but never past the parent's right edge.
    QVERIFY(ed.Box()->width() >= w0);
    QVERIFY(ed.Box()->geometry().right() <= parent.rect().right());
    QTest::keyClick(ed.Box(), Qt::Key_Escape);
    // Escape hands back the original text through the end callback.
    QCOMPARE(ended, QString("report.final.txt"));
    QVERIFY(!ed.IsEditing());
    QVERIFY(ed.BeginListEdit(QRect(10, 10, 60, 20), &parent, 0, 0, "Docs",
                             [&](const CListItemEdit::SEditEnd& e) { ended = e.text; }));
    QVERIFY(!ed.Box()->hasSelectedText());
    // For "Docs" nothing is selected and the caret sits at 0, so End moves it before appending
    // "2".
    QCOMPARE(ed.Box()->cursorPosition(), 0);
    QTest::keyClick(ed.Box(), Qt::Key_End);
    QTest::keyClicks(ed.Box(), "2");
    QTest::keyClick(ed.Box(), Qt::Key_Return);
    QCOMPARE(ended, QString("Docs2"));
  }

  void nameColumnTakesTheRoomLeft() {
    qtest::TempDir dir;
    dir.Write("a-rather-long-file-name-for-a-narrow-pane.txt", "x");
    CCJShellList list;
    list.resize(900, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.ListFolder(QString::fromStdString(dir.path())));
    QVERIFY(list.Model()->WaitLoaded());
    auto othersWidth = [&] {
      return list.columnWidth(panes::kColSize) + list.columnWidth(panes::kColType) +
             list.columnWidth(panes::kColModified);
    };
    // wide: the name fills what the other columns leave
    QCOMPARE(list.columnWidth(panes::kColName), list.viewport()->width() - othersWidth());
    // narrow: the names keep their room and the other columns scroll out of view
    list.resize(300, 300);
    // The short wait lets the resize be handled before the widths are read.
    QTest::qWait(20);
    QCOMPARE(list.columnWidth(panes::kColName), panes::kNameColumnMinWidth);
    // a column the user widens gives the name less room, not more scrolling
    list.resize(900, 300);
    QTest::qWait(20);
    // Widening the type column by hand shrinks the name column by the same amount.
    list.setColumnWidth(panes::kColType, 200);
    QCOMPARE(list.columnWidth(panes::kColName), list.viewport()->width() - othersWidth());
  }

  void bigListSortsOnAWorker() {
    qtest::TempDir dir;
    // sizes sort by their whole kilobytes as shown: 0, 2, 4, 6 or 8 KB
    for (int i = 0; i < 300; ++i)
      qtest::WriteFile(dir / ("f" + std::to_string(i) + ".txt"), std::string((i % 5) * 2000, 'x'));
    struct SRestore {
      size_t saved = CFileListModel::s_SortAsideRows;
      // The static threshold is put back on every exit, including an early return from a failed
      // QVERIFY, so later tests see the saved value.
      ~SRestore() { CFileListModel::s_SortAsideRows = saved; }
    } restore;
    // A threshold of 100 makes this listing of 300 files plus ".." large enough to be sorted on
    // the worker.
    CFileListModel::s_SortAsideRows = 100;
    CFileListModel model;
    QVERIFY(model.Load(QString::fromStdString(dir.path())));
    QVERIFY(model.WaitLoaded());
    QPersistentModelIndex kept = model.index(model.FindRow("f50.txt"), 0);
    auto sortedBySizeDown = [&] {
      // kb rounds up: for example, (2000 + 1023) / 1024 = 2.
      auto kb = [&](int r) { return (model.Row(r).size + 1023) / 1024; };
      // The loop starts at r = 2 so that ".." in row 0 is never compared.
      for (int r = 2; r < model.rowCount(); ++r)
        if (kb(r - 1) < kb(r)) return false;
      return true;
    };
    model.sort(panes::kColSize, Qt::DescendingOrder);
    // the rows keep their order until the worker is done, then take the new one at once
    QVERIFY(model.IsSorting());
    QCOMPARE(model.Row(0).name, QString(".."));
    QVERIFY(WaitFor([&] { return !model.IsSorting(); }));
    QVERIFY(sortedBySizeDown());
    QCOMPARE(model.Row(0).name, QString(".."));
    // The persistent index follows f50.txt to its new row once the worker's order is applied.
    QCOMPARE(kept.row(), model.FindRow("f50.txt"));
    // a row that arrives while the worker sorts makes its result stale: sorted again with it
    qtest::WriteFile(dir / "big.txt", std::string(20000, 'y'));
    model.sort(panes::kColSize, Qt::AscendingOrder);
    model.sort(panes::kColSize, Qt::DescendingOrder);
    // Sorting twice and then adding big.txt while the worker runs makes that run's result stale,
    // so the model sorts again with the new row.
    QVERIFY(model.SetItem(QString::fromStdString(dir / "big.txt")) > 0);
    QVERIFY(WaitFor([&] { return !model.IsSorting(); }));
    // big.txt, at 20000 bytes, is the largest file and lands right after "..".
    QCOMPARE(model.Row(1).name, QString("big.txt"));
    QVERIFY(sortedBySizeDown());
    // The count is the 300 files plus big.txt.
    QCOMPARE(model.ItemCount(), 301);
  }

  void bigFolderArrivesInBatchesAndSorts() {
    qtest::TempDir dir;
    const int n = 20000;
    for (int i = 0; i < n; ++i) qtest::WriteFile(dir / ("f" + std::to_string(i) + ".txt"), "");
    dir.MakeDir("zz_folder");
    CFileListModel model;
    QVERIFY(model.Load(QString::fromStdString(dir.path())));
    // the listing is under way while the first rows are already there
    QVERIFY(WaitFor([&] { return model.rowCount() > 1; }));
    QVERIFY(model.WaitLoaded());
    // The count is the 20000 files plus the folder; ".." is not counted.
    QCOMPARE(model.ItemCount(), n + 1);
    QCOMPARE(model.Row(0).name, QString(".."));
    QCOMPARE(model.Row(1).name, QString("zz_folder"));  // folders first
    QCOMPARE(model.Row(2).name, QString("f0.txt"));
    model.sort(0, Qt::DescendingOrder);
    QCOMPARE(model.Row(0).name, QString(".."));
    QCOMPARE(model.Row(1).name, QString("zz_folder"));
    // Numbers in names sort by value, so f19999 leads a descending sort, and the folder stays
    // ahead of the files.
    QCOMPARE(model.Row(2).name, QString("f19999.txt"));  // numbers in names sort by value
    // refresh in place: a removed file leaves, a new one arrives at the end
    std::remove((dir / "f5.txt").c_str());
    qtest::WriteFile(dir / "new.txt", "n");
    // "grown" is 5 bytes long, the size checked after the refresh.
    qtest::WriteFile(dir / "f7.txt", "grown");
    QSignalSpy added(&model, &CFileListModel::itemsAdded);
    model.Refresh();
    QVERIFY(model.WaitLoaded());
    QCOMPARE(model.FindRow("f5.txt"), -1);
    QCOMPARE(model.Row(model.FindRow("f7.txt")).size, quint64(5));
    // One file is removed and one added, so the count is still n + 1.
    QCOMPARE(model.ItemCount(), n + 1);
    QCOMPARE(model.Row(model.rowCount() - 1).name, QString("new.txt"));
    // The new file is appended at the end rather than sorted in, with a single itemsAdded signal.
    QCOMPARE(added.size(), 1);
  }

  // Many files vanishing at once (every other one: hundreds of separate runs) leave in one
  // step; the rows that stay keep their order, and the selection stays on its item.
  void refreshAfterAMassDeleteKeepsOrderAndSelection() {
    qtest::TempDir dir;
    const int n = 600;
    // The numbers start at 1000 so that every name has the same number of digits.
    auto name = [](int i) { return "f" + std::to_string(1000 + i) + ".txt"; };
    for (int i = 0; i < n; ++i) qtest::WriteFile(dir / name(i), "");
    CFileListModel model;
    QItemSelectionModel selection(&model);
    QVERIFY(model.Load(QString::fromStdString(dir.path())));
    QVERIFY(model.WaitLoaded());
    const QModelIndex kept = model.index(model.FindRow(QString::fromStdString(name(301))), 0);
    selection.setCurrentIndex(kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QPersistentModelIndex goneRow = model.index(model.FindRow(QString::fromStdString(name(300))), 0);
    // Deleting the even indices leaves 300 files: f1001, f1003 and so on.
    for (int i = 0; i < n; i += 2) std::remove((dir / name(i)).c_str());
    model.Refresh();
    QVERIFY(model.WaitLoaded());
    QCOMPARE(model.ItemCount(), n / 2);
    QCOMPARE(model.Row(0).name, QString(".."));
    // Row r (after "..") holds index 2r − 1; for example, row 1 holds f1001 and row 2 holds f1003.
    for (int r = 1; r < model.rowCount(); ++r) QCOMPARE(model.Row(r).name, QString::fromStdString(name(2 * r - 1)));
    // f1300 was deleted, so its persistent index becomes invalid.
    QVERIFY(!goneRow.isValid());
    // The current row and the one selected row still point at f1301 after the rows have moved.
    QCOMPARE(model.Row(selection.currentIndex().row()).name, QString::fromStdString(name(301)));
    QCOMPARE(selection.selectedRows(0).size(), 1);
    QCOMPARE(selection.selectedRows(0)[0].row(), selection.currentIndex().row());
  }
};

QTEST_MAIN(TstPanes)
#include "tst_panes.moc"
