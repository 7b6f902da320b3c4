// Drives that come and go. The platform's drive watch hears the mount table and the kernel's
// device events; the volumes are then compared with the ones known before and the panes told,
// and the drive control bar brings its buttons up to date. The bar and the two transfer views
// (copy to a drive, copy back to this computer) are set up here.
#include <QDir>
#include <QHBoxLayout>

#include "app/CMainFrame.h"
#include "panes/ui/CWorkRunner.h"
#include "app/CommandIds.h"
#include "collect/ui/CControlPanel.h"
#include "panes/PaneConstants.h"
#include "panes/ui/CExplorer.h"
#include "platform/FileSystem.h"
#include "platform/MountTable.h"
#include "platform/PathStyle.h"
#include "transfer/ui/CCopyToPCView.h"
#include "transfer/ui/CCopyToUSBView.h"
#include "transfer/ui/CUSBControl.h"

namespace {

QStringList UserVolumes() {
  QStringList v;
  for (const qplat::SMount& m : qplat::ReadMounts())
    if (qplat::IsUserVolume(m)) v << QString::fromStdString(m.mountPoint);
  return v;
}

}  // namespace

CMainFrame::~CMainFrame() {
  CControlPanel::SetCopyToHandler(nullptr);
  CWorkRunner::CancelAll();
  m_MountWatch.reset();
}

void CMainFrame::WatchMountTable() {
  m_Volumes = UserVolumes();
  m_MountWatch = std::make_unique<qplat::CDriveWatch>([this] {
    QMetaObject::invokeMethod(
        this, [this] { OnMountTableChanged(); }, Qt::QueuedConnection);
  });
}

void CMainFrame::OnMountTableChanged() {
  const QStringList now = UserVolumes();
  const QStringList before = m_Volumes;
  m_Volumes = now;
  for (const QString& v : before)
    if (!now.contains(v)) OnShellChange(panes::kEvDriveRemoved, v, QString());
  for (const QString& v : now)
    if (!before.contains(v)) OnShellChange(panes::kEvDriveAdded, v, QString());
}

void CMainFrame::CreateDriveControl() {
  STransferHost host;
  host.setLeftView = [this](int mode) { return SetLeftView(mode); };
  host.showPath = [this](const QString& path) { NavigateActive(path, qplat::IsFile(path.toStdString())); };
  host.driveChanged = [this](bool added, const QString& root) {
    // volumes below the usual mount folders reach the panes through the mount table already
    if (!m_Volumes.contains(root))
      OnShellChange(added ? panes::kEvDriveAdded : panes::kEvDriveRemoved, root, QString());
  };
  host.driveGoingAway = [this](const QString& root) {
    // panes leave the drive before it goes, so that nothing of it is held open
    for (panes::EPane side : {panes::EPane::Left, panes::EPane::Right}) {
      CExplorer* e = side == panes::EPane::Left ? LeftExplorer() : RightExplorer();
      if (e && qplat::PathIsWithin(e->CurrentFolder().toStdString(), root.toStdString()))
        NavigatePane(side, QDir::homePath());
    }
  };
  host.statusText = [this](const QString& text) { SetStatusText(text); };
  auto* lay = new QHBoxLayout(m_DriveBarPlace);
  lay->setContentsMargins(0, 0, 0, 0);
  m_USBControl = new CUSBControl(m_Doc, host, m_DriveBarPlace);
  lay->addWidget(m_USBControl);
  // "Copy to" of the collect view: the drive bar carries the collected selection
  CControlPanel::SetCopyToHandler([this](QWidget*) {
    if (!m_USBControl) return;
    if (!m_USBControl->CanCopy()) {
      SetStatusText(m_USBControl->Busy() ? tr("Copy to: a transfer is already running.")
                                         : tr("Copy to: no drive to copy to."));
      return;
    }
    m_USBControl->CopyTo();
  });
  RegisterLeftView(kViewCopyToDrive, [](CMainFrame* f) -> QWidget* { return new CCopyToUSBView(f->USBControl()); });
  RegisterLeftView(kViewCopyToComputer, [](CMainFrame* f) -> QWidget* {
    const QString start = f->USBControl() ? f->USBControl()->SelectedRoot() : QString();
    return new CCopyToPCView(f->Doc(), start, QDir::homePath());
  });
}
