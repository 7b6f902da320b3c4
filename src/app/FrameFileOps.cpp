// The main frame's file operations: shell operations, archives and opening files. Each runs
// on a worker thread behind a cancellable progress dialog; questions come back to this thread.
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include "app/CMainFrame.h"
#include "panes/PaneConstants.h"
#include "copyengine/CShellFileOp.h"
#include "copyengine/CZipTool.h"
#include "panes/ui/CExplorer.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CWorkRunner.h"

namespace {

// Archive questions asked on the window's thread; the password is handed to the archive
// layer only and never kept or shown.
class CArchiveBridge : public IArchiveCallback {
 public:
  explicit CArchiveBridge(CWorkRunner& runner) : m_Runner(runner) {}
  bool AskPassword(const std::string& prompt, std::string& password) override {
    QString typed;
    int ok = m_Runner.AskOnUi([&] {
      bool accepted = false;
      typed = QInputDialog::getText(m_Runner.Owner(), QStringLiteral("Encrypted File"), QString::fromStdString(prompt),
                                    QLineEdit::Password, QString(), &accepted);
      return accepted ? 1 : 0;
    });
    if (!ok) return false;
    password = typed.toStdString();
    typed.fill(QChar(0));
    return true;
  }
  bool Progress(std::uint64_t bytesDone) override {
    m_Runner.Report(m_Current, bytesDone, 0);
    return m_Runner.Cancelled();
  }
  QString m_Current;

 private:
  CWorkRunner& m_Runner;
};

}  // namespace

int CMainFrame::RunZip(const QString& archive, const QStringList& items, QWidget* owner) {
  if (archive.isEmpty() || items.isEmpty()) return 1;
  std::vector<std::string> paths;
  for (const QString& s : items) paths.push_back(s.toStdString());
  std::string lastMessage;
  int rc = CWorkRunner::Run(owner, QStringLiteral("Zip Files"), [&](CWorkRunner& r) {
    CArchiveBridge bridge(r);
    bridge.m_Current = archive;
    CZipTool tool(&bridge);
    tool.Start();
    tool.SetRootFolder(QFileInfo(items.first()).path().toStdString());
    int code = tool.Zip(archive.toStdString(), paths);
    lastMessage = tool.LastMessage();
    tool.Stop();
    return code;
  });
  if (rc != 0) {
    QMessageBox::warning(owner, QStringLiteral("Quillet"),
                         QString::fromStdString(ZipResultText(rc)) +
                             (lastMessage.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(lastMessage)));
  }
  OnShellChange(panes::kEvCreate, archive, QString());
  return rc;
}

int CMainFrame::RunUnzip(const QStringList& archives, const QString& folder, QWidget* owner) {
  if (archives.isEmpty() || folder.isEmpty()) return 1;
  std::string lastMessage;
  int rc = CWorkRunner::Run(owner, QStringLiteral("UnZip Files"), [&](CWorkRunner& r) {
    CArchiveBridge bridge(r);
    CZipTool tool(&bridge);
    tool.Start();
    int worst = 0;
    for (const QString& a : archives) {
      if (r.Cancelled()) break;
      bridge.m_Current = a;
      int code = tool.Unzip(CZipTool::kUnzipAll, a.toStdString(), folder.toStdString());
      if (code != 0 && worst == 0) {
        worst = code;
        lastMessage = tool.LastMessage();
      }
    }
    tool.Stop();
    return worst;
  });
  if (rc != 0) {
    QMessageBox::warning(owner, QStringLiteral("Quillet"),
                         QString::fromStdString(ZipResultText(rc)) +
                             (lastMessage.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(lastMessage)));
  }
  if (LeftExplorer()) LeftExplorer()->List()->Refresh();
  m_Right->List()->Refresh();
  return rc;
}

void CMainFrame::OpenPath(const QString& path, QWidget* owner) {
  // OpenItem falls back to the web browser when no program takes the type
  if (OpenItem(nullptr, path.toStdString()) <= 32)
    QMessageBox::warning(owner, QStringLiteral("Quillet"), QStringLiteral("No program opens ") + path);
}
