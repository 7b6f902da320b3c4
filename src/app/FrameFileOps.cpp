// The main frame's file operations: shell operations, archives and opening files.
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "app/CMainFrame.h"

int CMainFrame::RunShellOp(EShellOp, const QStringList&, const QString&, unsigned, QWidget* owner) {
  QMessageBox::information(owner, QStringLiteral("Quillet"), QStringLiteral("File operations are not available yet."));
  return 1;
}

int CMainFrame::RunZip(const QString&, const QStringList&, QWidget* owner) {
  QMessageBox::information(owner, QStringLiteral("Quillet"), QStringLiteral("Archives are not available yet."));
  return 1;
}

int CMainFrame::RunUnzip(const QStringList&, const QString&, QWidget* owner) {
  QMessageBox::information(owner, QStringLiteral("Quillet"), QStringLiteral("Archives are not available yet."));
  return 1;
}

void CMainFrame::OpenPath(const QString& path, QWidget*) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
