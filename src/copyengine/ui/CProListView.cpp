/*
 * Implements the shared list view. It lays out two action buttons, a close button, the derived
 * view's list and a status line by hand, and runs one copy worker at a time. The worker's reports
 * arrive through the sink adapter as signals on the user-interface thread. Failed results gather
 * in one decision dialog and the others go to ShowResultState(). File-size and progress reports
 * feed byte counters, which a 100 ms timer turns into the status text. StartWorker() must run
 * before any report is expected, and StopWorker() joins the thread before the worker object is
 * freed.
 */
#include "copyengine/ui/CProListView.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "copyengine/CThread.h"
#include "copyengine/CThreadCopy.h"
#include "copyengine/CopyConstants.h"
#include "copyengine/ui/CCopyAskDialog.h"
#include "copyengine/ui/CCopySinkAdapter.h"
#include "document/CKORDEXDoc.h"
#include "widgets/CRoundButton.h"
#include "widgets/Readable.h"

using namespace qcopy;

namespace {

// The view's own ground, which paintEvent hands to GroundFor together with the palette.
constexpr QRgb kBackground = qRgb(173, 211, 227);
constexpr int kStatusHeight = 18;
constexpr int kStatusIntervalMs = 100;  // the status line changes at most ten times a second

// Steps down by 1024 until the value is below 1024 or TB is reached, so 1536 gives "1.5 KB" and 5
// gives "5 bytes". Plain byte counts keep the exact integer.
QString Bytes(std::uint64_t n) {
  const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
  double v = double(n);
  int u = 0;
  while (v >= 1024 && u < 4) {
    v /= 1024;
    ++u;
  }
  return u == 0 ? QCoreApplication::translate("CProListView", "%1 bytes").arg(n)
                : QStringLiteral("%1 %2").arg(v, 0, 'f', 1).arg(QString::fromLatin1(units[u]));
}

// Rounds up to whole seconds and shows hours only from one hour on. For example, 59.1 gives "1:00"
// and 3725.2 gives "1:02:06".
QString Duration(double seconds) {
  const qint64 s = qint64(std::ceil(seconds));
  if (s >= 3600)
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

}  // namespace

// The sink adapter is a child of the view, so Qt frees it with the view. The view connects to its
// signals here, once, and only attaches workers to it later.
CProListView::CProListView(CKORDEXDoc* doc, const QString& name, int closeCommand, QWidget* parent)
    : QWidget(parent),
      m_Doc(doc),
      m_Name(name),
      m_CloseCommand(closeCommand),
      m_Results(std::make_unique<CCopyResults>()),
      m_Sink(new CCopySinkAdapter(this)) {
  setAutoFillBackground(false);
  m_SelectButton = new CRoundButton(name + tr(" Select"), this);
  m_SelectButton->setObjectName(QStringLiteral("SelectButton"));
  m_AllButton = new QPushButton(name + tr(" All"), this);
  m_AllButton->setObjectName(QStringLiteral("AllButton"));
  m_CloseButton = new CRoundButton(tr("Close"), this);
  m_CloseButton->setObjectName(QStringLiteral("CloseButton"));
  m_CloseButton->setToolTip(tr("Cancel Restore"));
  m_Status = new QLabel(this);
  m_Status->setObjectName(QStringLiteral("StatusLine"));
  m_Status->hide();
  connect(m_SelectButton, &QAbstractButton::clicked, this, [this] { ActOnSelected(); });
  connect(m_AllButton, &QAbstractButton::clicked, this, [this] { ActOnAll(); });
  connect(m_CloseButton, &QAbstractButton::clicked, this, [this] { CloseView(); });

  connect(m_Sink, &CCopySinkAdapter::Result, this, [this](SCopyResult* r) { OnResult(r); });
  connect(m_Sink, &CCopySinkAdapter::ItemStatus, this, [this](int code, CFileInfo* item) { OnItemStatus(code, item); });
  connect(m_Sink, &CCopySinkAdapter::ThreadStatus, this, [this](int code, int kind) { OnThreadStatus(code, kind); });
  // A new file starts, so the size of the file before it is counted as done in full. For example,
  // after a 4 MB file the done total grows by 4 MB whatever its last progress report said.
  connect(m_Sink, &CCopySinkAdapter::FileSize, this, [this](quint64 size) {
    m_DoneBytes += m_CurrentSize;
    m_CurrentSize = size;
    m_CurrentBytes = 0;
    m_StatusDirty = true;
  });
  // The bytes of the current file so far, added to m_DoneBytes by BytesDone().
  connect(m_Sink, &CCopySinkAdapter::CopyProgress, this, [this](quint64 bytes) {
    m_CurrentBytes = bytes;
    m_StatusDirty = true;
  });
  m_StatusTimer.setInterval(kStatusIntervalMs);
  connect(&m_StatusTimer, &QTimer::timeout, this, [this] { UpdateStatusLine(); });
}

// The worker is stopped first so that no report reaches a half-destroyed view. The QPointer is
// null if the dialog was already deleted elsewhere.
CProListView::~CProListView() {
  StopWorker();
  if (m_Dialog) delete m_Dialog.data();
  ClearResults();
  if (m_Doc) m_Doc->SaveModified();
}

CCopyAskDialog* CProListView::DecisionDialog() const { return m_Dialog.data(); }

// The view takes the list as its child and places it at once, so a list set after the first resize
// still gets its place.
void CProListView::SetList(QTreeWidget* list) {
  m_List = list;
  list->setParent(this);
  list->setObjectName(QStringLiteral("List"));
  connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { ActivateRow(item); });
  LayoutControls();
}

