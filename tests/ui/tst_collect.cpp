// The collect view on a fake home with real files: a full run fills the left bar and the list,
// ticks list and unlist paths and write the child-selection list, the special files dialog
// edits that list, a new criterion collects its group again, Stop stops a run, and the
// clipboard's files join the collection.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <atomic>
#include <thread>

#include "UiTestSupport.h"
#include "app/CommandIds.h"
#include "collect/CCollectThread.h"
#include "collect/FakeHome.h"
#include "collect/ui/CCollect.h"
#include "collect/ui/CCollectAdapter.h"
#include "collect/ui/CControlPanel.h"
#include "collect/ui/CDiaOption.h"
#include "collect/ui/CSpecalFiles.h"
#include "collect/ui/CSpecalFilesOpen.h"
#include "panes/ui/CCoLeft.h"
#include "panes/ui/CCoLeftButton.h"
#include "panes/ui/CCoListCtrl.h"
#include "panes/ui/CColeftTree.h"
#include "panes/ui/PaneFormat.h"

using namespace uitest;

namespace {

// A home with three recently used files in docs/ (and one old file there), a bookmarked
// folder fav/ with a new and a two-day-old file, and a document over a data folder inside it.
struct SCollectFixture {
  FakeHome home;
  std::unique_ptr<CKORDEXDoc> doc;
  std::unique_ptr<CCollect> view;
  QStringList statusTexts;
  std::string a, b, c, old, favNew, favOld, sub;

  SCollectFixture() {
    a = home.File("docs/a.txt", kNow);
    b = home.File("docs/b.odt", kNow - 3600);
    c = home.File("docs/c.pdf", kNow - 7200);
    old = home.File("docs/old.txt", kNow - 40 * kDay);
    sub = home.Dir().MakeDir("home/docs/sub");
    home.File("docs/sub/inner.txt", kNow - 40 * kDay);
    favNew = home.File("fav/new.txt", kNow);
    favOld = home.File("fav/older.txt", kNow - 2 * kDay);
    home.Xbel({{a, kNow}, {b, kNow - 3600}, {c, kNow - 7200}});
    home.Bookmarks({home / "fav"});
    doc = std::make_unique<CKORDEXDoc>(home.Dir().MakeDir("data"));
    doc->OnNewDocument();
    // Only the desktop's recent list and the bookmarks: the settings walk of a real
    // configuration folder has nothing to do with these tests.
    doc->m_KindList = {1, 2, 4};
    SetCollectStatusSink(CCollectAdapter::Instance());
  }
  ~SCollectFixture() {
    view.reset();
    CCollectThread::ReleaseFinished(true);
    SetCollectStatusSink(nullptr);
  }

