// The drive control bar and the two transfer views in the real main frame: a folder declared
// removable serves as the drive; the collected files go to it (copy with Verify), the bar's
// buttons follow drives of the double, and Fast Restore brings a file back.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "app/CommandIds.h"
#include "collect/ui/CCollect.h"
#include "collect/ui/CControlPanel.h"
#include <QInputDialog>
#include "support/FakeDrives.h"
#include "transfer/TransferConstants.h"
#include "transfer/ui/CCopyToPCView.h"
#include "transfer/ui/CCopyToUSBView.h"
#include "transfer/ui/CCapacityBar.h"
#include "transfer/ui/CUSBControl.h"
#include "copyengine/ui/CCopyAskDialog.h"
#include "copyengine/ui/CCopySinkAdapter.h"

using namespace uitest;

namespace {

void AddResult(CKORDEXDoc& doc, const std::string& path) {
  auto r = std::make_unique<CFileInfo>();
  qplat::SFileData d;
  qplat::GetFileData(path, d);
  r->SetFindData(d);
  r->m_Path = path;
  r->m_Listed = 1;
  std::lock_guard lock(doc.Lock());
  doc.m_ResultBytes += d.size;
  doc.m_Results.push_back(std::move(r));
  doc.m_ResultCount = std::int32_t(doc.m_Results.size());
}

// With QUILLET_TRANSFER_SHOTS set to a folder, the test leaves pictures of what it saw there.
void Shot(QWidget* w, const char* name) {
  const QString dir = qEnvironmentVariable("QUILLET_TRANSFER_SHOTS");
  if (!dir.isEmpty()) w->grab().save(dir + '/' + QString::fromLatin1(name));
}

}  // namespace

