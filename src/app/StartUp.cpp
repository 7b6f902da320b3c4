#include "app/StartUp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/CKORDEXApp.h"
#include "app/CMainFrame.h"
#include "app/CSplashWindow.h"
#include "app/ScreenshotMode.h"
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

}  // namespace

int RunWindowed(int argc, char** argv) {
  QApplication app(argc, argv);
  InitResources();
  QApplication::setApplicationName(QStringLiteral("Quillet"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillet.svg")));
  const bool screenshot = ScreenshotRequested();
  CKORDEXApp theApp;
  CKORDEXDoc& doc = theApp.CreateDocument();
  CMainFrame frame(&doc);
  if (!screenshot && !qEnvironmentVariableIsSet("QUILLET_STARTUP_PROBE")) CSplashWindow::ShowSplash(&frame);
  if (screenshot) frame.resize(1280, 800);
  std::vector<std::string> args(argv + 1, argv + argc);
  theApp.StartFrame(frame, CKORDEXApp::ParseCommandLine(args));
  // a pane with no stored folder starts at home
  if (frame.LeftExplorer() && frame.LeftExplorer()->CurrentFolder().isEmpty())
    frame.LeftExplorer()->Navigate(QDir::homePath(), false);
  if (frame.RightExplorer()->CurrentFolder().isEmpty()) frame.RightExplorer()->Navigate(QDir::homePath(), false);
  // the copy picture shows a file going to another folder
  if (screenshot && qEnvironmentVariable("QUILLET_SCREENSHOT_KIND") == QLatin1String("copy") &&
      QFileInfo(QDir::homePath() + QStringLiteral("/Pictures")).isDir())
    frame.RightExplorer()->Navigate(QDir::homePath() + QStringLiteral("/Pictures"), false);
  if (frame.LeftExplorer()) frame.LeftExplorer()->Activate();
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