  SCollectHost Host() {
    SCollectHost host;
    host.m_Status = [this](const QString& t) { statusTexts << t; };
    return host;
  }
  void Show() {
    view = std::make_unique<CCollect>(doc.get(), Host());
    view->resize(900, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  }
  bool Idle() {
    std::lock_guard lock(doc->Lock());
    return doc->m_CollectWorker == nullptr;
  }
  // The run has ended and its notices have been handled.
  bool WaitRunEnded() {
    if (!WaitFor([&] { return Idle(); }, 15000)) return false;
    // the worker has ended: every notice it gave is queued by now
    QCoreApplication::processEvents();
    return WaitFor([&] { return !view->TopBar()->Busy() && !view->TopBar()->BusyIndicator()->isVisible(); });
  }
  QStringList RowNames() const {
    QStringList names;
    CCoListCtrl* list = view->List();
    for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
    names.sort();
    return names;
  }
  int Entry(const QString& caption) const {
    CCoLeft* bar = view->LeftBar();
    for (int i = 0; i < bar->EntryCount(); ++i)
      if (bar->Caption(i) == caption) return i;
    return -1;
  }
  std::vector<std::pair<std::string, int>> Selection() const {
    std::vector<std::pair<std::string, int>> out;
    for (const CFileInfo& e : doc->SelectionEntries()) out.emplace_back(e.m_Path, e.m_Tag);
    return out;
  }
};

// Holds the collect worker in its first scan until the run is asked to stop.
class HoldingSink : public ICollectSink {
 public:
  explicit HoldingSink(CKORDEXDoc* doc) : m_Doc(doc) {}
  void ShowStatus(const std::string& text) override {
    {
      std::lock_guard lock(m_Mutex);
      m_Texts.push_back(text);
    }
    if (m_Held.exchange(true)) return;
    for (int i = 0; i < 3000; ++i) {  // at most 30 s, so a broken Stop fails instead of hanging
      {
        std::lock_guard lock(m_Doc->Lock());
        if (m_Doc->m_CollectWorker && m_Doc->m_CollectWorker->StopEvent().IsSet()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  bool Held() const { return m_Held; }
  std::vector<std::string> Texts() {
    std::lock_guard lock(m_Mutex);
    return m_Texts;
  }

 private:
  CKORDEXDoc* m_Doc;
  std::atomic<bool> m_Held{false};
  std::mutex m_Mutex;
  std::vector<std::string> m_Texts;
};

}  // namespace

class TstCollect : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InitUiTests(); }

  void fullRunFillsTheLeftBarAndTheList() {
    SCollectFixture f;
    f.Show();
    QVERIFY(f.WaitRunEnded());
    QCOMPARE(f.RowNames(), (QStringList{"a.txt", "b.odt", "c.pdf", "new.txt"}));
    const int recent = f.Entry("Recent Fields");
    const int favorites = f.Entry("Favorites");
    QVERIFY(recent >= 0 && favorites >= 0);
    CColeftTree* tree = f.view->LeftBar()->Tree(recent);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString::fromStdString(f.home / "docs"));
    QCOMPARE(f.view->LeftBar()->Tree(favorites)->topLevelItem(0)->text(0), QString::fromStdString(f.home / "fav"));
    QVERIFY(f.statusTexts.isEmpty() || !f.statusTexts.contains("Collect stop"));

    // A click on a file shows its folder in the left bar, its folder's files marked.
    CCoListCtrl* list = f.view->List();
    const int row = [&] {
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == "b.odt") return i;
      return -1;
    }();
    // The row shows the file's size and time; its tooltip, made when first asked for, the path
    // and the three times.
    QTreeWidgetItem* b = list->topLevelItem(row);
    const QFileInfo bInfo(QString::fromStdString(f.b));
    QCOMPARE(b->text(3), panes::ListTimeText(qplat::FileTimeFromUnix(bInfo.lastModified().toSecsSinceEpoch())));
    QVERIFY(!b->text(1).isEmpty());
    const QString tip = b->toolTip(0);
    QVERIFY2(tip.startsWith(QString::fromStdString(f.b) + "\nDate Modified:    ") && tip.contains("Date Accessed:    "),
             qPrintable(tip));

    list->ShowInLeftBar(row);
    QVERIFY(f.view->LeftBar()->IsOpen(recent));
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QVERIFY(WaitFor([&] { return list->Flags(row) & CCoListCtrl::kFlagMarked; }));
    int marked = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i) marked += (list->Flags(i) & CCoListCtrl::kFlagMarked) ? 1 : 0;
    QCOMPARE(marked, 3);  // a, b and c lie in docs/; new.txt does not

    // Delete takes a file out of the collection: the transfer no longer lists it.
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(f.RowNames(), (QStringList{"a.txt", "c.pdf", "new.txt"}));
    bool stillListed = false;
    for (const CFileInfo& r : f.doc->ListedResults()) stillListed = stillListed || r.m_Path == f.b;
    QVERIFY(!stillListed);
  }

