/*
 * Shows the collected files while the drive bar's transfer sequence copies them to the drive.
 * FillList builds the rows from the document's results under its lock, and each row keeps the
 * address of its CFileInfo so later reports find it by identity. The bar hands the worker's
 * reports to this view on the view's thread. They update row statuses, the file and overall
 * progress bars and the caption, and failed results go to a CCopyAskDialog whose answer is posted
 * to the sequence's worker. The view registers with the bar when it is built and unregisters when
 * it is destroyed. Back and Close ask the bar for another view through a queued call.
 */
#include "transfer/ui/CCopyToUSBView.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "copyengine/CThread.h"
#include "copyengine/CopyConstants.h"
#include "copyengine/SCopyResult.h"
#include "copyengine/ui/CCopyAskDialog.h"
#include "document/CKORDEXDoc.h"
#include "transfer/TransferConstants.h"
#include "transfer/ui/CUSBControl.h"
#include "transfer/ui/TransferWidgets.h"

using namespace qtransfer;

// The two progress bars under the caption: the file in hand and the files done.
class CTransferProgress : public QWidget {
 public:
  // Each fraction runs from 0 to 1 of the width. The file bar takes the top two pixels and the
  // overall bar the lower five, and each is drawn only while its show flag is set.
  explicit CTransferProgress(QWidget* parent) : QWidget(parent) { setFixedHeight(8); }
  double file = 0, overall = 0;
  bool showFile = false, showOverall = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width();
    if (showFile) p.fillRect(QRect(0, 0, int(w * file), 2), QColor(100, 100, 196));
    if (showOverall) p.fillRect(QRect(0, 3, int(w * overall), 5), QColor(100, 236, 100));
  }
};

namespace {
enum { kColSource = 0, kColTarget = 1, kColStatus = 2 };
// Holds the CFileInfo address as a quintptr, so a row is matched by item identity rather than by
// text.
constexpr int kItemRole = Qt::UserRole + 1;
}  // namespace