// ------------------------------------------------------------------ worker

bool CProListView::StartWorker(std::unique_ptr<CThread> worker) {
  // Any earlier worker is stopped first. The result lists and the sink are attached before
  // Start(), so the first reports have somewhere to go.
  StopWorker();
  m_Worker = std::move(worker);
  m_Worker->SetResults(m_Results.get());
  m_Sink->Attach(m_Worker.get());
  // Only a copy worker supplies the total. Other workers keep whatever SetTotalBytes() set.
  if (auto* copy = dynamic_cast<CThreadCopy*>(m_Worker.get())) m_TotalBytes = copy->TotalSize();
  m_DoneBytes = m_CurrentSize = m_CurrentBytes = m_LastBytes = 0;
  m_Speed = 0;
  m_Clock.start();
  // A sample time of 0 makes the first UpdateStatusLine() take a speed sample at once.
  m_LastSample = 0;
  m_StatusDirty = true;
  m_Status->show();
  LayoutControls();
  m_StatusTimer.start();
  // The status line and timer are already running when Start() is called, whatever it returns.
  return m_Worker->Start();
}

// Join() comes before Detach() and reset(), so the thread has finished with the worker and the
// sink before either is let go.
void CProListView::StopWorker() {
  if (!m_Worker) return;
  m_Worker->Stop();
  m_Worker->Join();
  m_Sink->Detach();
  m_Worker.reset();
  m_StatusTimer.stop();
}

void CProListView::ClearResults() { m_Results->Clear(); }

// Results that are not failures only update their row. Every failure goes into one decision
// dialog, which is made on the first failure and gains a row for each later failure until it is
// answered.
void CProListView::OnResult(SCopyResult* r) {
  if (!r) return;
  if (r->m_State != kStateFailed) {
    ShowResultState(r);
    return;
  }
  if (!m_Dialog) {
    m_Dialog = new CCopyAskDialog(this);
    if (!m_Dialog) {
      QMessageBox::information(this, QString(), tr("Error creating Dialog"));
      return;
    }
    connect(m_Dialog, &CCopyAskDialog::DecisionsMade, this, [this](int rows) { OnDecisionsMade(rows); });
    m_Dialog->show();
  }
  // The dialog is brought forward on every new failure, including when it was already open.
  m_Dialog->AddRow(r);
  m_Dialog->raise();
  m_Dialog->activateWindow();
}

// Dropping the pointer makes the next failure open a fresh dialog. The number of answered rows
// goes on to the sink.
void CProListView::OnDecisionsMade(int rows) {
  m_Dialog = nullptr;
  m_Sink->Decide(rows);
}

// Only the thread-exit code matters here; kind is ignored. On exit the status line gets a final
// forced refresh and the timer stops.
void CProListView::OnThreadStatus(int code, int) {
  if (code == kStatusThreadExit) {
    m_StatusDirty = true;
    UpdateStatusLine();
    m_StatusTimer.stop();
  }
}