  void leftBarFitsItsCaptionsInAPanesWidth() {
    // In a pane's width the bar got what the list left over: captions cut to "Rec…" and "Favo".
    SCollectFixture f;
    auto frame = std::make_unique<CMainFrame>(f.doc.get());
    frame->resize(1200, 800);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    frame->SetLeftView(kViewCollect);
    auto* view = frame->findChild<CCollect*>();
    QVERIFY(view);
    CCoLeft* bar = view->LeftBar();
    auto entry = [&](const QString& caption) {
      for (int i = 0; i < bar->EntryCount(); ++i)
        if (bar->Caption(i) == caption) return i;
      return -1;
    };
    QVERIFY(WaitFor([&] { return f.Idle() && entry("Recent Fields") >= 0 && entry("Favorites") >= 0; }, 15000));
    QVERIFY(WaitFor([&] { return !view->TopBar()->Busy(); }));
    QTest::qWait(100);  // the bar is fitted again once the groups are in
    const QFontMetrics fm(bar->font());
    for (int i = 0; i < bar->EntryCount(); ++i) {
      const int need = 44 + fm.horizontalAdvance(bar->Caption(i)) + 4;  // icon, caption, margin
      QVERIFY2(bar->Button(i)->width() >= need,
               qPrintable(QString("%1: %2 < %3").arg(bar->Caption(i)).arg(bar->Button(i)->width()).arg(need)));
    }
    QVERIFY(bar->width() <= view->width() / 2);  // the list keeps most of the room
    QCOMPARE(bar->width(), view->LeftBarWidth());
    // with QUILLET_COLLECT_SHOTS set to a folder, a picture of the window is left there
    if (const QString shots = qEnvironmentVariable("QUILLET_COLLECT_SHOTS"); !shots.isEmpty()) {
      bar->ClickEntry(entry("Recent Fields"));
      frame->NavigatePane(panes::EPane::Right, QString::fromStdString(f.home / "docs"));
      QTest::qWait(300);
      frame->grab().save(shots + QStringLiteral("/screenshot-collect.png"));
    }
    // a width the user gave the bar stays when the view is resized
    auto* splitter = view->findChild<QSplitter*>(QStringLiteral("CollectSplitter"));
    splitter->setSizes({300, splitter->width() - splitter->handleWidth() - 300});
    emit splitter->splitterMoved(300, 1);
    frame->resize(1400, 800);
    QVERIFY(WaitFor([&] { return frame->width() == 1400; }));
    QTest::qWait(50);
    QCOMPARE(bar->width(), 300);
    frame.reset();
    CCollectThread::ReleaseFinished(true);
  }

