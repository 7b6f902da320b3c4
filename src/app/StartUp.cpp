#include "app/StartUp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "QuilletVersion.h"
#include "app/CFileManagerService.h"
#include "app/CKORDEXApp.h"
#include "app/CMainFrame.h"
#include "app/CSplashWindow.h"
#include "app/ScreenshotMode.h"
#include "app/Translations.h"
#include "app/UiProbe.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CExplorer.h"

static void InitResources() { Q_INIT_RESOURCE(quillet); }

namespace {

// Milliseconds since the process started (from the kernel's process table).
double ProcessAgeMs() {
  std::ifstream stat("/proc/self/stat"), up("/proc/uptime");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(all.substr(close + 2));
  std::string f;
  unsigned long long start = 0;
  for (int i = 3; i <= 22 && fields >> f; ++i)
    if (i == 22) start = std::stoull(f);
  double uptime = 0;
  up >> uptime;
  return (uptime - static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// QUILLET_STARTUP_PROBE: prints the time to the first painted main window and quits.
class CStartupProbe : public QObject {
 public:
  explicit CStartupProbe(QWidget* frame) : m_Frame(frame) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !m_Done && o->isWidgetType() && static_cast<QWidget*>(o)->window() == m_Frame) {
      m_Done = true;
      QTimer::singleShot(0, qApp, [] {
        std::printf("start-up to painted window: %.0f ms\n", ProcessAgeMs());
        std::fflush(stdout);
        qApp->quit();
      });
    }
    return QObject::eventFilter(o, e);
  }

 private:
  QWidget* m_Frame;
  bool m_Done = false;
};

// The folder named on the command line (a path or a file: URL, as a desktop hands it
// over); a file is shown selected in its folder. Empty when there is none.
QString StartPath(const std::vector<std::string>& args, bool& showItem) {
  for (const std::string& a : args) {
    QString arg = QString::fromLocal8Bit(a.c_str());
    if (arg.startsWith(QLatin1String("file:"))) {
      const QUrl url(arg);
      if (!url.isLocalFile()) continue;
      arg = url.toLocalFile();
    }
    const QFileInfo info(arg);
    if (!info.exists()) continue;
    showItem = !info.isDir();
    return info.absoluteFilePath();
  }
  return {};
}

}  // namespace

void ShowRequestedPath(CMainFrame& frame, const QString& path, bool showItem) {
  CExplorer* pane = frame.ActiveExplorer() ? frame.ActiveExplorer() : frame.RightExplorer();
  pane->Navigate(path, showItem);
  if (frame.isMinimized()) frame.showNormal();
  frame.raise();
  frame.activateWindow();
}

int RunWindowed(int argc, char** argv) {
  QApplication app(argc, argv);
  InitResources();
  QApplication::setApplicationName(QStringLiteral("Quillet"));
  QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
  // lets the desktop (Wayland above all) match the window to its entry and icon
  QGuiApplication::setDesktopFileName(QStringLiteral(QUILLET_APP_ID));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillet.svg")));
  // the user's language, where there is a translation for it
  InstallTranslations(app, QLocale::system(), TranslationFolders());
  const bool screenshot = ScreenshotRequested();
  CKORDEXApp theApp;
  CKORDEXDoc& doc = theApp.CreateDocument();
  CMainFrame frame(&doc);
  if (!screenshot && !qEnvironmentVariableIsSet("QUILLET_STARTUP_PROBE")) CSplashWindow::ShowSplash(&frame);
  if (screenshot) frame.resize(1280, 800);
  std::vector<std::string> args(argv + 1, argv + argc);
  const SCommandLine commandLine = CKORDEXApp::ParseCommandLine(args);
  theApp.StartFrame(frame, commandLine);
  // a pane with no stored folder starts at home
  if (frame.LeftExplorer() && frame.LeftExplorer()->CurrentFolder().isEmpty())
    frame.LeftExplorer()->Navigate(QDir::homePath(), false);
  if (frame.RightExplorer()->CurrentFolder().isEmpty()) frame.RightExplorer()->Navigate(QDir::homePath(), false);
  bool showItem = false;
  const QString startPath = StartPath(commandLine.m_Other, showItem);
  if (!startPath.isEmpty()) {
    CExplorer* pane = frame.LeftExplorer() ? frame.LeftExplorer() : frame.RightExplorer();
    pane->Navigate(startPath, showItem);
  }
  // "show in folder" requests of other programs come here when no other file manager serves them
  CFileManagerService fileManager([&frame](const QString& path, bool item) { ShowRequestedPath(frame, path, item); });
  if (!screenshot && !qEnvironmentVariableIsSet("QUILLET_STARTUP_PROBE"))
    QTimer::singleShot(0, &frame, [&fileManager] { fileManager.Serve(); });
  // the copy picture shows a file going to another folder
  if (screenshot && qEnvironmentVariable("QUILLET_SCREENSHOT_KIND") == QLatin1String("copy") &&
      QFileInfo(QDir::homePath() + QStringLiteral("/Pictures")).isDir())
    frame.RightExplorer()->Navigate(QDir::homePath() + QStringLiteral("/Pictures"), false);
  if (frame.LeftExplorer()) frame.LeftExplorer()->Activate();
  StartUiProbe(&frame);
  CStartupProbe probe(&frame);
  if (qEnvironmentVariableIsSet("QUILLET_STARTUP_PROBE")) qApp->installEventFilter(&probe);
  if (screenshot) {
    frame.showNormal();
    frame.resize(1280, 800);
    // no window manager hands out the focus under a bare X server
    QApplication::setActiveWindow(&frame);
    if (frame.LeftExplorer()) frame.LeftExplorer()->Activate();
    StartScreenshot(&frame);
  }
  const int rc = app.exec();
  theApp.ExitInstance();
  return rc;
}
