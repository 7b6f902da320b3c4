#include "app/StartUp.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <string>
#include <vector>

#include "app/CKORDEXApp.h"
#include "app/CMainFrame.h"
#include "app/CSplashWindow.h"
#include "app/ScreenshotMode.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CExplorer.h"

static void InitResources() { Q_INIT_RESOURCE(quillet); }

int RunWindowed(int argc, char** argv) {
  QApplication app(argc, argv);
  InitResources();
  QApplication::setApplicationName(QStringLiteral("Quillet"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillet.svg")));
  const bool screenshot = ScreenshotRequested();
  CKORDEXApp theApp;
  CKORDEXDoc& doc = theApp.CreateDocument();
  CMainFrame frame(&doc);
  if (!screenshot) CSplashWindow::ShowSplash(&frame);
  if (screenshot) frame.resize(1280, 800);
  std::vector<std::string> args(argv + 1, argv + argc);
  theApp.StartFrame(frame, CKORDEXApp::ParseCommandLine(args));
  // a pane with no stored folder starts at home
  if (frame.LeftExplorer() && frame.LeftExplorer()->CurrentFolder().isEmpty())
    frame.LeftExplorer()->Navigate(QDir::homePath(), false);
  if (frame.RightExplorer()->CurrentFolder().isEmpty()) frame.RightExplorer()->Navigate(QDir::homePath(), false);
  if (frame.LeftExplorer()) frame.LeftExplorer()->Activate();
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
