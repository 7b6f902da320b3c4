// The main frame's shell operations: copy, move, delete to the Trash and rename of path lists,
// on a worker thread behind a cancellable progress dialog; replace questions and errors are
// asked in dialogs on this thread, and what changed reaches both panes.
#include <QMessageBox>
#include <QPushButton>
#include <mutex>
#include <vector>

#include "app/CMainFrame.h"
#include "panes/PaneConstants.h"
#include "copyengine/CShellFileOp.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CExplorer.h"
#include "panes/ui/CWorkRunner.h"
#include "platform/FileSystem.h"

using namespace panes;  // the shell change events

namespace {

// More changes than this refresh the panes whole instead of row by row.
constexpr size_t kMaxSingleChanges = 200;

struct SChange {
  unsigned function;
  std::string source, target;
};

class CShellBridge : public IShellOpCallback {
 public:
  explicit CShellBridge(CWorkRunner& runner) : m_Runner(runner) {}

  bool Progress(const std::string& current, std::uint64_t done, std::uint64_t total) override {
    m_Runner.Report(QString::fromStdString(current), done, total);
    return !m_Runner.Cancelled();
  }

  int Confirm(int kind, const std::string& source, const std::string& target) override {
    // moving to the Trash can be undone there, so it is not asked about
    if (kind == kConfirmTrash) return kAnswerYes;
    if (m_YesToAll) return kAnswerYes;
    const QString text = kind == kConfirmReplace
                             ? QStringLiteral("\"%1\" already exists.\n\nReplace it with \"%2\"?")
                                   .arg(QString::fromStdString(target), QString::fromStdString(source))
                             : QStringLiteral("Delete \"%1\" for good? It cannot be restored.").arg(QString::fromStdString(source));
    int answer = m_Runner.AskOnUi([&] {
      QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton, m_Runner.Owner());
      QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
      QPushButton* all = box.addButton(QStringLiteral("Yes to &All"), QMessageBox::YesRole);
      QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
      box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
      box.setDefaultButton(no);
      box.exec();
      if (box.clickedButton() == yes) return kAnswerYes;
      if (box.clickedButton() == all) return kAnswerYesToAll;
      if (box.clickedButton() == no) return kAnswerNo;
      return kAnswerCancel;
    });
    if (answer == kAnswerYesToAll) m_YesToAll = true;
    return answer;
  }

  int Error(int code, const std::string& path, const std::string& text) override {
    (void)code;
    return m_Runner.AskOnUi([&] {
      QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                      QString::fromStdString(path) + QStringLiteral("\n\n") + QString::fromStdString(text),
                      QMessageBox::NoButton, m_Runner.Owner());
      QPushButton* retry = box.addButton(QStringLiteral("&Retry"), QMessageBox::AcceptRole);
      QPushButton* skip = box.addButton(QStringLiteral("&Skip"), QMessageBox::ActionRole);
      box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
      box.exec();
      if (box.clickedButton() == retry) return kAnswerRetry;
      if (box.clickedButton() == skip) return kAnswerNo;
      return kAnswerCancel;
    });
  }

  void Done(unsigned function, const std::string& source, const std::string& target) override {
    std::lock_guard lock(m_Mutex);
    m_Changes.push_back({function, source, target});
  }

  std::vector<SChange> TakeChanges() {
    std::lock_guard lock(m_Mutex);
    return std::move(m_Changes);
  }

 private:
  CWorkRunner& m_Runner;
  bool m_YesToAll = false;
  std::mutex m_Mutex;
  std::vector<SChange> m_Changes;
};

}  // namespace

int CMainFrame::RunShellOp(EShellOp op, const QStringList& sources, const QString& target, unsigned flags,
                           QWidget* owner) {
  if (sources.isEmpty()) return 1;
  static const char* const titles[] = {"Copying...", "Moving...", "Moving to the Trash...", "Renaming..."};
  const QString title = QString::fromLatin1(titles[static_cast<int>(op)]);
  std::vector<SChange> changes;
  bool aborted = false;
  const int rc = CWorkRunner::Run(owner, title, [&](CWorkRunner& r) {
    CShellBridge bridge(r);
    CShellFileOp shell(&bridge);
    shell.SetFlags(flags);
    for (const QString& s : sources) shell.Add(CShellFileOp::kSourceList, s.toStdString());
    if (!target.isEmpty()) shell.Add(CShellFileOp::kTargetList, target.toStdString());
    int code = 0;
    switch (op) {
      case EShellOp::Copy: code = shell.Copy(); break;
      case EShellOp::Move: code = shell.Move(); break;
      case EShellOp::Delete: code = shell.Delete(); break;
      case EShellOp::Rename: code = shell.Rename(); break;
    }
    aborted = shell.Aborted();
    changes = bridge.TakeChanges();
    return code;
  });
  if (rc != 0 && rc != kDeCancelled && !aborted) {
    std::string text = CShellFileOp::ResultText(rc);
    QMessageBox::warning(owner, QStringLiteral("Quillet"),
                         text.empty() ? QStringLiteral("The operation failed (%1).").arg(rc) : QString::fromStdString(text));
  }
  if (changes.size() > kMaxSingleChanges) {
    if (LeftExplorer()) LeftExplorer()->List()->Refresh();
    m_Right->List()->Refresh();
    return rc;
  }
  for (const SChange& c : changes) {
    const QString src = QString::fromStdString(c.source), dst = QString::fromStdString(c.target);
    switch (c.function) {
      case kFoDelete: OnShellChange(kEvDelete, src, QString()); break;
      case kFoRename:
        OnShellChange(qplat::IsFolder(c.target) ? kEvRenameFolder : kEvRenameItem, src, dst);
        break;
      case kFoMove:
        OnShellChange(kEvDelete, src, QString());
        [[fallthrough]];
      case kFoCopy:
        if (!dst.isEmpty()) OnShellChange(qplat::IsFolder(c.target) ? kEvMkdir : kEvCreate, dst, QString());
        break;
      default: break;
    }
  }
  return rc;
}
