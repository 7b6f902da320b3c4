/*
 * Restores files from a transfer set on the drive. The constructor finds the sets, and LoadSet
 * reads the chosen one into a CRestorePlan whose rows FillRows mirrors one for one. Restore first
 * runs CheckDamage on a separate thread, then StartWorker builds the plan's worker on the view's
 * thread. CRestoreSink queues the worker's reports to OnWorkerEvent, which marks rows, sends
 * failures to a CCopyAskDialog and, on thread exit, totals the outcomes. m_Filling keeps
 * programmatic fills from reaching the plan or reloading a set.
 */
#include "transfer/ui/CCopyToPCView.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <algorithm>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "copyengine/CZipReader.h"
#include "copyengine/CopyConstants.h"
#include "copyengine/SCopyResult.h"
#include "copyengine/ui/CCopyAskDialog.h"
#include "document/CKORDEXDoc.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "transfer/TransferConstants.h"
#include "transfer/ui/TransferWidgets.h"

using namespace qtransfer;

namespace {
// Column indexes of the list; FillRows and the status updates write by these numbers.
enum { kColSource = 0, kColTarget = 1, kColNewer = 2, kColStatus = 3 };

// A stamp of zero or less shows "-". Otherwise a fixed offset is subtracted and the result divided
// by 10000 to give the milliseconds since the epoch that fromMSecsSinceEpoch expects, so one unit
// of t is a ten-thousandth of a millisecond.
QString TimeText(qplat::FileTime t) {
  if (t <= 0) return QStringLiteral("-");
  const qint64 ms = (t - 116444736000000000LL) / 10000;
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
}  // namespace

// The restore worker's reports, queued to the view's thread.
class CRestoreSink : public ICopySink {
 public:
  explicit CRestoreSink(CCopyToPCView* v) : m_View(v) {}
  // A finished item arrives as code 0 carrying its result.
  void OnResult(SCopyResult* r) override { Post(0, -1, r); }
  // The row passed on is the item's m_FolderIndex, which OnWorkerEvent uses as a list index.
  void OnItemStatus(int code, CFileInfo* item) override { Post(code, item ? item->m_FolderIndex : -1, nullptr); }
  // The thread's exit becomes -22, the code on which OnWorkerEvent calls Finished.
  void OnThreadStatus(int code, int) override { Post(code == qcopy::kStatusThreadExit ? -22 : code, -1, nullptr); }
  // A worker waiting for decisions becomes -5, which brings the decision dialog to the front.
  void OnWaiting(int) override { Post(-5, -1, nullptr); }

