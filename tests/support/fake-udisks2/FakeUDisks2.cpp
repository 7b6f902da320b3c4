// A small stand-in for the UDisks2 disk service, on whatever bus DBUS_SYSTEM_BUS_ADDRESS
// names, so that the drive facility's calls and their failures go over real D-Bus.
//   fake_udisks2 --log FILE --block NAME:MOUNTPOINT:DRIVE[:FLAGS] ...
// FLAGS (comma-separated): busy (Unmount fails as a busy device does), real (Unmount and
// Mount really unmount and mount the volume with exfat-fuse), nopower (PowerOff fails), slow
// (PowerOff takes a second and a half, as a drive spinning down does).
// Every call is appended to the log as one line; "ready" goes to stdout once the name is owned.
#include <sys/mount.h>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QVariantMap>
#include <cstdio>

namespace {

QString g_Log;

void Note(const QString& line) {
  QFile f(g_Log);
  if (f.open(QIODevice::Append)) f.write((line + '\n').toUtf8());
}

struct SBlock {
  QString name, mountPoint, drive;
  QStringList flags;
};

}  // namespace

// An exported object: QtDBus hands the call's context to it, not to its adaptors.
class CObject : public QObject, public QDBusContext {
  Q_OBJECT
 public:
  using QObject::QObject;
  void Fail(const QString& name, const QString& text) { sendErrorReply(name, text); }
};

class CBlockAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Block")
  Q_PROPERTY(QDBusObjectPath Drive READ Drive)
 public:
  CBlockAdaptor(QObject* parent, const SBlock& b) : QDBusAbstractAdaptor(parent), m_B(b) {}
  QDBusObjectPath Drive() const { return QDBusObjectPath("/org/freedesktop/UDisks2/drives/" + m_B.drive); }

 private:
  SBlock m_B;
};

class CFilesystemAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Filesystem")
 public:
  CFilesystemAdaptor(QObject* parent, const SBlock& b) : QDBusAbstractAdaptor(parent), m_B(b) {}

 public slots:
  void Unmount(const QVariantMap&) {
    Note("Unmount " + m_B.name);
    if (m_B.flags.contains("busy")) {
      static_cast<CObject*>(parent())->Fail("org.freedesktop.UDisks2.Error.DeviceBusy",
                                            "Error unmounting /dev/" + m_B.name + ": target is busy");
      return;
    }
    if (m_B.flags.contains("real") && umount2(m_B.mountPoint.toLocal8Bit().constData(), 0) != 0 &&
        umount2(m_B.mountPoint.toLocal8Bit().constData(), MNT_DETACH) != 0)
      static_cast<CObject*>(parent())->Fail("org.freedesktop.UDisks2.Error.Failed", "Error unmounting: cannot unmount");
  }
  QString Mount(const QVariantMap&) {
    Note("Mount " + m_B.name);
    if (m_B.flags.contains("real")) {
      const int rc = QProcess::execute("mount.exfat-fuse", {"/dev/" + m_B.name, m_B.mountPoint});
      if (rc != 0) static_cast<CObject*>(parent())->Fail("org.freedesktop.UDisks2.Error.Failed", "Error mounting");
    }
    return m_B.mountPoint;
  }

 private:
  SBlock m_B;
};

class CDriveAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Drive")
 public:
  CDriveAdaptor(QObject* parent, const SBlock& b) : QDBusAbstractAdaptor(parent), m_B(b) {}

 public slots:
  void PowerOff(const QVariantMap&) {
    Note("PowerOff " + m_B.drive);
    if (m_B.flags.contains("slow")) QThread::msleep(1500);
    if (m_B.flags.contains("nopower"))
      static_cast<CObject*>(parent())->Fail("org.freedesktop.UDisks2.Error.Failed",
                                            "Error powering off drive: not supported");
  }

 private:
  SBlock m_B;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QList<SBlock> blocks;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--log") g_Log = args[i + 1];
    if (args[i] == "--block") {
      const QStringList p = args[i + 1].split(':');
      if (p.size() < 3) return 2;
      blocks.push_back({p[0], p[1], p[2], p.size() > 3 ? p[3].split(',') : QStringList()});
    }
  }
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "no bus\n");
    return 1;
  }
  for (const SBlock& b : blocks) {
    auto* block = new CObject(&app);
    new CBlockAdaptor(block, b);
    new CFilesystemAdaptor(block, b);
    bus.registerObject("/org/freedesktop/UDisks2/block_devices/" + b.name, block, QDBusConnection::ExportAdaptors);
    auto* drive = new CObject(&app);
    new CDriveAdaptor(drive, b);
    bus.registerObject("/org/freedesktop/UDisks2/drives/" + b.drive, drive, QDBusConnection::ExportAdaptors);
  }
  if (!bus.registerService("org.freedesktop.UDisks2")) {
    std::fprintf(stderr, "name taken\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "FakeUDisks2.moc"