class TstTransfer : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InitUiTests(); }

  void barFollowsDrivesOfTheDouble() {
    qtest::TempDir data;
    CKORDEXDoc doc(data.path());
    auto fake = std::make_unique<qtest::FakeDrives>();
    qtest::FakeDrives* drives = fake.get();
    CUSBControl bar(&doc, {}, nullptr, std::move(fake));
    bar.resize(900, 40);
    bar.show();
    QCOMPARE(bar.DriveButtons().size(), 1);
    QCOMPARE(bar.DriveButtons()[0]->text(), QStringLiteral("Folder"));
    drives->Plug("/media/u/STICK", 1000ull << 20, 400ull << 20);
    bar.UpdateDrives();
    QCOMPARE(bar.DriveButtons().size(), 1);
    QCOMPARE(bar.DriveButtons()[0]->text(), QStringLiteral("STICK"));
    QVERIFY(bar.InfoText().contains(QStringLiteral("STICK is ready")));  // the notice first
    QVERIFY(QString::fromStdString(bar.DriveList().InfoText())
                .contains(QStringLiteral("Free space: 400.0 MB    419,430,400 bytes")));
    {
      std::lock_guard lock(doc.Lock());
      doc.m_ResultBytes = 600ull << 20;
    }
    bar.RefreshCapacity();
    QCOMPARE(bar.CapacityCaption(), QStringLiteral("600.0 MB Ready Transfer \\ 200.0 MB Over Size"));
    // Encrypt ticks ZIP; ZIP off takes Encrypt with it
    bar.findChild<QCheckBox*>(QStringLiteral("Encrypt1004"))->setChecked(true);
    QVERIFY(bar.Options().zip);
    bar.findChild<QCheckBox*>(QStringLiteral("Zip1003"))->setChecked(false);
    QVERIFY(!bar.Options().encrypt);
    // pulled out
    drives->Unplug("/media/u/STICK", false);
    bar.UpdateDrives();
    QCOMPARE(bar.InfoText(), QString::fromLatin1(qtransfer::kTextPulledOut));
    QCOMPARE(bar.DriveButtons()[0]->text(), QStringLiteral("Folder"));
  }

  void copyToDeclaredDriveAndRestore() {
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    const std::string stick = dir.MakeDir("STICK");
    dir.Write("STICK/readme.txt", "a card reader's folder serves while it holds something");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", "# a card reader\n" + stick + "\n");
    auto doc = std::make_unique<CKORDEXDoc>(dataFolder);
    doc->OnNewDocument();
    const std::string home = dir.MakeDir("home");
    const std::string a = dir.Write("home/Docs/a.txt", "alpha");
    dir.Write("home/Docs/F/x.txt", "x");
    AddResult(*doc, a);
    AddResult(*doc, dir / "home/Docs/F");
    qtest::ScopedEnv homeEnv("HOME", home);
    auto frame = std::make_unique<CMainFrame>(doc.get());
    frame->resize(1200, 800);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    CUSBControl* bar = frame->USBControl();
    QVERIFY(bar);
    QCOMPARE(bar->SelectedRoot(), QString::fromStdString(stick));
    bar->SetOptions({false, false, true, false});
    const std::string dest = stick + "/set1";
    QSignalSpy finished(bar, &CUSBControl::TransferFinished);
    QTest::mouseClick(bar->CopyButton(), Qt::LeftButton);
    QInputDialog* d = nullptr;
    QVERIFY(WaitFor([&] { return (d = bar->findChild<QInputDialog*>(QStringLiteral("Destination233"))) != nullptr; }));
    QVERIFY(d->textValue().startsWith(QString::fromStdString(stick + "/Quillet_")));
    d->setTextValue(QString::fromStdString(dest));
    d->accept();
    QVERIFY(WaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(frame->LeftViewMode(), int(kViewCopyToDrive));
    auto* view = frame->findChild<CCopyToUSBView*>();
    QVERIFY(view);
    QVERIFY2(view->Caption().startsWith(QStringLiteral("Copy completed")), qPrintable(view->Caption()));
    QCOMPARE(view->List()->topLevelItem(0)->text(2), QStringLiteral("OK"));
    QCOMPARE(qtest::ReadFile(dest + "/a.txt"), std::string("alpha"));
    QCOMPARE(qtest::ReadFile(dest + "/F/x.txt"), std::string("x"));
    QVERIFY(qplat::IsFile(dest + "/tallow.log"));
    QVERIFY(qplat::IsFile(dest + "/tallow.sum"));
    QVERIFY(bar->LastSummary().verified);
    {
      std::lock_guard lock(doc->Lock());
      doc->m_ResultBytes = 3ull << 20;
    }
    bar->ShowDrive();
    QTest::qWait(50);
    Shot(frame.get(), "screenshot-transfer.png");
    Shot(bar, "screenshot-drivebar.png");

    // the original goes; Fast Restore brings it back
    qplat::RemoveFile(a);
    frame->OnCommand(ID_FAST_RESTORE);
    QCOMPARE(frame->LeftViewMode(), int(kViewCopyToComputer));
    auto* pc = frame->findChild<CCopyToPCView*>();
    QVERIFY(pc);
    QCOMPARE(pc->Sets()->count(), 1);
    QCOMPARE(pc->List()->topLevelItemCount(), 2);
    QTreeWidgetItem* rowA = pc->List()->findItems(QString::fromStdString(dest + "/a.txt"), Qt::MatchExactly).value(0);
    QVERIFY(rowA);
    QCOMPARE(rowA->text(1), QString::fromStdString(a));
    QCOMPARE(rowA->checkState(0), Qt::Checked);
    QTest::qWait(50);
    Shot(frame.get(), "screenshot-restore.png");
    QSignalSpy restored(pc, &CCopyToPCView::RestoreFinished);
    QTest::mouseClick(pc->RestoreButton(), Qt::LeftButton);
    // the folder exists on the computer: the decision dialog asks, and leaving it keeps it as it is
    QVERIFY(WaitFor([&] { return pc->DecisionDialog() != nullptr; }, 60000));
    QVERIFY(WaitFor([&] { return pc->DecisionDialog()->RowCount() == 1; }, 60000));
    pc->DecisionDialog()->reject();
    QVERIFY(WaitFor([&] { return restored.count() > 0; }, 60000));
    QCOMPARE(qtest::ReadFile(a), std::string("alpha"));
    frame.reset();
  }

  // "Copy to" of the collect view's top bar starts the drive bar's transfer of the collected
  // selection; unticked results stay behind.
  void collectViewCopyToTransfersTheSelection() {
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    const std::string stick = dir.MakeDir("STICK");
    dir.Write("STICK/readme.txt", "x");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", stick + "\n");
    auto doc = std::make_unique<CKORDEXDoc>(dataFolder);
    doc->OnNewDocument();
    const std::string home = dir.MakeDir("home");
    const std::string a = dir.Write("home/a.txt", "alpha");
    const std::string b = dir.Write("home/b.txt", "beta");
    AddResult(*doc, a);
    AddResult(*doc, b);
    {
      std::lock_guard lock(doc->Lock());
      doc->m_Results[1]->m_Listed = 0;
      doc->m_Busy = 1;  // the collect view shows these results, no run of its own
    }
    qtest::ScopedEnv homeEnv("HOME", home);
    auto frame = std::make_unique<CMainFrame>(doc.get());
    frame->resize(1200, 800);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    frame->SetLeftView(kViewCollect);
    auto* collect = frame->findChild<CCollect*>();
    QVERIFY(collect);
    CUSBControl* bar = frame->USBControl();
    QSignalSpy finished(bar, &CUSBControl::TransferFinished);
    collect->TopBar()->ToolButton(CControlPanel::kIdCopyTo)->click();
    QInputDialog* d = nullptr;
    QVERIFY(WaitFor([&] { return (d = bar->findChild<QInputDialog*>(QStringLiteral("Destination233"))) != nullptr; }));
    const std::string dest = stick + "/fromCollect";
    d->setTextValue(QString::fromStdString(dest));
    d->accept();
    QVERIFY(WaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(frame->LeftViewMode(), int(kViewCopyToDrive));
    QCOMPARE(qtest::ReadFile(dest + "/a.txt"), std::string("alpha"));
    QVERIFY(!qplat::Exists(dest + "/b.txt"));
    frame.reset();
  }

  // The check before the transfer runs off the window's thread and closing the view stops it
  // with nothing written; during the transfer the capacity bar counts the bytes written.
  void checkStopsAndCapacityFollowsTheBytes() {
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    const std::string stick = dir.MakeDir("STICK");
    dir.Write("STICK/readme.txt", "x");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", stick + "\n");
    CKORDEXDoc doc(dataFolder);
    const std::string big = dir.Write("home/big.bin", std::string(3 << 20, 'b'));
    AddResult(doc, big);
    CUSBControl bar(&doc, {});
    CCopyToUSBView view(&bar);
    QCOMPARE(bar.SelectedRoot(), QString::fromStdString(stick));
    auto accept = [&](const std::string& dest) {
      QInputDialog* d = nullptr;
      QVERIFY(WaitFor([&] { return (d = bar.findChild<QInputDialog*>(QStringLiteral("Destination233"))) != nullptr; }));
      d->setTextValue(QString::fromStdString(dest));
      d->accept();
    };
    QSignalSpy finished(&bar, &CUSBControl::TransferFinished);

    bar.CopyTo();
    accept(stick + "/stopped");
    QVERIFY(bar.Checking());
    view.CloseView();
    QVERIFY(WaitFor([&] { return !bar.Busy(); }));
    QCOMPARE(view.Caption(), QString::fromLatin1(qtransfer::kTextCheckStopped));
    QTest::qWait(50);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!qplat::Exists(stick + "/stopped"));

    std::vector<qtransfer::SCapacityBar> seen;
    connect(bar.Sink(), &CCopySinkAdapter::CopyProgress, &bar, [&] { seen.push_back(bar.Capacity()->Bar()); });
    const qtransfer::SCapacityBar before = bar.Capacity()->Bar();
    QCOMPARE(before.planned - before.used, std::uint64_t(3 << 20));
    bar.CopyTo();
    accept(stick + "/set");
    QVERIFY(WaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(qtest::ReadFile(stick + "/set/big.bin").size(), std::size_t(3 << 20));
    QVERIFY(!seen.empty());
    // the plan stays where it was; what was written moves from the planned part to the used one
    const std::uint64_t planned = seen.front().planned;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      QCOMPARE(seen[i].planned, planned);
      QVERIFY(seen[i].planned - seen[i].used <= std::uint64_t(3 << 20));
      if (i > 0) QVERIFY(seen[i].used >= seen[i - 1].used);
    }
    QCOMPARE(seen.back().used, planned);
  }

  // A plain copy that meets files already on the drive asks in the copy views' decision dialog:
  // one row per file met, with what each side holds; Overwrite replaces the drive's copy and
  // the transfer then counts it written.
  void filesOnTheDriveAreDecidedInTheDecisionDialog() {
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    const std::string stick = dir.MakeDir("STICK");
    dir.Write("STICK/set/a.txt", "old a on the drive");
    dir.Write("STICK/set/b.txt", "old b on the drive");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", stick + "\n");
    CKORDEXDoc doc(dataFolder);
    AddResult(doc, dir.Write("home/a.txt", "new a"));
    AddResult(doc, dir.Write("home/b.txt", "new b"));
    AddResult(doc, dir.Write("home/c.txt", "new c"));
    CUSBControl bar(&doc, {});
    CCopyToUSBView view(&bar);
    QSignalSpy finished(&bar, &CUSBControl::TransferFinished);
    bar.CopyTo();
    QInputDialog* d = nullptr;
    QVERIFY(WaitFor([&] { return (d = bar.findChild<QInputDialog*>(QStringLiteral("Destination233"))) != nullptr; }));
    d->setTextValue(QString::fromStdString(stick + "/set"));
    d->accept();
    QVERIFY(WaitFor([&] { return view.DecisionDialog() && view.DecisionDialog()->RowCount() == 2; }, 60000));
    CCopyAskDialog* ask = view.DecisionDialog();
    QVERIFY(ask->List()->topLevelItem(0)->text(CCopyAskList::kColProcess).startsWith(QStringLiteral("Copy to Mobile ")));
    QVERIFY(!ask->Button(CCopyAskDialog::kBtnRestorable)->isEnabled());  // the drive keeps no backups
    QCOMPARE(qtest::ReadFile(stick + "/set/c.txt"), std::string("new c"));  // the rest goes on meanwhile
    ask->List()->topLevelItem(0)->setSelected(true);  // a.txt: replaced; b.txt: left
    ask->SetDecision(qcopy::kDecOverwrite);
    ask->List()->clearSelection();
    ask->List()->topLevelItem(1)->setSelected(true);
    ask->SetDecision(qcopy::kDecIgnore);
    ask->accept();
    QVERIFY(WaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(qtest::ReadFile(stick + "/set/a.txt"), std::string("new a"));
    QCOMPARE(qtest::ReadFile(stick + "/set/b.txt"), std::string("old b on the drive"));
    QCOMPARE(bar.LastSummary().notWritten, 1);
    QVERIFY2(view.Caption().startsWith(QStringLiteral("Copy ended: 1 not written")), qPrintable(view.Caption()));
  }
};

QTEST_MAIN(TstTransfer)
#include "tst_transfer.moc"
