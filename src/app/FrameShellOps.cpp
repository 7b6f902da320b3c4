// The main frame's shell operations: copy, move, delete to the Trash and rename of path lists,
// in the background with their progress in the operations panel; replace questions and errors
// are asked in dialogs that leave the window running, and what changed reaches both panes.
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <memory>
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

// Adapts CShellFileOp's callbacks to a CWorkRunner while the operation runs in the background. It
// forwards progress, turns confirmations and errors into questions asked through the runner, and
// records each finished step for the window to apply afterwards.
class CShellBridge : public IShellOpCallback {
 public:
  explicit CShellBridge(CWorkRunner& runner) : m_Runner(runner) {}

  bool Progress(const std::string& current, std::uint64_t done, std::uint64_t total) override {
    m_Runner.Report(QString::fromStdString(current), done, total);
    // True lets the operation go on; it turns false once the runner is cancelled.
    return !m_Runner.Cancelled();
  }

  int Confirm(int kind, const std::string& source, const std::string& target) override {
    // moving to the Trash can be undone there, so it is not asked about
    if (kind == kConfirmTrash) return kAnswerYes;
    // After one "Yes to All", every later confirmation of the same operation is answered yes
    // without asking, for as long as this bridge lives.
    if (m_YesToAll) return kAnswerYes;
    SQuestion q;
    q.title = QCoreApplication::translate("CMainFrame", "Confirm");
    // Only a replace has its own wording; every other kind is worded as a permanent delete.
    q.text = kind == kConfirmReplace
                 ? QCoreApplication::translate("CMainFrame", "\"%1\" already exists.\n\nReplace it with \"%2\"?")
                       .arg(QString::fromStdString(target), QString::fromStdString(source))
                 : QCoreApplication::translate("CMainFrame", "Delete \"%1\" for good? It cannot be restored.")
                       .arg(QString::fromStdString(source));
    q.buttons = {{QCoreApplication::translate("CMainFrame", "&Yes"), kAnswerYes},
                 {QCoreApplication::translate("CMainFrame", "Yes to &All"), kAnswerYesToAll},
                 {QCoreApplication::translate("CMainFrame", "&No"), kAnswerNo},
                 {QCoreApplication::translate("CMainFrame", "Cancel"), kAnswerCancel}};
    // The default answer is No, the one that leaves the existing item alone.
    q.defaultAnswer = kAnswerNo;
    q.safeAnswer = kAnswerCancel;
    const int answer = m_Runner.Ask(q);
    if (answer == kAnswerYesToAll) m_YesToAll = true;
    return answer;
  }

  int Error(int code, const std::string& path, const std::string& text) override {
    (void)code;
    SQuestion q;
    q.icon = SQuestion::kCritical;
    q.title = QCoreApplication::translate("CMainFrame", "Error");
    q.text = QString::fromStdString(path) + QStringLiteral("\n\n") + QString::fromStdString(text);
    q.buttons = {{QCoreApplication::translate("CMainFrame", "&Retry"), kAnswerRetry},
                 {QCoreApplication::translate("CMainFrame", "&Skip"), kAnswerNo},
                 {QCoreApplication::translate("CMainFrame", "Cancel"), kAnswerCancel}};
    q.defaultAnswer = kAnswerRetry;
    q.safeAnswer = kAnswerCancel;
    // Set before asking, so even a Cancel answer marks the failure as seen, and RunShellOp shows
    // no second notice for it.
    m_ErrorShown = true;
    return m_Runner.Ask(q);
  }
  // The user saw an error question: the failure it ended with is not reported again.
  bool ErrorShown() const { return m_ErrorShown; }

  void Done(unsigned function, const std::string& source, const std::string& target) override {
    // Done and TakeChanges take the same mutex, so the change list is never read and appended to
    // at once.
    std::lock_guard lock(m_Mutex);
    m_Changes.push_back({function, source, target});
  }

  std::vector<SShellChange> TakeChanges() {
    std::lock_guard lock(m_Mutex);
    // Taken once per operation, after it returns. The moved-from member is left valid but
    // unspecified.
    return std::move(m_Changes);
  }

 private:
  CWorkRunner& m_Runner;
  bool m_YesToAll = false;
  bool m_ErrorShown = false;
  std::mutex m_Mutex;
  std::vector<SShellChange> m_Changes;
};

}  // namespace

