#pragma once
// The desktop's "show in folder" target: org.freedesktop.FileManager1 on the session bus.
// Other programs (browsers' download lists, editors, portals) ask it to show folders and
// files; the request goes to the window through a callback. The name is taken only when no
// other file manager holds it, and is given up to one that asks for it later.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <functional>

class CFileManagerService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  // path: an existing local folder or file; showItem: select it in its folder.
  using ShowFn = std::function<void(const QString& path, bool showItem)>;
  explicit CFileManagerService(ShowFn show, QObject* parent = nullptr);
  ~CFileManagerService() override;

  // Takes the name on the bus (the session bus by default) when nobody holds it.
  bool Serve(const QDBusConnection& bus = QDBusConnection::sessionBus());
  bool IsServing() const { return m_Serving; }
  // True while an object of this process holds the name: asking the desktop's file manager
  // would then only come back here.
  static bool ServedHere();

  static constexpr const char* kService = "org.freedesktop.FileManager1";
  static constexpr const char* kPath = "/org/freedesktop/FileManager1";

 public slots:
  // Each shows the first of the URIs that is an existing local path; others are ignored.
  Q_SCRIPTABLE void ShowFolders(const QStringList& uris, const QString& startupId);
  Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId);
  // There is no properties window: the item is shown in its folder.
  Q_SCRIPTABLE void ShowItemProperties(const QStringList& uris, const QString& startupId);

 private:
  void Show(const QStringList& uris, bool items);
  void Stop();

  ShowFn m_Show;
  QDBusConnection m_Bus;
  bool m_Serving = false;
};
