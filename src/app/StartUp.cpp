#include "app/StartUp.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>
#include <memory>

#include "app/CMainFrame.h"
#include "app/CSplashWindow.h"
#include "app/ScreenshotMode.h"
#include "document/CKORDEXDoc.h"

static void InitResources() { Q_INIT_RESOURCE(quillet); }

int RunWindowed(int argc, char** argv) {
  QApplication app(argc, argv);
  InitResources();
  QApplication::setApplicationName(QStringLiteral("Quillet"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillet.svg")));
  const bool screenshot = ScreenshotRequested();
  auto doc = std::make_unique<CKORDEXDoc>();
  doc->OnNewDocument();
  CMainFrame frame(doc.get());
  if (!screenshot) CSplashWindow::ShowSplash(&frame);
  const QString left = QString::fromStdString(doc->m_LeftPath);
  const QString right = QString::fromStdString(doc->m_RightPath);
  frame.NavigatePane(0, left.isEmpty() ? QDir::homePath() : left, !left.isEmpty());
  frame.NavigatePane(1, right.isEmpty() ? QDir::homePath() : right, !right.isEmpty());
  if (screenshot) {
    frame.resize(1280, 800);
    frame.show();
    StartScreenshot(&frame);
  } else {
    frame.showMaximized();
  }
  frame.setWindowTitle(QStringLiteral("Quillet"));
  const int rc = app.exec();
  return rc;
}