void CMainFrame::RunShellOp(EShellOp op, const QStringList& sources, const QString& target, unsigned flags,
                            QWidget* owner, std::function<void(int)> done) {
  // With no sources nothing runs, no notice appears, and done receives 1.
  if (sources.isEmpty()) {
    if (done) done(1);
    return;
  }
  static const char* const titles[] = {QT_TR_NOOP("Copying..."), QT_TR_NOOP("Moving..."),
                                       QT_TR_NOOP("Moving to the Trash..."), QT_TR_NOOP("Renaming...")};
  // The titles are indexed by EShellOp's value, so their order has to follow the enum's values.
  QString title = tr(titles[static_cast<int>(op)]);
  title += QStringLiteral(" ") + QFileInfo(sources.first()).fileName();
  // Example: three items starting with a.txt give "Copying... a.txt (3 items)".
  if (sources.size() > 1) title += tr(" (%1 items)").arg(sources.size());
  // deleting and renaming write where the items are; copies and moves where they go
  const QString writesTo = (op == EShellOp::Delete || op == EShellOp::Rename) ? sources.first() : target;
  struct SOutcome {
    std::vector<SShellChange> changes;
    bool reported = false;  // cancelled, or its failure already shown in the error question
    std::string text;       // the operation's own words for its result
  };
  // Shared by the work and the completion: the work fills it, and the completion reads it once the
  // work has returned its code.
  auto outcome = std::make_shared<SOutcome>();
  std::vector<std::string> src;
  for (const QString& s : sources) src.push_back(s.toStdString());
  const std::string tgt = target.toStdString();
  // Captures only copied strings, the flags and the shared outcome, so the background work touches
  // no widget.
  auto work = [op, src, tgt, flags, outcome](CWorkRunner& r) {
    CShellBridge bridge(r);
    CShellFileOp shell(&bridge);
    shell.SetFlags(flags);
    for (const std::string& s : src) shell.Add(CShellFileOp::kSourceList, s);
    // An empty target adds no target entry, as for a delete.
    if (!tgt.empty()) shell.Add(CShellFileOp::kTargetList, tgt);
    int code = 0;
    switch (op) {
      case EShellOp::Copy: code = shell.Copy(); break;
      case EShellOp::Move: code = shell.Move(); break;
      case EShellOp::Delete: code = shell.Delete(); break;
      case EShellOp::Rename: code = shell.Rename(); break;
    }
    // Any of these means the user already knows how the operation ended, so no failure notice
    // follows.
    outcome->reported = shell.Aborted() || r.Cancelled() || bridge.ErrorShown();
    outcome->changes = bridge.TakeChanges();
    outcome->text = shell.TextFor(code);
    return code;
  };
  QPointer<QWidget> from(owner);
  CWorkRunner::Start(owner, title, writesTo, work, [this, outcome, from, done](int rc) {
    // A notice appears only for a nonzero code other than kDeCancelled that was not reported
    // already. The operation's own text is preferred, and otherwise the code is shown.
    if (rc != 0 && rc != kDeCancelled && !outcome->reported) {
      const std::string& text = outcome->text;
      CWorkRunner::ShowNotice(from, QStringLiteral("Quillet"),
                              text.empty() ? tr("The operation failed (%1).").arg(rc) : QString::fromStdString(text));
    }
    // Changes are applied after a failure or cancel too, because the steps done before it stopped
    // have already changed the disk.
    ApplyChanges(outcome->changes);
    if (done) done(rc);
  });
}

void CMainFrame::ApplyChanges(const std::vector<SShellChange>& changes) {
  // Example: 201 changes refresh both lists whole, while 200 go through OnShellChange one by one.
  if (changes.size() > kMaxSingleChanges) {
    if (LeftExplorer()) LeftExplorer()->List()->Refresh();
    m_Right->List()->Refresh();
    return;
  }
  for (const SShellChange& c : changes) {
    const QString src = QString::fromStdString(c.source), dst = QString::fromStdString(c.target);
    switch (c.function) {
      case kFoDelete: OnShellChange(kEvDelete, src, QString()); break;
      // Whether the renamed entry is a folder is decided by the target as it now exists on disk.
      case kFoRename: OnShellChange(qplat::IsFolder(c.target) ? kEvRenameFolder : kEvRenameItem, src, dst); break;
      // A move is reported as a delete at its source, followed by the copy case's create at its
      // target.
      case kFoMove: OnShellChange(kEvDelete, src, QString()); [[fallthrough]];
      case kFoCopy:
        // A step without a target creates nothing in the panes.
        if (!dst.isEmpty()) OnShellChange(qplat::IsFolder(c.target) ? kEvMkdir : kEvCreate, dst, QString());
        break;
      default: break;
    }
  }
}