 private:
  // The report runs later on the view's thread. The QPointer copy lets it do nothing if the view
  // is gone by then.
  void Post(int code, int row, SCopyResult* r) {
    QPointer<CCopyToPCView> v = m_View;
    QMetaObject::invokeMethod(
        m_View,
        [v, code, row, r] {
          if (v) v->OnWorkerEvent(code, row, r);
        },
        Qt::QueuedConnection);
  }
  CCopyToPCView* m_View;
};

// m_Plan is built from the document and the home path before the widgets are made.
CCopyToPCView::CCopyToPCView(CKORDEXDoc* doc, const QString& start, const QString& home, QWidget* parent)
    : QWidget(parent), m_Doc(doc), m_Home(home), m_Plan(*doc, home.toStdString()) {
  setObjectName(QStringLiteral("CCopyToPCView"));
  m_Sink = std::make_unique<CRestoreSink>(this);
  auto* top = new QHBoxLayout;
  auto* title = new QLabel(tr("Copy to PC"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  m_Sets = new QComboBox(this);
  m_Sets->setObjectName(QStringLiteral("Sets1014"));
  m_Sets->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_Select = new QPushButton(QString::fromLatin1(kTextSelectNewer), this);
  m_Select->setObjectName(QStringLiteral("Select118"));
  m_Restore = new QPushButton(QString::fromLatin1(kTextRestore), this);
  m_Restore->setObjectName(QStringLiteral("All117"));
  m_CopyNewer = new QPushButton(tr("Copy Newer"), this);
  m_CopyNewer->setObjectName(QStringLiteral("CopyNewer1030"));
  m_CopyNewer->setToolTip(tr("Restore only the files missing here or older here than on the drive"));
  top->addWidget(title);
  top->addWidget(m_Sets, 1);
  top->addWidget(m_Select);
  top->addWidget(m_Restore);
  top->addWidget(m_CopyNewer);
  m_List = new QTreeWidget(this);
  m_List->setObjectName(QStringLiteral("List152"));
  m_List->setRootIsDecorated(false);
  m_List->setHeaderLabels({tr("Copy Source"), tr("Copy Destination"), tr("Newer"), tr("Status")});
  m_List->header()->setStretchLastSection(true);
  KeepColumnsFitted(m_List);
  m_Status = new QLabel(this);
  m_Status->setObjectName(QStringLiteral("RestoreStatus"));
  m_Status->setTextFormat(Qt::PlainText);  // the drive's paths are never markup
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(2, 2, 2, 2);
  lay->addLayout(top);
  lay->addWidget(m_List, 1);
  lay->addWidget(m_Status);
  // While the box is being filled m_Filling is set, so adding items loads no set.
  connect(m_Sets, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!m_Filling) LoadSet(i);
  });
  connect(m_Select, &QPushButton::clicked, this, [this] { SelectNewer(); });
  connect(m_Restore, &QPushButton::clicked, this, [this] { Restore(); });
  connect(m_CopyNewer, &QPushButton::clicked, this, [this] { CopyNewer(); });
  // Only the source column's check box is copied into the plan. Rows are in plan order, so the
  // list index is the plan index.
  connect(m_List, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int column) {
    if (m_Filling || column != kColSource) return;
    const int row = m_List->indexOfTopLevelItem(it);
    m_Plan.SetTicked(std::size_t(row), it->checkState(0) == Qt::Checked);
  });
  // another candidate for a row: chosen from the places the store and the log know
  connect(m_List, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it, int column) {
    const int row = m_List->indexOfTopLevelItem(it);
    if (column != kColTarget || row < 0 || std::size_t(row) >= m_Plan.Rows().size()) return;
    QMenu menu(this);
    for (const std::string& c : m_Plan.Rows()[std::size_t(row)].candidates) menu.addAction(QString::fromStdString(c));
    if (QAction* a = menu.exec(QCursor::pos())) {
      m_Plan.SetDestination(std::size_t(row), a->text().toStdString());
      FillRows();
    }
  });

  std::string from = start.toStdString();
  // With no start given, the document's data folder is searched.
  if (from.empty() && doc) from = doc->m_DataFolder;
  m_SetList = FindTransferSets(from);
  m_Filling = true;
  // newest first in the box
  for (auto it = m_SetList.rbegin(); it != m_SetList.rend(); ++it)
    m_Sets->addItem(QStringLiteral("%1  (%2)").arg(QString::fromStdString(it->path), TimeText(it->time)));
  // The box was filled back to front, so the list is reversed to match it. With sets A, B, C
  // found, both read C, B, A and index 0 is C.
  std::reverse(m_SetList.begin(), m_SetList.end());
  m_Filling = false;
  if (m_SetList.empty()) {
    m_Status->setText(tr("No transfer set was found on ") + QString::fromStdString(from) + '.');
  } else {
    // The signal was muted while filling, so the first set is loaded here.
    LoadSet(0);
  }
}

CCopyToPCView::~CCopyToPCView() {
  // An open decision dialog is answered first, so the worker is not left waiting.
  if (m_Decision) m_Decision->reject();  // what was not decided is left as it is
  // Setting m_Stop lets CheckDamage end early and makes a queued StartWorker return. The checker
  // is joined before the worker is stopped and joined.
  m_Stop.store(true);
  if (m_Checker.joinable()) m_Checker.join();
  if (m_Worker) {
    m_Worker->Stop();
    m_Worker->Join();
  }
  m_Worker.reset();
}

// Does nothing while a check or restore runs. The password is kept in m_Password for MakeWorker.
void CCopyToPCView::LoadSet(int index, const QString& password) {
  if (index < 0 || std::size_t(index) >= m_SetList.size() || Running()) return;
  const STransferSet& set = m_SetList[std::size_t(index)];
  m_Password = password;
  const int loaded = m_Plan.Load(set, password.toStdString());
  if (loaded != kSetLoaded) {
    bool encrypted = false;
    // When loading fails and the set is an archive, its entries are scanned for encryption to
    // decide whether a password may help.
    if (set.archive) {
      CZipReader r;
      if (r.Open(set.path) == kZipOk)
        for (const auto& e : r.Entries()) encrypted |= e.encrypted;
    }
    m_List->clear();
    if (encrypted && password.isEmpty()) {
      // The typed password loads the same index again. If it still fails, the same branch shows a
      // message instead of asking again.
      AskArchivePassword(this, [this, index](const QString& typed) { LoadSet(index, typed); });
      return;
    }
    if (loaded == kSetLogNotPlain)
      m_Status->setText(tr("The transfer log of this set is a link or no plain file; it is not read."));
    else if (loaded == kSetLogTooLarge)
      m_Status->setText(tr("The transfer log of this set is larger than %1 MiB; it is not read.")
                            .arg(qdoc::kMaxTransferLogBytes >> 20));
    else m_Status->setText(tr("This set holds no readable transfer log."));
    return;
  }
  m_Status->clear();
  FillRows();
}

