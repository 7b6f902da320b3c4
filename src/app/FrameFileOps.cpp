// The main frame's file operations: archives and opening files. Archives are packed and
// extracted in the background with their progress in the operations panel; the password
// question is asked in a dialog that leaves the window running.
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "app/CMainFrame.h"
#include "panes/PaneConstants.h"
#include "copyengine/CShellFileOp.h"
#include "copyengine/CZipTool.h"
#include "panes/ui/CExplorer.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CWorkRunner.h"
#include "platform/Launcher.h"

namespace {

// Archive questions for the user; the password is handed to the archive layer only and
// never kept or shown.
class CArchiveBridge : public IArchiveCallback {
 public:
  explicit CArchiveBridge(CWorkRunner& runner) : m_Runner(runner) {}
  bool AskPassword(const std::string& prompt, std::string& password) override {
    return m_Runner.AskText(QCoreApplication::translate("CMainFrame", "Encrypted File"), QString::fromStdString(prompt),
                            true, password);
  }
  bool Progress(std::uint64_t bytesDone) override {
    m_Runner.Report(m_Current, bytesDone, 0);
    return m_Runner.Cancelled();
  }
  QString m_Current;

 private:
  CWorkRunner& m_Runner;
};

QString ArchiveFailure(int rc, const std::string& lastMessage) {
  return QString::fromStdString(ZipResultText(rc)) +
         (lastMessage.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(lastMessage));
}

}  // namespace

void CMainFrame::RunZip(const QString& archive, const QStringList& items, QWidget* owner) {
  if (archive.isEmpty() || items.isEmpty()) return;
  std::vector<std::string> paths;
  for (const QString& s : items) paths.push_back(s.toStdString());
  auto lastMessage = std::make_shared<std::string>();
  const std::string root = QFileInfo(items.first()).path().toStdString();
  auto work = [archive, paths, root, lastMessage](CWorkRunner& r) {
    CArchiveBridge bridge(r);
    bridge.m_Current = archive;
    CZipTool tool(&bridge);
    tool.Start();
    tool.SetRootFolder(root);
    int code = tool.Zip(archive.toStdString(), paths);
    *lastMessage = tool.LastMessage();
    tool.Stop();
    return code;
  };
  QPointer<QWidget> from(owner);
  CWorkRunner::Start(owner, tr("Zip Files ") + QFileInfo(archive).fileName(), archive, work,
                     [this, from, archive, lastMessage](int rc) {
                       if (rc != 0)
                         CWorkRunner::ShowNotice(from, QStringLiteral("Quillet"), ArchiveFailure(rc, *lastMessage));
                       OnShellChange(panes::kEvCreate, archive, QString());
                     });
}

void CMainFrame::RunUnzip(const QStringList& archives, const QString& folder, QWidget* owner) {
  if (archives.isEmpty() || folder.isEmpty()) return;
  auto lastMessage = std::make_shared<std::string>();
  auto work = [archives, folder, lastMessage](CWorkRunner& r) {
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
        *lastMessage = tool.LastMessage();
      }
    }
    tool.Stop();
    return worst;
  };
  QPointer<QWidget> from(owner);
  CWorkRunner::Start(owner, tr("UnZip Files ") + QFileInfo(archives.first()).fileName(), folder, work,
                     [this, from, lastMessage](int rc) {
                       if (rc != 0)
                         CWorkRunner::ShowNotice(from, QStringLiteral("Quillet"), ArchiveFailure(rc, *lastMessage));
                       if (LeftExplorer()) LeftExplorer()->List()->Refresh();
                       m_Right->List()->Refresh();
                     });
}

namespace {

// Opens documents only: a program file reaching OpenItem here is never run (the window asks
// about programs itself, before).
class CNoRun : public IShellOpCallback {
 public:
  int ConfirmRun(const std::string&, bool) override { return kRunCancel; }
};

void OpenNotice(QWidget* owner, int rc, const QString& path) {
  if (rc > 32) return;
  CWorkRunner::ShowNotice(owner, QStringLiteral("Quillet"),
                          rc == 2 ? QCoreApplication::translate("CMainFrame", "The file is gone: ") + path
                                  : QCoreApplication::translate("CMainFrame", "No program opens ") + path);
}

}  // namespace

void CMainFrame::OpenPath(const QString& path, QWidget* owner) {
  const std::string p = path.toStdString();
  if (!qplat::IsProgramFile(p)) {
    // OpenItem falls back to the web browser when no program takes the type
    CNoRun noRun;
    OpenNotice(owner, OpenItem(&noRun, p), path);
    return;
  }
  // A program is run only when the user says so; one on a stick or another volume says where
  // it lies, since such volumes mark every file executable and a program can pass for a photo.
  QString text =
      tr("\"%1\" is a program.\n\nDo you want to run it, or open it as text?").arg(QFileInfo(path).fileName());
  if (!qplat::InProgramPlace(p))
    text += tr("\n\nIt lies on a removable drive or another volume (%1). Run it only if you "
               "know where it came from.")
                .arg(QFileInfo(path).absolutePath());
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Run Program"), text, QMessageBox::NoButton,
                              owner ? owner->window() : this);
  box->setObjectName(QStringLiteral("RunProgramQuestion"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* run = box->addButton(tr("&Run"), QMessageBox::AcceptRole);
  QPushButton* asText = box->addButton(tr("Open as &Text"), QMessageBox::ActionRole);
  QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  QPointer<QWidget> from(owner);
  connect(box, &QMessageBox::buttonClicked, this, [from, path, run, asText](QAbstractButton* b) {
    const std::string file = path.toStdString();
    if (b == run) {
      if (qplat::StartProgram(file, {}) != 0) OpenNotice(from, 2, path);
    } else if (b == asText) {
      const int err = qplat::OpenAsText(file);
      if (err != 0)
        CWorkRunner::ShowNotice(from, QStringLiteral("Quillet"), tr("No text editor is set up to open ") + path);
    }
  });
  box->open();
}
