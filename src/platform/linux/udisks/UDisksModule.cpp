// The UDisks2 calls of the drive facility, over the system bus with QtDBus (see
// platform/linux/UDisks.h for why they are a module of their own).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUuid>
#include <QVariantMap>
#include <cstdlib>

#include "platform/Drives.h"
#include "platform/linux/UDisks.h"

namespace qplat::detail {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";

// The system bus's address: the environment's, else the standard socket. It is read for
// every operation (the D-Bus library would keep the first one it saw for the process).
QString SystemBusAddress() {
  const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return env && *env ? QString::fromLocal8Bit(env) : QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
}

// A private connection to the system bus for one operation.
class CSystemBus {
 public:
  CSystemBus()
      : m_Name(QStringLiteral("quillet-drives-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
        m_Bus(QDBusConnection::connectToBus(SystemBusAddress(), m_Name)) {}
  ~CSystemBus() { QDBusConnection::disconnectFromBus(m_Name); }
  QDBusConnection& Bus() { return m_Bus; }

 private:
  QString m_Name;
  QDBusConnection m_Bus;
};

constexpr int kCallTimeoutMs = 60000;  // unmounting flushes the drive, which can take a while

int Outcome(const QDBusMessage& reply, std::string& message) {
  if (reply.type() != QDBusMessage::ErrorMessage) return kDriveOk;
  const QString name = reply.errorName();
  if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
      name == QLatin1String("org.freedesktop.DBus.Error.NoServer") ||
      name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) {
    message = kTextNoUDisks;
    return kDriveNoService;
  }
  if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
      name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
      name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface")) {
    message = "The system's disk service does not know this drive.";
    return kDriveNotFound;
  }
  message = reply.errorMessage().toStdString();
  if (message.empty()) message = name.toStdString();
  return kDriveRefused;
}

QDBusMessage Call(QDBusConnection& bus, const QString& object, const char* interface, const char* method,
                  const QVariantList& args) {
  QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kService), object, QString::fromLatin1(interface),
                                                  QString::fromLatin1(method));
  m.setArguments(args);
  return bus.call(m, QDBus::Block, kCallTimeoutMs);
}

int Eject(const std::string& blockObject, bool powerOff, std::string& message) {
  CSystemBus bus;
  if (!bus.Bus().isConnected()) {
    message = kTextNoUDisks;
    return kDriveNoService;
  }
  const QString object = QString::fromStdString(blockObject);
  // the drive object is asked for before unmounting: some services drop it soon after
  const QDBusMessage prop = Call(bus.Bus(), object, "org.freedesktop.DBus.Properties", "Get",
                                 {QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive")});
  QDBusMessage reply = Call(bus.Bus(), object, "org.freedesktop.UDisks2.Filesystem", "Unmount", {QVariantMap()});
  const int rc = Outcome(reply, message);
  if (rc != kDriveOk || !powerOff) return rc;
  if (prop.type() != QDBusMessage::ReplyMessage || prop.arguments().isEmpty()) return kDriveOk;
  const QVariant v = prop.arguments().first().value<QDBusVariant>().variant();
  const QString driveObject = v.value<QDBusObjectPath>().path();
  if (driveObject.isEmpty() || driveObject == QLatin1String("/")) return kDriveOk;
  reply = Call(bus.Bus(), driveObject, "org.freedesktop.UDisks2.Drive", "PowerOff", {QVariantMap()});
  std::string why;
  if (Outcome(reply, why) != kDriveOk)
    message = "The volume is unmounted and can be taken out; the drive could not be switched off: " + why;
  return kDriveOk;
}

int Mount(const std::string& blockObject, std::string& root, std::string& message) {
  CSystemBus bus;
  if (!bus.Bus().isConnected()) {
    message = kTextNoUDisks;
    return kDriveNoService;
  }
  const QDBusMessage reply = Call(bus.Bus(), QString::fromStdString(blockObject), "org.freedesktop.UDisks2.Filesystem",
                                  "Mount", {QVariantMap()});
  const int rc = Outcome(reply, message);
  if (rc == kDriveOk && !reply.arguments().isEmpty()) root = reply.arguments().first().toString().toStdString();
  return rc;
}

constexpr SUDisksCalls kCalls{kUDisksCallsVersion, &Eject, &Mount};

}  // namespace

}  // namespace qplat::detail

extern "C" __attribute__((visibility("default"))) const qplat::detail::SUDisksCalls* quillet_udisks_calls() {
  return &qplat::detail::kCalls;
}