void CCopyToPCView::FillRows() {
  // m_Filling stops the setCheckState calls below from calling SetTicked.
  m_Filling = true;
  m_List->clear();
  for (const SRestoreRow& r : m_Plan.Rows()) {
    auto* it = new QTreeWidgetItem(m_List);
    it->setText(kColSource, QString::fromStdString(r.source));
    it->setText(kColTarget, QString::fromStdString(r.destination));
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(kColSource, r.ticked ? Qt::Checked : Qt::Unchecked);
    QString newer;
    switch (r.newer) {
      case kNewerDrive: newer = tr("drive newer"); break;
      case kNewerComputer: newer = tr("computer newer"); break;
      case kNewerSame: newer = tr("same time"); break;
      default: newer = tr("not on this computer"); break;
    }
    it->setText(kColNewer, newer);
    it->setToolTip(kColNewer, tr("drive: %1\ncomputer: %2").arg(TimeText(r.time), TimeText(r.destinationTime)));
    QString status;
    // Only one status text is shown per row: a damage message first, then a guard warning, then
    // the unknown-place note.
    if (!r.damaged.empty()) status = QString::fromStdString(r.damaged);
    else if (!r.guard.empty())
      status = QStringLiteral("\u26A0 ") + QString::fromStdString(r.guard) + tr(" Tick it only if you mean it.");
    else if (r.unknown) status = tr("\u26A0 This computer never recorded this place.");
    it->setText(kColStatus, status);
    // Guarded or damaged rows get the problem colour in all four columns. Unknown places get the
    // caution colour only in the destination and status columns.
    if (!r.guard.empty() || !r.damaged.empty()) {
      for (int c = 0; c < 4; ++c) it->setForeground(c, ProblemInk(m_List->palette()));
    } else if (r.unknown) {
      it->setForeground(kColTarget, CautionInk(m_List->palette()));
      it->setForeground(kColStatus, CautionInk(m_List->palette()));
    }
  }
  m_Filling = false;
  FitColumns(m_List);
}

void CCopyToPCView::SelectNewer() {
  if (Running()) return;
  // The plan decides which rows change; the list is then rebuilt to show its ticks.
  m_Plan.ToggleAll();
  FillRows();
}

void CCopyToPCView::CopyNewer() {
  if (Running() || m_Plan.Rows().empty()) return;
  // The ticks the plan chooses are shown before Restore reads them.
  m_Plan.TickNewer();
  FillRows();
  Restore();
}

void CCopyToPCView::Restore() {
  if (Running() || m_Plan.Rows().empty()) return;
  // m_Checking makes Running() true during the check, so set loads, toggles and a second Restore
  // are refused.
  m_Stop.store(false);
  m_Checking.store(true);
  m_Status->setText(tr("Checking the copies on the drive\u2026"));
  // A previous checker has already posted its reply by the time Running() is false, so this join
  // only collects it.
  if (m_Checker.joinable()) m_Checker.join();
  QPointer<CCopyToPCView> self = this;
  m_Checker = std::thread([this, self] {
    // Runs off the view's thread and can be cut short through m_Stop.
    const int damaged = m_Plan.CheckDamage(m_Stop);
    QMetaObject::invokeMethod(
        this,
        [this, self, damaged] {
          // The view may be destroyed before the reply runs. Damaged rows are filled again so
          // their message shows before the worker starts.
          if (!self) return;
          m_Checking.store(false);
          if (damaged > 0) FillRows();
          StartWorker();
        },
        Qt::QueuedConnection);
  });
}

void CCopyToPCView::StartWorker() {
  if (m_Stop.load()) return;
  m_Results = std::make_unique<CCopyResults>();
  m_Outcome.clear();
  // A null worker means nothing is to be copied. Damaged rows refused by the plan give the end
  // text; otherwise no row was ticked.
  m_Worker = m_Plan.MakeWorker(m_Sink.get(), m_Sink.get(), m_Results.get(), m_Password.toStdString());
  if (!m_Worker) {
    const bool refused = std::any_of(m_Plan.Rows().begin(), m_Plan.Rows().end(),
                                     [](const SRestoreRow& r) { return !r.damaged.empty(); });
    m_Status->setText(refused ? EndText() : tr("No row is ticked: nothing was restored."));
    emit RestoreFinished();
    return;
  }
  m_Status->setText(tr("Restoring\u2026"));
  // When Start fails the worker is dropped, so Running() becomes false again.
  if (!m_Worker->Start()) {
    m_Worker.reset();
    m_Status->setText(tr("The restore could not be started."));
  }
}

