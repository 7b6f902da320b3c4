#include "app/CFileManagerService.h"

#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QUrl>
#include <atomic>

namespace {
std::atomic<int> g_Serving{0};

// The local path of a URI from another program, or empty. Anything on the bus may call, so
// only file: URLs (or absolute paths) naming something that exists are taken.
QString LocalPath(const QString& uri) {
  QString path;
  if (uri.startsWith(QLatin1Char('/'))) {
    path = uri;
  } else {
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) return {};
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return {};
    path = url.toLocalFile();
  }
  if (path.contains(QChar(0)) || !QFileInfo(path).isAbsolute()) return {};
  const QFileInfo info(path);
  if (!info.exists()) return {};
  return info.absoluteFilePath();
}
}  // namespace

CFileManagerService::CFileManagerService(ShowFn show, QObject* parent)
    : QObject(parent), m_Show(std::move(show)), m_Bus(QString()) {}

CFileManagerService::~CFileManagerService() { Stop(); }

bool CFileManagerService::ServedHere() { return g_Serving.load() > 0; }

bool CFileManagerService::Serve(const QDBusConnection& bus) {
  if (m_Serving || !bus.isConnected() || !bus.interface()) return m_Serving;
  m_Bus = bus;
  if (!m_Bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportScriptableSlots)) return false;
  // no queueing: a file manager that starts later may take the name over
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> r =
      m_Bus.interface()->registerService(QString::fromLatin1(kService), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::AllowReplacement);
  if (!r.isValid() || r.value() != QDBusConnectionInterface::ServiceRegistered) {
    m_Bus.unregisterObject(QString::fromLatin1(kPath));
    return false;
  }
  m_Serving = true;
  ++g_Serving;
  connect(m_Bus.interface(), &QDBusConnectionInterface::serviceUnregistered, this, [this](const QString& name) {
    if (name == QLatin1String(kService) && m_Serving) {
      m_Serving = false;
      --g_Serving;
      m_Bus.unregisterObject(QString::fromLatin1(kPath));
    }
  });
  return true;
}

void CFileManagerService::Stop() {
  if (!m_Serving) return;
  m_Serving = false;
  --g_Serving;
  if (m_Bus.isConnected()) {
    m_Bus.interface()->unregisterService(QString::fromLatin1(kService));
    m_Bus.unregisterObject(QString::fromLatin1(kPath));
  }
}

void CFileManagerService::Show(const QStringList& uris, bool items) {
  for (const QString& uri : uris) {
    const QString path = LocalPath(uri);
    if (path.isEmpty()) continue;
    // a folder asked for as a folder is opened; anything else is selected in its folder
    const bool item = items || !QFileInfo(path).isDir();
    if (m_Show) m_Show(path, item && path != QLatin1String("/"));
    return;
  }
}

void CFileManagerService::ShowFolders(const QStringList& uris, const QString&) { Show(uris, false); }
void CFileManagerService::ShowItems(const QStringList& uris, const QString&) { Show(uris, true); }
void CFileManagerService::ShowItemProperties(const QStringList& uris, const QString&) { Show(uris, true); }
