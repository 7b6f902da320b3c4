// The mount table watched for drives that come and go. The kernel marks the open table with
// an urgent-data event whenever a mount is added or removed; the volumes are then compared
// with the ones known before.
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "app/CMainFrame.h"
#include "panes/ui/CWorkRunner.h"
#include "panes/PaneConstants.h"
#include "platform/MountTable.h"

namespace {

QStringList UserVolumes() {
  QStringList v;
  for (const qplat::SMount& m : qplat::ReadMounts())
    if (qplat::IsUserVolume(m)) v << QString::fromStdString(m.mountPoint);
  return v;
}

}  // namespace

CMainFrame::~CMainFrame() {
  CWorkRunner::CancelAll();
  delete m_MountNotifier;
  if (m_MountFd >= 0) ::close(m_MountFd);
}

void CMainFrame::WatchMountTable() {
  m_Volumes = UserVolumes();
  m_MountFd = ::open(qplat::kMountTablePath, O_RDONLY | O_CLOEXEC);
  if (m_MountFd < 0) return;
  m_MountNotifier = new QSocketNotifier(m_MountFd, QSocketNotifier::Exception, this);
  connect(m_MountNotifier, &QSocketNotifier::activated, this, [this] { OnMountTableChanged(); });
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