void CCopyToPCView::OnWorkerEvent(int code, int row, SCopyResult* r) {
  // Rows are looked up by index and anything out of range is ignored.
  auto rowItem = [this](int i) -> QTreeWidgetItem* {
    return i >= 0 && i < m_List->topLevelItemCount() ? m_List->topLevelItem(i) : nullptr;
  };
  if (code == qcopy::kStatusListStarted) {
    if (auto* it = rowItem(row)) it->setText(kColStatus, tr("Processing..."));
  } else if (code == qcopy::kStatusListDone) {
    if (auto* it = rowItem(row)) {
      it->setText(kColStatus, tr("OK"));
      m_Outcome[it] = kRestored;
    }
  } else if (code == 0 && r && r->m_Item) {
    QTreeWidgetItem* it = rowItem(r->m_Item->m_FolderIndex);
    // Results from inside a folder, or whose row is missing, get a new row appended. These rows
    // lie past the plan's rows.
    if (!it || (r->m_Kind & qcopy::kKindInsideFolder) == qcopy::kKindInsideFolder) {
      it = new QTreeWidgetItem(m_List, {QString::fromStdString(r->m_Item->m_Path),
                                        QString::fromStdString(r->m_Item->m_SecondPath), QString(), QString()});
    }
    it->setText(kColStatus, r->m_State == qcopy::kStateDone ? tr("OK") : QString::fromStdString(r->m_Message));
    if (r->m_State == qcopy::kStateDone) m_Outcome[it] = kRestored;
    else if (r->m_State == qcopy::kStateFailed) m_Outcome[it] = kFailed;
    else if (r->m_State == qcopy::kStateNotDone) m_Outcome[it] = r->m_Message == qcopy::kTextIgnore ? kLeft : kFailed;
    if (r->m_State == qcopy::kStateFailed) AddDecision(r);
  } else if (code == -5) {
    if (m_Decision) {
      m_Decision->raise();
      m_Decision->activateWindow();
    }
  } else if (code == -22) {
    Finished();
  }
}

// Files and folders already on this computer come back as rows of the copy views' decision
// dialog: nothing here is replaced before the user says so.
void CCopyToPCView::AddDecision(SCopyResult* r) {
  // Failures collect in one dialog until it answers. DecisionsMade clears the pointer, so the next
  // failure opens a new dialog, and passes the answered row count to the worker.
  if (!m_Decision) {
    m_Decision = new CCopyAskDialog(this);
    connect(m_Decision, &CCopyAskDialog::DecisionsMade, this, [this](int rows) {
      m_Decision = nullptr;
      if (m_Worker) m_Worker->PostDecisions(rows);
    });
    m_Decision->show();
  }
  m_Decision->AddRow(r);
  m_Decision->raise();
  m_Decision->activateWindow();
}

void CCopyToPCView::Finished() {
  // The worker thread is joined before its object is destroyed.
  if (m_Worker) m_Worker->Join();
  m_Worker.reset();
  m_Status->setText(EndText());
  FitColumns(m_List);
  emit RestoreFinished();
}

// Counts by each list row's recorded outcome. A row with no outcome counts as failed when its plan
// row holds a damage message. Left is the rest: with 5 rows, 3 restored and 1 failed, 1 is left.
QString CCopyToPCView::EndText() {
  int restored = 0, failed = 0;
  for (int i = 0; i < m_List->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = m_List->topLevelItem(i);
    const int outcome = m_Outcome.value(it);
    const bool refused = std::size_t(i) < m_Plan.Rows().size() && !m_Plan.Rows()[std::size_t(i)].damaged.empty();
    if (outcome == kRestored) ++restored;
    else if (outcome == kFailed || (outcome == 0 && refused)) ++failed;
  }
  return tr("Restore ended: %1 restored, %2 failed, %3 left.")
      .arg(restored)
      .arg(failed)
      .arg(m_List->topLevelItemCount() - restored - failed);
}

// Null once the dialog has been destroyed or has answered.
CCopyAskDialog* CCopyToPCView::DecisionDialog() const { return m_Decision.data(); }