// Takes a new speed sample every 500 ms or more, or when no sample was taken yet. Between samples
// the text changes only when a report has marked it dirty.
void CProListView::UpdateStatusLine() {
  const qint64 now = m_Clock.isValid() ? m_Clock.elapsed() : 0;
  const std::uint64_t done = BytesDone();
  if (now - m_LastSample >= 500 || m_LastSample == 0) {
    // the speed of the last half second or so, smoothed so that it does not jump about
    const double dt = double(now - m_LastSample) / 1000.0;
    // This skips a sample when no time has passed or when the done count went backwards. The
    // smoothing blends 60% new and 40% old, so a new 20 MB/s sample after 10 MB/s gives 16 MB/s.
    if (dt > 0 && done >= m_LastBytes) {
      const double v = double(done - m_LastBytes) / dt;
      m_Speed = m_Speed == 0 ? v : 0.6 * v + 0.4 * m_Speed;
    }
    m_LastSample = now;
    m_LastBytes = done;
    m_StatusDirty = true;
  }
  // Nothing changed since the last text, so setText is skipped.
  if (!m_StatusDirty) return;
  m_StatusDirty = false;
  // The total is never shown smaller than what is done, so a missing or low total reads as the
  // done count.
  const std::uint64_t total = std::max(m_TotalBytes, done);
  QString text = Bytes(done) + tr(" of ") + Bytes(total);
  // With 1.5 MB of 10 MB done at 2 MB/s, the line reads "1.5 MB of 10.0 MB   2.0 MB/s   0:05
  // left": 8.5 MB at 2 MB/s is 4.25 s, rounded up to 5.
  text += QStringLiteral("   ") + Bytes(std::uint64_t(m_Speed)) + QStringLiteral("/s");
  if (m_Speed > 0 && total > done)
    text += QStringLiteral("   ") + Duration(double(total - done) / m_Speed) + tr(" left");
  m_Status->setText(text);
}

// ------------------------------------------------------------------ commands

void CProListView::ActOnSelected() {
  // Calls ActOnRow() for each selected top-level row in list order and ignores what it returns.
  if (!m_List) return;
  for (int i = 0; i < m_List->topLevelItemCount(); ++i)
    if (m_List->topLevelItem(i)->isSelected()) ActOnRow(i);
}

void CProListView::ActOnAll() {
  if (!m_List) return;
  for (int i = 0; i < m_List->topLevelItemCount(); ++i) ActOnRow(i);
}

// The close command goes out whenever one is set. The results are cleared only when no worker runs
// or it has ended; a running worker is left as it is.
void CProListView::CloseView() {
  if (m_CloseCommand) emit FrameCommand(m_CloseCommand);
  if (!m_Worker || m_Worker->HasEnded()) {
    StopWorker();
    ClearResults();
  }
}

// A row without a stored path shows its first column's text instead.
void CProListView::ActivateRow(QTreeWidgetItem* item) {
  if (!item) return;
  QString path = item->data(0, kPathRole).toString();
  if (path.isEmpty()) path = item->text(0);
  emit ShowPath(path);
}

// Hides the two action buttons and relabels the close button, then lays the controls out again so
// the freed space is used.
void CProListView::Finished() {
  m_Finished = true;
  m_SelectButton->hide();
  m_AllButton->hide();
  m_CloseButton->setText(tr("Finish"));
  LayoutControls();
}

// ------------------------------------------------------------------ layout and drawing

QRect CProListView::PlaceControl(int id, const QRect& client) const {
  const int w = kButtonWidth;
  const int top = 4;
  auto rightAligned = [&](int right, int width, int height, int least) {
    QRect r(right - width, top, width, height);
    // A control that would reach past the left edge is put at x = 0 with its least width instead.
    if (r.left() < 0) r = QRect(0, top, least, height);
    return r;
  };
  switch (id) {
    case kCmdSelect:
      return rightAligned(client.width() - 2 * w - 30, m_SelectButton->sizeHint().width(), 15, CRoundButton::kCircle);
    case kCmdAll: return rightAligned(client.width() - w - 20, w, 19, w);
    case kCmdClose:
      return rightAligned(client.width() - 5, m_CloseButton->sizeHint().width(), 15, CRoundButton::kCircle);
    case kListId: {
      // The list fills from y = 25 down to the bottom, leaving the status height free only while
      // the status line is shown, that is, after StartWorker().
      const int bottom = client.height() - (!m_Status->isHidden() ? kStatusHeight : 0);
      return QRect(0, 25, client.width(), std::max(0, bottom - 25));
    }
    case kComboId: return QRect(10, top, std::max(0, std::min(client.width() - 3 * w - 50, 110)), 19);
    default: return {};
  }
}

void CProListView::LayoutControls() {
  const QRect client = rect();
  m_SelectButton->setGeometry(PlaceControl(kCmdSelect, client));
  m_AllButton->setGeometry(PlaceControl(kCmdAll, client));
  m_CloseButton->setGeometry(PlaceControl(kCmdClose, client));
  if (m_List) m_List->setGeometry(PlaceControl(kListId, client));
  // The status line is placed even while hidden, so it is ready when StartWorker() shows it.
  m_Status->setGeometry(4, client.height() - kStatusHeight, std::max(0, client.width() - 8), kStatusHeight);
}

void CProListView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutControls();
}

// Fills the whole view with what GroundFor returns for the fixed colour and the palette; the
// children draw themselves over it.
void CProListView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), GroundFor(QColor(kBackground), palette()));
}
