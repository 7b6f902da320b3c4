/*
 * Lays out and drives the collect view's top bar, whose buttons stop, clean and start collect runs
 * through CCollectThread and the document. The view forwards the worker's run notices to
 * OnRunStarted and OnRunEnded. A count of runs going decides when the busy indicator shows. A
 * refresh guard, set by Refresh and cleared by a run's end or by a failed start, ignores further
 * Refresh clicks meanwhile. The "Copy to" handler is one function shared by every bar in the
 * process.
 */
#include "collect/ui/CControlPanel.h"

#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <mutex>

#include "collect/CCollectThread.h"
#include "document/CKORDEXDoc.h"
#include "widgets/Readable.h"

namespace {

constexpr int kBarHeight = 40;
constexpr int kNarrowWidth = 351;
constexpr int kButtonW = 56, kButtonH = 24;
constexpr int kCopyW = 97, kCopyH = 30;
constexpr int kBusyW = 110;
constexpr int kCloseW = 16;
// A Refresh that finds the old run still going after it was asked to stop waits this long.
constexpr int kRefreshSettleMs = 500;
const QColor kBackground(173, 211, 227);

// A function-local static built on first use, so SetCopyToHandler can run before any bar exists.
CControlPanel::CopyToHandler& Handler() {
  static CControlPanel::CopyToHandler h;
  return h;
}

}  // namespace

void CControlPanel::SetCopyToHandler(CopyToHandler handler) { Handler() = std::move(handler); }
bool CControlPanel::HasCopyToHandler() { return static_cast<bool>(Handler()); }

CControlPanel::CControlPanel(CKORDEXDoc* doc, QWidget* parent) : QWidget(parent), m_Doc(doc) {
  setObjectName(QStringLiteral("CControlPanel"));
  setFixedHeight(kBarHeight);
  auto textButton = [this](const char* text, int id) {
    auto* b = new QPushButton(tr(text), this);
    b->setFlat(true);
    b->setObjectName(QStringLiteral("collect%1").arg(id));
    b->setFocusPolicy(Qt::TabFocus);
    return b;
  };
  m_Refresh = textButton(QT_TR_NOOP("Refresh"), kIdRefresh);
  m_Clean = textButton(QT_TR_NOOP("Clean"), kIdClean);
  m_StopButton = textButton(QT_TR_NOOP("Stop"), kIdStop);
  m_CopyTo = new QToolButton(this);
  m_CopyTo->setObjectName(QStringLiteral("collectCopyTo"));
  m_CopyTo->setText(tr("Copy to"));
  m_CopyTo->setToolTip(tr("Copy to"));
  m_CopyTo->setIcon(style()->standardIcon(QStyle::SP_DriveFDIcon));
  m_CopyTo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_Close = new QToolButton(this);
  m_Close->setObjectName(QStringLiteral("collectClose"));
  m_Close->setToolTip(tr("Close12"));
  m_Close->setAutoRaise(true);
  m_Close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  m_Busy = new QProgressBar(this);
  m_Busy->setObjectName(QStringLiteral("collectBusy"));
  m_Busy->setRange(0, 0);  // runs without a known end
  m_Busy->setTextVisible(false);
  m_Busy->hide();

  connect(m_Refresh, &QPushButton::clicked, this, &CControlPanel::Refresh);
  connect(m_Clean, &QPushButton::clicked, this, &CControlPanel::Clean);
  connect(m_StopButton, &QPushButton::clicked, this, &CControlPanel::Stop);
  connect(m_CopyTo, &QToolButton::clicked, this, &CControlPanel::CopyTo);
  // The run is told to stop before closeRequested is emitted.
  connect(m_Close, &QToolButton::clicked, this, [this] {
    CCollectThread::StopCollect(m_Doc);
    emit closeRequested();
  });
}

QPushButton* CControlPanel::Button(int id) const {
  switch (id) {
    case kIdRefresh: return m_Refresh;
    case kIdClean: return m_Clean;
    case kIdStop: return m_StopButton;
    default: return nullptr;
  }
}

QToolButton* CControlPanel::ToolButton(int id) const {
  return id == kIdCopyTo ? m_CopyTo : id == kIdClose ? m_Close : nullptr;
}

bool CControlPanel::Busy() const { return m_RunsGoing > 0; }

void CControlPanel::OnRunStarted() {
  ++m_RunsGoing;
  m_Busy->show();
}

void CControlPanel::OnRunEnded() {
  // An end without a matching start cannot push the count below zero, and the indicator hides only
  // when the last of overlapping runs ends.
  if (m_RunsGoing > 0) --m_RunsGoing;
  if (m_RunsGoing == 0) m_Busy->hide();
  m_RefreshGuard = false;
}

void CControlPanel::Refresh() {
  // Ignored until a run ends or the start below fails.
  if (m_RefreshGuard) return;
  m_RefreshGuard = true;
  CCollectThread::StopCollect(m_Doc);
  // Runs after the stop request, so the left bar, the list and the document's results are empty
  // before a new run fills them.
  Clean();
  bool running = false;
  {
    std::lock_guard lock(m_Doc->Lock());
    running = m_Doc->m_CollectWorker != nullptr;
  }
  if (running) {
    // The old run has not ended yet: no second one beside it. Its end clears the guard.
    QThread::msleep(kRefreshSettleMs);
    return;
  }
  // When StartCollect returns false the guard is cleared at once; after a successful start it
  // stays set until OnRunEnded.
  if (!CCollectThread::StartCollect(m_Doc, -1)) m_RefreshGuard = false;
}

void CControlPanel::Clean() {
  emit statusText(tr("Clean"));
  emit cleanRequested();
  // The signal is handled directly on this thread, so the view's rows are gone before the data
  // behind them is reset.
  m_Doc->ResetResults();
}

void CControlPanel::Stop() { CCollectThread::StopCollect(m_Doc); }

void CControlPanel::CopyTo() {
  if (!Handler()) {
    emit statusText(tr("Copy to: no drive bar in this build to take the collected files."));
    return;
  }
  Handler()(this);
}

void CControlPanel::resizeEvent(QResizeEvent*) { LayOut(); }

void CControlPanel::LayOut() {
  const int w = width(), h = height();
  // Widths up to 351 shrink the margin and the gaps to 5. For example, width 400 gives margin 10
  // and gap 15, so the buttons start at x 10, 81 and 152, Copy to at 223 and the busy bar at 335.
  const bool narrow = w <= kNarrowWidth;
  const int margin = narrow ? 5 : 10;
  const int gap = narrow ? 5 : 15;
  // Centres the buttons vertically: with the fixed height of 40, top is (40 - 24) / 2 = 8.
  const int top = (h - kButtonH) / 2;
  int x = margin;
  for (QWidget* b :
       {static_cast<QWidget*>(m_Refresh), static_cast<QWidget*>(m_Clean), static_cast<QWidget*>(m_StopButton)}) {
    b->setGeometry(x, top, kButtonW, kButtonH);
    x += kButtonW + gap;
  }
  // Copy to is 6 pixels taller than the text buttons and raised by 3, so it stays centred on the
  // same line.
  m_CopyTo->setGeometry(x, top - 3, kCopyW, kCopyH);
  x += kCopyW + gap;
  // The busy indicator sits in the room that follows "Copy to".
  m_Busy->setGeometry(x, top + kButtonH / 4, kBusyW, kButtonH / 2);
  // Anchored 24 pixels from the right edge, apart from the run of buttons on the left.
  m_Close->setGeometry(w - 24, top, kCloseW, kButtonH);
}

void CControlPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), GroundFor(kBackground, palette()));
}