CCopyToUSBView::CCopyToUSBView(CUSBControl* bar, QWidget* parent) : QWidget(parent), m_Bar(bar) {
  setObjectName(QStringLiteral("CCopyToUSBView"));
  auto* top = new QHBoxLayout;
  auto* title = new QLabel(tr("Copy to Mobile Storage"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  m_Back = new QToolButton(this);
  m_Back->setObjectName(QStringLiteral("Back1120"));
  m_Back->setText(tr("Back"));
  m_Back->setToolTip(tr("Back"));
  m_Back->setArrowType(Qt::LeftArrow);
  m_Back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_Close = new QToolButton(this);
  m_Close->setObjectName(QStringLiteral("Close32785"));
  m_Close->setText(tr("Close"));
  top->addWidget(m_Back);
  top->addWidget(title, 1);
  top->addWidget(m_Close);
  m_CaptionLabel = new QLabel(this);
  m_CaptionLabel->setObjectName(QStringLiteral("TransferCaption"));
  m_CaptionLabel->setTextFormat(Qt::PlainText);  // paths are never markup
  m_CaptionLabel->setContentsMargins(24, 0, 35, 0);
  m_Progress = new CTransferProgress(this);
  m_List = new QTreeWidget(this);
  m_List->setObjectName(QStringLiteral("List152"));
  m_List->setRootIsDecorated(false);
  m_List->setUniformRowHeights(true);
  m_List->setHeaderLabels({tr("Copy Source Files"), tr("Copy Destination Files"), tr("Status")});
  m_List->header()->setStretchLastSection(true);
  KeepColumnsFitted(m_List);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(2, 2, 2, 2);
  lay->addLayout(top);
  lay->addWidget(m_CaptionLabel);
  auto* progressRow = new QHBoxLayout;
  progressRow->setContentsMargins(24, 0, 35, 0);
  progressRow->addWidget(m_Progress);
  lay->addLayout(progressRow);
  lay->addWidget(m_List, 1);
  connect(m_Back, &QToolButton::clicked, this, [this] { Back(); });
  connect(m_Close, &QToolButton::clicked, this, [this] { CloseView(); });
  // The source column shows the source path. The target column shows the destination joined with
  // the source's last segment, so /home/a/b.txt and /media/D give /media/D/b.txt.
  connect(m_List, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* it, int column) {
    if (!m_Bar) return;
    QString path = it->text(kColSource);
    if (column == kColTarget) path = it->text(kColTarget) + '/' + path.section('/', -1);
    m_Bar->ShowPath(path);
  });
  // Registering makes the bar forward the sequence's reports here.
  if (m_Bar) m_Bar->SetTransferView(this);
  FillList();
}

CCopyToUSBView::~CCopyToUSBView() {
  // a worker waiting for this view's decisions is not left waiting: what was not decided is left
  if (m_Decision) m_Decision->reject();
  if (m_Bar) {
    // the sequence reports to this view through the bar: it forgets the view first
    if (m_Bar->TransferView() == this) m_Bar->SetTransferView(nullptr);
  }
}

void CCopyToUSBView::FillList() {
  m_List->clear();
  if (!m_Bar || !m_Bar->Doc()) return;
  CKORDEXDoc& doc = *m_Bar->Doc();
  // The document's results are read under its lock.
  std::lock_guard lock(doc.Lock());
  m_ToCopy = 0;
  const QString dest = m_Bar->Destination();
  // Reads at most m_ResultCount entries and never past the vector. Only listed results become
  // rows, and m_ToCopy counts them as the whole for the overall bar.
  for (std::int32_t i = 0; i < doc.m_ResultCount && std::size_t(i) < doc.m_Results.size(); ++i) {
    CFileInfo* r = doc.m_Results[std::size_t(i)].get();
    if (!r || !r->m_Listed) continue;
    auto* row = new QTreeWidgetItem(m_List, {QString::fromStdString(r->m_Path), dest, QString()});
    row->setData(0, kItemRole, QVariant::fromValue<quintptr>(quintptr(r)));
    ++m_ToCopy;
  }
  m_FilesDone = 0;
  FitColumns(m_List);
}

// Returns the first row whose source text equals the path exactly.
QTreeWidgetItem* CCopyToUSBView::RowOf(const QString& source) const {
  for (int i = 0; i < m_List->topLevelItemCount(); ++i)
    if (m_List->topLevelItem(i)->text(kColSource) == source) return m_List->topLevelItem(i);
  return nullptr;
}

void CCopyToUSBView::ShowProblems(const std::vector<SPreflightProblem>& problems) {
  for (const SPreflightProblem& p : problems) {
    const QString path = QString::fromStdString(p.path);
    // A problem with no path, or one that matches no row or folder, gets a row of its own at the
    // top.
    QTreeWidgetItem* row = path.isEmpty() ? nullptr : RowOf(path);
    if (!row && !path.isEmpty()) {
      // a file inside a listed folder: a row below the folder's
      for (int i = m_List->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* folder = m_List->topLevelItem(i);
        // The slash is appended so that /x/yy/f does not fall under the folder /x/y. The search
        // runs from the bottom so the nearest folder row is found.
        if (path.startsWith(folder->text(kColSource) + '/')) {
          folder->setText(kColStatus, QString::fromLatin1(kTextDetailsBelow));
          row = new QTreeWidgetItem({path, m_Bar ? m_Bar->Destination() : QString(), QString()});
          m_List->insertTopLevelItem(i + 1, row);
          break;
        }
      }
    }
    if (!row) {
      row = new QTreeWidgetItem({tr("(the whole transfer)"), QString(), QString()});
      m_List->insertTopLevelItem(0, row);
    }
    row->setText(kColStatus, QString::fromStdString(p.text));
    row->setForeground(kColStatus, ProblemInk(m_List->palette()));
  }
  FitColumns(m_List);
}

void CCopyToUSBView::SetCaption(const QString& text) {
  m_Caption = text;
  const QFontMetrics fm(m_CaptionLabel->font());
  // The text is elided on the left so the end of a path stays visible, in a room 60 pixels
  // narrower than the label but never under 40. A 300-pixel label leaves 240.
  const int room = std::max(40, m_CaptionLabel->width() - 60);
  m_CaptionLabel->setText(fm.elidedText(text, Qt::ElideLeft, room));
}

void CCopyToUSBView::UpdateRow(int kind, int state, CFileInfo* item) {
  if (!item) return;
  QTreeWidgetItem* row = nullptr;
  for (int i = 0; i < m_List->topLevelItemCount() && !row; ++i)
    if (m_List->topLevelItem(i)->data(0, kItemRole).value<quintptr>() == quintptr(item)) row = m_List->topLevelItem(i);
  // Kind 12 puts "Overwrite " before the path.
  const QString text = (kind == 12 ? tr("Overwrite ") : QString()) + QString::fromStdString(item->m_Path);
  if (!row) {
    row = new QTreeWidgetItem(m_List, {text, QString(), QString()});
    row->setData(0, kItemRole, QVariant::fromValue<quintptr>(quintptr(item)));
  } else {
    row->setText(kColSource, text);
  }
  if (m_Bar) row->setText(kColTarget, m_Bar->Destination());
  switch (state) {
    case 1: row->setText(kColStatus, tr("Processing...")); break;
    case 2:
      row->setText(kColStatus, tr("OK"));
      // Each OK counts toward the overall bar: 3 of 12 files done gives 0.25. With nothing to copy
      // the bar stays hidden.
      ++m_FilesDone;
      m_Progress->overall = m_ToCopy ? double(m_FilesDone) / double(m_ToCopy) : 0;
      m_Progress->showOverall = m_ToCopy > 0;
      m_Progress->update();
      break;
    case 3: row->setText(kColStatus, tr("Fail")); break;
    case 5:
    // States 5 and 6 leave the status and the scroll position to HandleResult, which writes the
    // result's message.
    case 6: return;
    default: row->setText(kColStatus, QString()); break;
  }
  m_List->scrollToItem(row);
}

void CCopyToUSBView::HandleResult(SCopyResult* r) {
  if (!r || !r->m_Item) return;
  // A result from inside a listed folder marks the folder's row and gets a row just below it. The
  // rows after the folder are first searched so the same item is not added twice.
  if ((r->m_Kind & qcopy::kKindInsideFolder) == qcopy::kKindInsideFolder) {
    const QString path = QString::fromStdString(r->m_Item->m_Path);
    for (int i = m_List->topLevelItemCount() - 1; i >= 0; --i) {
      QTreeWidgetItem* folder = m_List->topLevelItem(i);
      if (path.startsWith(folder->text(kColSource) + '/')) {
        folder->setText(kColStatus, QString::fromLatin1(kTextDetailsBelow));
        bool have = false;
        for (int j = i + 1; j < m_List->topLevelItemCount(); ++j)
          have |= m_List->topLevelItem(j)->data(0, kItemRole).value<quintptr>() == quintptr(r->m_Item);
        if (!have) {
          auto* row = new QTreeWidgetItem({path, QString(), QString()});
          row->setData(0, kItemRole, QVariant::fromValue<quintptr>(quintptr(r->m_Item)));
          m_List->insertTopLevelItem(i + 1, row);
        }
        break;
      }
    }
  }
  // kStateDone is mapped to UpdateRow's state 2; other states are passed through unchanged.
  UpdateRow(r->m_Kind, r->m_State == qcopy::kStateDone ? 2 : r->m_State, r->m_Item);
  // For states above 4, every row with this item gets the message, and r->m_Row takes the index of
  // the last such row.
  if (r->m_State > 4) {
    for (int i = 0; i < m_List->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = m_List->topLevelItem(i);
      if (row->data(0, kItemRole).value<quintptr>() == quintptr(r->m_Item)) {
        row->setText(kColStatus, QString::fromStdString(r->m_Message));
        r->m_Row = i;
      }
    }
  }
  if (r->m_State == qcopy::kStateFailed) AddDecision(r);
}

// The failures of a pass go to the copy views' decision dialog, which stays open while the
// worker goes on; its answer is handed to the worker, which waits for it at the end of the pass.
void CCopyToUSBView::AddDecision(SCopyResult* r) {
  if (!m_Decision) {
    m_Decision = new CCopyAskDialog(this);
    connect(m_Decision, &CCopyAskDialog::DecisionsMade, this, [this](int rows) {
      m_Decision = nullptr;
      // The answer goes to the bar's sequence worker only while one still exists.
      if (m_Bar && m_Bar->Sequence().Worker()) m_Bar->Sequence().Worker()->PostDecisions(rows);
    });
    m_Decision->show();
  }
  m_Decision->AddRow(r);
  m_Decision->raise();
  m_Decision->activateWindow();
}

void CCopyToUSBView::OnVerifyFailed(const QString& source, const QString& target, const QString& why) {
  QTreeWidgetItem* row = nullptr;
  // Searches from the bottom. An exact match reuses its row; a path inside a folder row gets a new
  // row under that folder.
  for (int i = m_List->topLevelItemCount() - 1; i >= 0 && !row; --i) {
    QTreeWidgetItem* r = m_List->topLevelItem(i);
    const QString s = r->text(kColSource);
    if (!source.isEmpty() && (source == s || source.startsWith(s + '/'))) {
      if (source != s) {
        r->setText(kColStatus, QString::fromLatin1(kTextDetailsBelow));
        row = new QTreeWidgetItem({source, target, QString()});
        m_List->insertTopLevelItem(i + 1, row);
      } else {
        row = r;
      }
    }
  }
  // Without any match a row is appended, named by the target when no source is given.
  if (!row) row = new QTreeWidgetItem(m_List, {source.isEmpty() ? target : source, target, QString()});
  row->setText(kColStatus, why);
  row->setForeground(kColStatus, ProblemInk(m_List->palette()));
  FitColumns(m_List);
}

void CCopyToUSBView::OnStage(const QString& text) {
  SetCaption(text);
  // A new stage hides the file bar until the next size report.
  m_Progress->showFile = false;
  m_Progress->update();
}

QString CCopyToUSBView::EndText(const STransferSummary& s) {
  QString text = QString::fromStdString(s.text);
  // "verified" is added only when verification ran, nothing failed and the transfer was not
  // stopped.
  if (s.verified && s.verifyFailures == 0 && !s.stopped) text += tr(" \u2014 verified");
  if (s.removed) text += tr(" \u2014 the drive can be taken out");
  if (!s.removeMessage.empty()) text += QStringLiteral(" (") + QString::fromStdString(s.removeMessage) + ')';
  return text;
}

void CCopyToUSBView::OnFinished(const STransferSummary& s) {
  SetCaption(EndText(s));
  m_Progress->showFile = false;
  m_Progress->update();
  FitColumns(m_List);
}

void CCopyToUSBView::Back() {
  if (!m_Bar) return;
  // A transfer still in its check has written nothing, so it is stopped without a question.
  if (m_Bar->Checking()) m_Bar->StopTransfer();  // nothing was written yet
  // the collect view keeps its results when it is made again
  if (m_Bar->Doc()) m_Bar->Doc()->m_Busy = 1;
  // Queued, so the view change runs after this click handler has returned.
  QMetaObject::invokeMethod(m_Bar, "RequestView", Qt::QueuedConnection, Q_ARG(int, kViewCollect));
}

void CCopyToUSBView::CloseView() {
  if (!m_Bar) return;
  CUSBControl* bar = m_Bar;
  if (bar->Checking()) bar->StopTransfer();  // nothing was written yet: no question
  if (bar->Sequence().Running()) {
    // The box is modeless and deletes itself when closed. The QPointer covers a bar destroyed
    // before the answer comes.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Quillet"), QString::fromLatin1(kTextBreakCopy),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CUSBControl> guard = bar;
    connect(box, &QMessageBox::finished, this, [guard, box](int) {
      if (!guard) return;
      // Only Yes stops the sequence; every answer then asks for the explorer view.
      if (box->standardButton(box->clickedButton()) == QMessageBox::Yes) guard->Sequence().Stop();
      QMetaObject::invokeMethod(guard, "RequestView", Qt::QueuedConnection, Q_ARG(int, kViewExplorer));
    });
    box->open();
    return;
  }
  QMetaObject::invokeMethod(bar, "RequestView", Qt::QueuedConnection, Q_ARG(int, kViewExplorer));
}

// ------------------------------------------------------------------ worker reports
// They reach the view on its own thread: the bar queues them from the worker's.

void CCopyToUSBView::OnResult(SCopyResult* r) { HandleResult(r); }

// The code carries the kind in its high 16 bits and the state in its low 16. 0x000C0002 gives kind
// 12 and state 2: "Overwrite " and OK.
void CCopyToUSBView::OnItemStatus(int code, CFileInfo* item) { UpdateRow(code >> 16, code & 0xFFFF, item); }

void CCopyToUSBView::OnThreadStatus(int code, int) {
  // Only the thread's exit hides the file bar.
  if (code != qcopy::kStatusThreadExit) return;
  m_Progress->showFile = false;
  m_Progress->update();
}

void CCopyToUSBView::OnCopyProgress(std::uint64_t bytes) {
  m_FileDone = bytes;
  // The file bar shows the share of the size last reported, so 512 of 2048 bytes gives 0.25. A
  // size of zero hides it.
  m_Progress->file = m_FileSize ? double(bytes) / double(m_FileSize) : 0;
  m_Progress->showFile = m_FileSize > 0;
  SetCaption(QString::fromStdString(CThread::CurrentFile()));
  m_Progress->update();
}

void CCopyToUSBView::OnFileSize(std::uint64_t size) {
  // A new file starts its progress count from zero.
  m_FileSize = size;
  m_FileDone = 0;
  SetCaption(QString::fromStdString(CThread::CurrentFile()));
}

void CCopyToUSBView::OnWaiting(int) {
  // the pass is over and its failures are in the dialog: it comes to the front
  if (m_Decision) {
    m_Decision->raise();
    m_Decision->activateWindow();
  }
}

// Null once the dialog has been destroyed or has answered.
CCopyAskDialog* CCopyToUSBView::DecisionDialog() const { return m_Decision.data(); }