  void tickingListsAndUnlistsPathsAndWritesTheSelection() {
    SCollectFixture f;
    f.Show();
    QVERIFY(f.WaitRunEnded());
    CCoLeft* bar = f.view->LeftBar();
    const int recent = f.Entry("Recent Fields");
    CColeftTree* tree = bar->OpenEntry(recent);
    bar->LayOut();
    QTreeWidgetItem* docs = tree->topLevelItem(0);
    docs->setExpanded(true);
    QTreeWidgetItem* subNode = nullptr;
    QTreeWidgetItem* oldNode = nullptr;
    for (int i = 0; i < docs->childCount(); ++i) {
      if (docs->child(i)->text(0) == "sub") subNode = docs->child(i);
      if (docs->child(i)->text(0) == "old.txt") oldNode = docs->child(i);
    }
    QVERIFY(subNode && oldNode);

    // Ticking a subfolder ticks its parent and lists the folder; its files tick with it.
    subNode->setCheckState(0, Qt::Checked);
    QCOMPARE(docs->checkState(0), Qt::Checked);
    subNode->setExpanded(true);
    QCOMPARE(subNode->child(0)->checkState(0), Qt::Checked);
    QVERIFY(WaitFor([&] { return f.RowNames().contains("sub"); }));
    QCOMPARE(f.Selection(), (std::vector<std::pair<std::string, int>>{{f.sub, 1}}));
    // An old file that was not collected is ticked into the list too.
    oldNode->setCheckState(0, Qt::Checked);
    QVERIFY(WaitFor([&] { return f.RowNames().contains("old.txt"); }));
    QCOMPARE(f.Selection().size(), 2u);

    // Unticking: the rows go, the selection forgets the paths, the parent follows its children.
    subNode->setCheckState(0, Qt::Unchecked);
    QCOMPARE(docs->checkState(0), Qt::Checked);  // old.txt is still ticked
    oldNode->setCheckState(0, Qt::Unchecked);
    QCOMPARE(docs->checkState(0), Qt::Unchecked);
    QVERIFY(WaitFor([&] { return !f.RowNames().contains("sub") && !f.RowNames().contains("old.txt"); }));
    QVERIFY(f.Selection().empty());
    QCOMPARE(f.RowNames(), (QStringList{"a.txt", "b.odt", "c.pdf", "new.txt"}));

    // Ticking the whole folder lists the folder; its files are taken along with it, not twice.
    docs->setCheckState(0, Qt::Checked);
    QVERIFY(WaitFor([&] { return f.RowNames() == QStringList({"docs", "new.txt"}); }));
    std::vector<std::string> listed;
    for (const CFileInfo& r : f.doc->ListedResults()) listed.push_back(r.m_Path);
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, (std::vector<std::string>{f.home / "docs", f.favNew}));
  }

  void specialFilesDialogEditsTheSameList() {
    SCollectFixture f;
    f.Show();
    QVERIFY(f.WaitRunEnded());
    QCOMPARE(f.doc->SetSelection(f.sub, 1), 0);

    CSpecalFiles dialog(f.doc.get());
    QTreeWidget* rows = dialog.List();
    QCOMPARE(rows->topLevelItemCount(), 1);
    QCOMPARE(rows->topLevelItem(0)->text(0), QString("Specify"));
    QCOMPARE(rows->topLevelItem(0)->text(1), QString::fromStdString(f.sub));
    // "Add" through the entry dialog: a path left out, and one that does not exist.
    bool specifyFirst = true;
    for (auto [path, constraint] : {std::pair{f.old, 0}, std::pair{f.home / "missing.txt", 1}}) {
      dialog.m_RunEntry = [&, p = path, c = constraint](CSpecalFilesOpen& entry) -> int {
        specifyFirst = specifyFirst && entry.Constraint()->currentText() == "Specify";
        entry.PathEdit()->setText(QString::fromStdString(p));
        entry.Constraint()->setCurrentIndex(c);
        entry.accept();
        return int(QDialog::Accepted);
      };
      dialog.Button(CSpecalFiles::kIdAdd)->click();
    }
    QVERIFY(specifyFirst);  // the entry dialog starts at "Specify"
    QCOMPARE(rows->topLevelItemCount(), 3);
    QCOMPARE(rows->topLevelItem(1)->text(0), QString("Ignore"));
    // The first row deleted, OK: the dropped path is gone, the missing one never gets in.
    rows->topLevelItem(0)->setSelected(true);
    dialog.Button(CSpecalFiles::kIdDelete)->click();
    QCOMPARE(rows->topLevelItemCount(), 2);
    dialog.accept();
    QCOMPARE(f.Selection(), (std::vector<std::pair<std::string, int>>{{f.old, 0}}));

    // "Clean" then Cancel leaves the list as it was.
    CSpecalFiles again(f.doc.get());
    again.Button(CSpecalFiles::kIdClean)->click();
    QCOMPARE(again.List()->topLevelItemCount(), 0);
    again.reject();
    QCOMPARE(f.Selection().size(), 1u);
  }

  void aNewCriterionCollectsTheGroupAgain() {
    SCollectFixture f;
    f.Show();
    QVERIFY(f.WaitRunEnded());
    QVERIFY(!f.RowNames().contains("older.txt"));  // "Recent": one day before the newest file
    const int favorites = f.Entry("Favorites");
    QVERIFY(favorites >= 0);
    // The dialog opens with the group's criterion; "Last" + "Three Days", OK.
    bool seen = false;
    OnNextModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CDiaOption*>(w);
      if (!dlg) return;
      seen = dlg->PeriodRadio(0)->isChecked() && !dlg->Days()->isEnabled();
      dlg->PeriodRadio(1)->click();
      dlg->Days()->setCurrentIndex(2);
      dlg->accept();
    });
    f.view->LeftBar()->RunMenuCommand(favorites, CCoLeft::kIdOption);
    QVERIFY(seen);
    QCOMPARE(f.doc->m_ItemStates[2].m_Period, 4);
    QVERIFY(WaitFor([&] { return f.RowNames().contains("older.txt"); }, 15000));
    QVERIFY(f.WaitRunEnded());
    QVERIFY(f.RowNames().contains("a.txt"));  // the other groups stay as they were
    // The group's results were taken out and collected again, which renumbers them: the list
    // still has one row per listed result, each named after its own.
    QStringList listed;
    for (const CFileInfo& r : f.doc->ListedResults()) listed << QFileInfo(QString::fromStdString(r.m_Path)).fileName();
    QStringList rows = f.RowNames();
    listed.sort();
    rows.sort();
    QCOMPARE(rows, listed);
  }

  void aReloadAfterTheResultsWereRenumberedShowsEachOnce() {
    SCollectFixture f;
    f.Show();
    QVERIFY(f.WaitRunEnded());
    // The first result leaves the collection, which renumbers the others, before the list
    // hears that the results changed: its rows must follow the results, not their old numbers.
    f.doc->RemoveResults(0);
    CCollectAdapter::Instance()->ResultsReload();
    QStringList listed;
    for (const CFileInfo& r : f.doc->ListedResults()) listed << QFileInfo(QString::fromStdString(r.m_Path)).fileName();
    listed.sort();
    QVERIFY(WaitFor([&] {
      QStringList rows = f.RowNames();
      rows.sort();
      return rows == listed;
    }));
    CCoListCtrl* list = f.view->List();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const int index = list->ResultOfRow(i);
      QCOMPARE(list->PathOfRow(i), QString::fromStdString(f.doc->m_Results[index]->m_Path));
    }
  }

  void stopEndsARunWithinAMoment() {
    SCollectFixture f;
    HoldingSink sink(f.doc.get());
    SetCollectStatusSink(&sink);
    f.Show();
    QVERIFY(WaitFor([&] { return sink.Held(); }, 15000));
    QVERIFY(f.view->TopBar()->BusyIndicator()->isVisible() ||
            WaitFor([&] { return f.view->TopBar()->BusyIndicator()->isVisible(); }));
    f.view->TopBar()->Button(CControlPanel::kIdStop)->click();
    QVERIFY(f.WaitRunEnded());
    const auto texts = sink.Texts();
    QVERIFY(std::find(texts.begin(), texts.end(), "Collect stop") != texts.end());
    QVERIFY(!f.RowNames().contains("new.txt"));  // the favorites were never reached
    // Refresh runs again from the start and completes.
    SetCollectStatusSink(CCollectAdapter::Instance());
    f.view->TopBar()->Button(CControlPanel::kIdRefresh)->click();
    QVERIFY(f.WaitRunEnded());
    QVERIFY(WaitFor([&] { return f.RowNames().contains("new.txt"); }));
  }

  void copyToIsHandedToTheDriveBar() {
    SCollectFixture f;
    f.Show();
    QVERIFY(f.WaitRunEnded());
    // Without a drive bar the status bar says so.
    CControlPanel::SetCopyToHandler(nullptr);
    f.view->TopBar()->ToolButton(CControlPanel::kIdCopyTo)->click();
    QVERIFY(!f.statusTexts.isEmpty() && f.statusTexts.last().startsWith("Copy to"));
    // The drive bar takes the listed results from the document.
    std::vector<std::string> taken;
    CControlPanel::SetCopyToHandler([&](QWidget*) {
      for (const CFileInfo& r : f.doc->ListedResults()) taken.push_back(r.m_Path);
    });
    f.view->TopBar()->ToolButton(CControlPanel::kIdCopyTo)->click();
    CControlPanel::SetCopyToHandler(nullptr);
    std::sort(taken.begin(), taken.end());
    QCOMPARE(taken, (std::vector<std::string>{f.a, f.b, f.c, f.favNew}));
  }

  void clipboardFilesJoinTheCollectionInTheWindow() {
    SCollectFixture f;
    SFrameFixture frame;
    const std::string extra = f.home.File("elsewhere/extra.txt", kNow - 100 * kDay);
    const std::string folder = f.home.Dir().MakeDir("home/project");
    auto* md = new QMimeData;
    md->setUrls({QUrl::fromLocalFile(QString::fromStdString(extra)),
                 QUrl::fromLocalFile(QString::fromStdString(folder)),
                 QUrl::fromLocalFile(QString::fromStdString(f.home / "gone.txt"))});
    QApplication::clipboard()->setMimeData(md);
    frame.frame->PostClipboardFiles(false);
    QVERIFY(WaitFor([&] { return frame.frame->LeftViewMode() == kViewCollect; }));
    auto* view = frame.frame->findChild<CCollect*>();
    QVERIFY(view);
    QVERIFY(WaitFor([&] {
      QStringList names;
      for (int i = 0; i < view->List()->topLevelItemCount(); ++i) names << view->List()->topLevelItem(i)->text(0);
      return names.contains("extra.txt") && names.contains("project");
    }));
    std::vector<std::string> listed;
    for (const CFileInfo& r : frame.doc->ListedResults()) listed.push_back(r.m_Path);
    QVERIFY(std::find(listed.begin(), listed.end(), extra) != listed.end());
    QVERIFY(std::find(listed.begin(), listed.end(), folder) != listed.end());
    QVERIFY(WaitFor([&] { return view->LeftBar()->EntryCount() >= 2; }));

    // 32776 puts the explorer back, stopping what runs; 32778 opens the special files dialog.
    frame.frame->OnCommand(ID_START_COLLECT);
    QCOMPARE(frame.frame->LeftViewMode(), int(kViewExplorer));
    bool opened = false;
    OnNextModal([&](QWidget* w) {
      opened = qobject_cast<CSpecalFiles*>(w) != nullptr;
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    frame.frame->OnCommand(ID_ADD_COLLECT_PATH);
    QVERIFY(opened);
    CCollectThread::ReleaseFinished(true);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TstCollect t;
  return QTest::qExec(&t, argc, argv);
}
#include "tst_collect.moc"
