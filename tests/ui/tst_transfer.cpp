// The drive control bar and the two transfer views in the real main frame: a folder declared
// removable serves as the drive; the collected files go to it (copy with Verify), the bar's
// buttons follow drives of the double, and Fast Restore brings a file back.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleOptionButton>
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
#include "support/PrivateBus.h"
#include "support/TmpfsVolume.h"
#include "transfer/TransferConstants.h"
#include "transfer/ui/CCopyToPCView.h"
#include "transfer/ui/CCopyToUSBView.h"
#include "transfer/ui/CCapacityBar.h"
#include "transfer/ui/CUSBControl.h"
#include "widgets/Readable.h"
#include "copyengine/ui/CCopyAskDialog.h"
#include "copyengine/ui/CCopySinkAdapter.h"
#include "copyengine/CZipReader.h"
#include "document/CDataLogFile.h"
#include "platform/MountTable.h"
#include "support/ExfatVolume.h"
#include "support/PrivateBus.h"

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

  void barStaysReadableOnADarkTheme() {
    // The bar's dark blue text and light round buttons would vanish on a dark theme's windows
    // (and its light text on the light buttons): every caption must stand out from its ground.
    qtest::TempDir data;
    CKORDEXDoc doc(data.path());
    auto fake = std::make_unique<qtest::FakeDrives>();
    fake->Plug("/media/u/STICK", 1000ull << 20, 400ull << 20);
    fake->Plug("/media/u/CARD", 1000ull << 20, 900ull << 20);
    const QPalette dark = DarkPalette();
    CUSBControl bar(&doc, {}, nullptr, std::move(fake));
    // on a light theme the bar keeps its own blue
    QVERIFY(bar.findChild<QLabel*>(QStringLiteral("Info1007"))->styleSheet().contains(QStringLiteral("#010a76")));
    bar.setPalette(dark);
    bar.resize(1000, 44);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(!bar.InfoText().isEmpty());
    QCOMPARE(bar.DriveButtons().size(), 2);
    QTest::qWait(50);
    const QImage shot = bar.grab().toImage();
    auto contrast = [&](const QRect& rect) { return BestContrast(shot, rect); };
    QLabel* info = bar.findChild<QLabel*>(QStringLiteral("Info1007"));
    const double infoContrast = contrast(info->geometry());
    QVERIFY2(infoContrast >= 4.0, qPrintable(QStringLiteral("info: best contrast %1").arg(infoContrast)));
    QList<QToolButton*> buttons{bar.CopyButton(), bar.EjectButton()};
    buttons << bar.DriveButtons();
    for (QToolButton* b : buttons) {
      // the caption between the round ends, without the border (which stands out on its own)
      const double c = contrast(b->geometry().adjusted(11, 4, -11, -4));
      QVERIFY2(c >= 4.0, qPrintable(QStringLiteral("%1: best contrast %2").arg(b->objectName()).arg(c)));
    }
    for (QCheckBox* box : bar.findChildren<QCheckBox*>()) {
      // the caption beside the box, without the box itself
      QStyleOptionButton opt;
      opt.initFrom(box);
      const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
      const double c = contrast(text.translated(box->pos()));
      QVERIFY2(c >= 4.0, qPrintable(QStringLiteral("%1: best contrast %2").arg(box->objectName()).arg(c)));
    }
  }

  // A drive's label and paths are whatever the drive holds: they are shown as they are, never
  // taken for markup, in the bar, its notices and both views.
  void driveTextsAreShownAsPlainText() {
    qtest::TempDir data, dir;
    const std::string root = dir.MakeDir("<b>x");
    CKORDEXDoc doc(data.path());
    auto fake = std::make_unique<qtest::FakeDrives>();
    qtest::FakeDrives* drives = fake.get();
    CUSBControl bar(&doc, {}, nullptr, std::move(fake));
    drives->Plug(root, 1000ull << 20, 400ull << 20);
    drives->SetLabel(root, "<b>x</b>");
    bar.UpdateDrives();  // the arrival notice
    CCopyToUSBView usb(&bar);
    usb.resize(1200, 400);
    usb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&usb));
    usb.OnStage(QString::fromStdString(root + "/a.txt"));  // the caption: a file in hand
    CCopyToPCView pc(&doc, QString::fromStdString(root), QString::fromStdString(data.path()));
    for (QWidget* w : std::initializer_list<QWidget*>{&bar, &usb, &pc}) {
      bool shown = false;
      for (QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->text().contains(QStringLiteral("<b>x"))) continue;
        shown = true;
        QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(w->objectName() + ": " + l->text()));
      }
      QVERIFY2(shown, qPrintable(w->objectName()));
    }
    QVERIFY(bar.InfoText().startsWith(QStringLiteral("<b>x</b> is ready")));
  }

  void driveBarMenuItemHasALetterOfItsOwn() {
    // Alt+B belongs to "&Batch Command(Alias)": the drive bar's item needs another letter.
    SFrameFixture f;
    QMenu* view = nullptr;
    for (QAction* a : f.frame->menuBar()->actions())
      if (a->text() == QStringLiteral("&View")) view = a->menu();
    QVERIFY(view);
    auto letter = [](const QString& text) {
      const int at = text.indexOf('&');
      return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    QAction* bar = f.frame->Action(ID_VIEW_DRIVEBAR);
    QVERIFY(bar && view->actions().contains(bar));
    const QChar own = letter(bar->text());
    QVERIFY(!own.isNull());
    for (QAction* a : view->actions())
      if (a != bar && !a->isSeparator())
        QVERIFY2(letter(a->text()) != own, qPrintable(a->text() + " shares the letter of " + bar->text()));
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
    QVERIFY2(ColumnsCut(view->List()).isEmpty(), qPrintable(ColumnsCut(view->List())));
    {
      std::lock_guard lock(doc->Lock());
      doc->m_ResultBytes = 3ull << 20;
    }
    bar->ShowDrive();
    frame->NavigatePane(panes::EPane::Right, QString::fromStdString(dest));  // the copy, as the drive holds it
    QTest::qWait(300);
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
    QVERIFY2(ColumnsCut(pc->List()).isEmpty(), qPrintable(ColumnsCut(pc->List())));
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
    QCOMPARE(pc->StatusLabel()->text(), QStringLiteral("Restore ended: 1 restored, 0 failed, 1 left."));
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

  // The end of a transfer goes to the status bar too: with the transfer view closed while the
  // copy went on, that is where it is seen.
  void endOfATransferReachesTheStatusBar() {
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    const std::string stick = dir.MakeDir("STICK");
    dir.Write("STICK/readme.txt", "x");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", stick + "\n");
    CKORDEXDoc doc(dataFolder);
    AddResult(doc, dir.Write("home/a.txt", "alpha"));
    QStringList status;
    STransferHost host;
    host.statusText = [&](const QString& text) { status << text; };
    CUSBControl bar(&doc, host);  // no transfer view: it was closed
    bar.SetOptions({false, false, true, false});
    QSignalSpy finished(&bar, &CUSBControl::TransferFinished);
    bar.CopyTo();
    QInputDialog* d = nullptr;
    QVERIFY(WaitFor([&] { return (d = bar.findChild<QInputDialog*>(QStringLiteral("Destination233"))) != nullptr; }));
    d->setTextValue(QString::fromStdString(stick + "/set"));
    d->accept();
    QVERIFY(WaitFor([&] { return finished.count() > 0; }, 60000));
    QVERIFY2(!status.isEmpty() && status.last() == QStringLiteral("Copy completed \u2014 verified"),
             qPrintable(status.join(QStringLiteral(" | "))));
  }

  // The transfer's Safely Remove does what "Safety Eject" does: the panes leave the drive before
  // the disk service unmounts it, and its going is no pulling out, even when the mount table
  // tells of it before the drive is switched off.
  void transferRemovesTheDriveAsSafetyEjectDoes() {
    qtest::TmpfsVolume stick({}, "/dev/qtestsafe0");
    if (!stick.Ok()) QSKIP(qPrintable(QString::fromStdString(stick.Why())));
    qtest::PrivateSystemBus bus;
    if (!bus.Ok()) QSKIP(qPrintable(QString::fromStdString(bus.Why())));
    // "real": the service unmounts the volume; "slow": switching the drive off takes a while
    QVERIFY(bus.StartUDisks({"qtestsafe0:" + stick.Path() + ":Stick_1:real,slow"}));
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", stick.Path() + "\n");
    CKORDEXDoc doc(dataFolder);
    AddResult(doc, dir.Write("home/a.txt", "alpha"));
    QStringList left, status;
    std::vector<std::string> callsWhenLeft;
    STransferHost host;
    host.driveGoingAway = [&](const QString& root) {
      left << root;
      callsWhenLeft = bus.Calls();
    };
    host.statusText = [&](const QString& text) { status << text; };
    CUSBControl bar(&doc, host);
    QCOMPARE(bar.SelectedRoot(), QString::fromStdString(stick.Path()));
    bar.SetOptions({false, false, false, true});
    QSignalSpy finished(&bar, &CUSBControl::TransferFinished);
    bar.CopyTo();
    QInputDialog* d = nullptr;
    QVERIFY(WaitFor([&] { return (d = bar.findChild<QInputDialog*>(QStringLiteral("Destination233"))) != nullptr; }));
    d->setTextValue(QString::fromStdString(stick.Path() + "/set"));
    d->accept();
    QVERIFY(WaitFor([&] { return finished.count() > 0; }, 60000));
    QVERIFY2(bar.LastSummary().removed, bar.LastSummary().removeMessage.c_str());
    QCOMPARE(left, QStringList{QString::fromStdString(stick.Path())});
    QVERIFY(callsWhenLeft.empty());  // before the unmount
    QVERIFY(bus.Calls() == (std::vector<std::string>{"Unmount qtestsafe0", "PowerOff Stick_1"}));
    QVERIFY2(!status.contains(QString::fromLatin1(qtransfer::kTextPulledOut)),
             qPrintable(status.join(QStringLiteral(" | "))));
    QVERIFY(bar.InfoText() != QString::fromLatin1(qtransfer::kTextPulledOut));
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
    QVERIFY(
        ask->List()->topLevelItem(0)->text(CCopyAskList::kColProcess).startsWith(QStringLiteral("Copy to Mobile ")));
    QVERIFY(!ask->Button(CCopyAskDialog::kBtnRestorable)->isEnabled());     // the drive keeps no backups
    QCOMPARE(qtest::ReadFile(stick + "/set/c.txt"), std::string("new c"));  // the rest goes on meanwhile
    ask->List()->topLevelItem(0)->setSelected(true);                        // a.txt: replaced; b.txt: left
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

  // "Copy Newer" restores only the rows whose place here is missing or older than the drive's
  // copy: the file missing comes back unasked, the older one once the decision dialog says so,
  // and the files newer here or of the same time are neither asked about nor touched.
  void copyNewerTakesOnlyWhatTheDriveHoldsNewer() {
    qtest::TempDir dir;
    CKORDEXDoc doc(dir.MakeDir("data"));
    const std::string home = dir.MakeDir("home");
    const struct {
      const char* name;
      std::int64_t here, drive;  // last-write times; 0: not on the computer
      bool ticked;
      const char* after;
    } files[] = {
        {"older.txt", 1700000000, 1700001000, true, "drive"},
        {"newer.txt", 1700005000, 1700000000, false, "here"},
        {"same.txt", 1700000000, 1700000000, false, "here"},
        {"gone.txt", 0, 1700000000, true, "drive"},
    };
    CDataLogFile log;
    for (const auto& f : files) {
      const std::string here = home + "/Docs/" + f.name;
      if (f.here) qtest::SetMtime(dir.Write(std::string("home/Docs/") + f.name, "here"), f.here);
      qtest::SetMtime(dir.Write(std::string("STICK/set/") + f.name, "drive"), f.drive);
      AddResult(doc, here);
      CFileInfo item;
      item.m_Path = here;
      log.AddItem(item);
    }
    QVERIFY(log.SaveToFile(dir / "STICK/set/tallow.log"));
    CCopyToPCView pc(&doc, QString::fromStdString(dir / "STICK"), QString::fromStdString(home));
    pc.resize(1000, 400);
    pc.show();
    QCOMPARE(pc.List()->topLevelItemCount(), 4);
    QSignalSpy restored(&pc, &CCopyToPCView::RestoreFinished);
    QTest::mouseClick(pc.CopyNewerButton(), Qt::LeftButton);
    for (const auto& f : files) {
      const auto found = pc.List()->findItems(QString::fromStdString(dir / "STICK/set/" + f.name), Qt::MatchExactly);
      QCOMPARE(found.size(), 1);
      QCOMPARE(found[0]->checkState(0) == Qt::Checked, f.ticked);
    }
    QVERIFY(WaitFor([&] { return pc.DecisionDialog() && pc.DecisionDialog()->RowCount() > 0; }, 60000));
    CCopyAskDialog* ask = pc.DecisionDialog();
    QCOMPARE(ask->RowCount(), 1);
    QCOMPARE(ask->List()->topLevelItem(0)->text(CCopyAskList::kColProcess),
             QStringLiteral("Copy to PC ") + QString::fromStdString(home + "/Docs/older.txt"));
    ask->List()->topLevelItem(0)->setSelected(true);
    ask->SetDecision(qcopy::kDecOverwrite);
    ask->accept();
    QVERIFY(WaitFor([&] { return restored.count() > 0; }, 60000));
    for (const auto& f : files) QCOMPARE(qtest::ReadFile(home + "/Docs/" + f.name), std::string(f.after));
  }

  // ZIP with Encrypt at the bar: the password is asked once the destination is chosen and
  // before anything is written; then the zip worker alone writes: the drive holds one
  // encrypted archive of the collected files and nothing else.
  void zipWithEncryptAsksThePasswordAndWritesOnlyTheArchive() {
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    const std::string stick = dir.MakeDir("STICK");
    dir.Write("STICK/readme.txt", "x");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", stick + "\n");
    CKORDEXDoc doc(dataFolder);
    AddResult(doc, dir.Write("home/a.txt", "alpha"));
    dir.Write("home/F/b.txt", "beta");
    AddResult(doc, dir / "home/F");
    CUSBControl bar(&doc, {});
    CCopyToUSBView view(&bar);
    bar.SetOptions({false, true, true, false});
    QSignalSpy finished(&bar, &CUSBControl::TransferFinished);
    QTest::mouseClick(bar.CopyButton(), Qt::LeftButton);
    QInputDialog* d = nullptr;
    QVERIFY(WaitFor([&] { return (d = bar.findChild<QInputDialog*>(QStringLiteral("Destination233"))) != nullptr; }));
    QVERIFY2(d->textValue().endsWith(QStringLiteral(".zip")), qPrintable(d->textValue()));
    const std::string archive = stick + "/set.zip";
    d->setTextValue(QString::fromStdString(archive));
    d->accept();
    QInputDialog* pw = nullptr;
    QVERIFY(WaitFor([&] { return (pw = bar.findChild<QInputDialog*>(QStringLiteral("Password215"))) != nullptr; }));
    QVERIFY(pw->isVisible());
    QVERIFY(!qplat::Exists(archive));  // nothing is written before the password is given
    pw->setTextValue(QStringLiteral("s3cret"));
    pw->accept();
    QVERIFY(WaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(bar.LastSummary().text, std::string(qtransfer::kTextCopyCompleted));
    QVERIFY(bar.LastSummary().verified);
    std::vector<qplat::SFileData> entries;
    qplat::ListFolder(stick, entries);
    QStringList names;
    for (const auto& e : entries) names << QString::fromStdString(e.name);
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("readme.txt"), QStringLiteral("set.zip")}));
    CZipReader zip;
    QCOMPARE(zip.Open(archive), int(kZipOk));
    std::map<std::string, std::int64_t> index;
    for (std::int64_t i = 0; i < zip.Count(); ++i) {
      const SZipEntry& e = zip.Entries()[std::size_t(i)];
      QVERIFY2(e.isFolder || e.encrypted, e.name.c_str());
      index[e.name] = i;
    }
    QVERIFY(index.count("a.txt") && index.count("F/b.txt") && index.count("tallow.log"));
    std::string bytes;
    QVERIFY(zip.ExtractToMemory(index["a.txt"], bytes) != kZipOk);  // no password: nothing
    zip.SetPassword("s3cret");
    QCOMPARE(zip.ExtractToMemory(index["a.txt"], bytes), int(kZipOk));
    QCOMPARE(bytes, std::string("alpha"));
    QCOMPARE(zip.ExtractToMemory(index["F/b.txt"], bytes), int(kZipOk));
    QCOMPARE(bytes, std::string("beta"));
  }

  // While a transfer runs (here: waiting for the decision on a file already on the drive),
  // "Copy to" does nothing: no destination is asked, the running transfer goes on as it was.
  void copyToWhileATransferRunsDoesNothing() {
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    const std::string stick = dir.MakeDir("STICK");
    dir.Write("STICK/set/a.txt", "old a on the drive");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", stick + "\n");
    CKORDEXDoc doc(dataFolder);
    AddResult(doc, dir.Write("home/a.txt", "new a"));
    AddResult(doc, dir.Write("home/b.txt", "new b"));
    CUSBControl bar(&doc, {});
    CCopyToUSBView view(&bar);
    QSignalSpy finished(&bar, &CUSBControl::TransferFinished);
    auto asking = [&] {
      for (QInputDialog* d : bar.findChildren<QInputDialog*>())
        if (d->isVisible()) return true;
      return false;
    };
    bar.CopyTo();
    QInputDialog* d = nullptr;
    QVERIFY(WaitFor([&] { return (d = bar.findChild<QInputDialog*>(QStringLiteral("Destination233"))) != nullptr; }));
    d->setTextValue(QString::fromStdString(stick + "/set"));
    d->accept();
    QVERIFY(WaitFor([&] { return view.DecisionDialog() && view.DecisionDialog()->RowCount() == 1; }, 60000));
    QVERIFY(bar.Busy());
    QVERIFY(!bar.CanCopy());
    QTest::mouseClick(bar.CopyButton(), Qt::LeftButton);
    bar.CopyTo();
    QTest::qWait(100);
    QVERIFY(!asking());
    QCOMPARE(bar.Destination(), QString::fromStdString(stick + "/set"));
    view.DecisionDialog()->reject();  // a.txt stays as the drive has it
    QVERIFY(WaitFor([&] { return finished.count() > 0; }, 60000));
    QCOMPARE(qtest::ReadFile(stick + "/set/a.txt"), std::string("old a on the drive"));
    QCOMPARE(qtest::ReadFile(stick + "/set/b.txt"), std::string("new b"));
    QVERIFY(!asking());
    QVERIFY(bar.CanCopy());  // over: "Copy to" works again
  }

  // A double-click on the chosen drive's button shows the drive in the active file pane.
  void doubleClickOnADriveShowsItInThePane() {
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    const std::string stick = dir.MakeDir("STICK");
    dir.Write("STICK/readme.txt", "x");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", stick + "\n");
    auto doc = std::make_unique<CKORDEXDoc>(dataFolder);
    doc->OnNewDocument();
    qtest::ScopedEnv homeEnv("HOME", dir.MakeDir("home"));
    auto frame = std::make_unique<CMainFrame>(doc.get());
    frame->resize(1200, 800);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    CUSBControl* bar = frame->USBControl();
    QVERIFY(bar);
    QCOMPARE(bar->DriveButtons().size(), 1);
    QCOMPARE(bar->SelectedRoot(), QString::fromStdString(stick));
    CExplorer* pane = frame->ActiveExplorer();
    QVERIFY(pane);
    QVERIFY(pane->CurrentFolder() != QString::fromStdString(stick));
    QTest::mouseDClick(bar->DriveButtons()[0], Qt::LeftButton);
    QVERIFY(WaitFor([&] { return frame->ActiveExplorer()->CurrentFolder() == QString::fromStdString(stick); }));
    QVERIFY(WaitListed(frame->ActiveExplorer()->List(), QString::fromStdString(stick)));
    frame.reset();
  }

  // "Safety Eject" asks the disk service (the fake UDisks2 on a private bus) to unmount the
  // volume and power the drive off; the panes leave the drive first; the button then reads
  // "Mount again", which mounts the volume through the service and brings the drive back.
  void safetyEjectThenMountAgainGoThroughTheDiskService() {
    qtest::ExfatVolume vol;
    if (!vol.Ok()) QSKIP(qPrintable(QString::fromStdString("no exFAT volume here: " + vol.Why())));
    qtest::PrivateSystemBus bus;
    if (!bus.Ok()) QSKIP(bus.Why().c_str());
    qtest::TempDir dir;
    const std::string dataFolder = dir.MakeDir("data");
    qtest::WriteFile(dataFolder + "/removable-drives.conf", vol.Path() + "\n");
    qtest::WriteFile(vol.Path() + "/readme.txt", "on the stick");
    CKORDEXDoc doc(dataFolder);
    QStringList leaving;
    STransferHost host;
    host.driveGoingAway = [&](const QString& root) { leaving << root; };
    CUSBControl bar(&doc, host);
    QCOMPARE(bar.SelectedRoot(), QString::fromStdString(vol.Path()));
    const qplat::SDriveInfo stick = bar.DriveList().SelectedButton()->info;
    const std::string block = stick.device.substr(5);
    QVERIFY(bus.StartUDisks({block + ":" + vol.Path() + ":Stick:real"}));
    auto mounted = [&] {
      for (const auto& m : qplat::ReadMounts())
        if (m.mountPoint == vol.Path()) return true;
      return false;
    };
    QCOMPARE(bar.EjectButton()->text(), QStringLiteral("Safety Eject"));
    QTest::mouseClick(bar.EjectButton(), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return bar.EjectButton()->text() == QStringLiteral("Mount again"); }, 30000));
    QCOMPARE(leaving, QStringList{QString::fromStdString(vol.Path())});
    QVERIFY(!mounted());
    QCOMPARE(bus.Calls(), (std::vector<std::string>{"Unmount " + block, "PowerOff Stick"}));
    QVERIFY(!bar.CopyButton()->isEnabled());
    QVERIFY(bar.EjectButton()->isEnabled());
    QVERIFY(bar.InfoText() != QString::fromLatin1(qtransfer::kTextPulledOut));  // ejected, not pulled out
    QTest::mouseClick(bar.EjectButton(), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return bar.EjectButton()->text() == QStringLiteral("Safety Eject"); }, 30000));
    QVERIFY(mounted());
    QCOMPARE(bus.Calls(), (std::vector<std::string>{"Unmount " + block, "PowerOff Stick", "Mount " + block}));
    QVERIFY(bar.CopyButton()->isEnabled());
    QCOMPARE(qtest::ReadFile(vol.Path() + "/readme.txt"), std::string("on the stick"));
  }
};

QTEST_MAIN(TstTransfer)
#include "tst_transfer.moc"
