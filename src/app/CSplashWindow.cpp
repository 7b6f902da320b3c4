/*
 * ShowSplash makes at most one frameless, always-on-top splash per run and keeps it in a guarded
 * pointer, which Current() reads and which turns null once the window deletes itself on close. The
 * constructor starts a single-shot timer and filters every event of the application. The timer's
 * end, or the first key press or mouse click, calls HideSplash, which repaints the main window and
 * closes the splash.
 */
#include "app/CSplashWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>

#include "app/CommandIds.h"

namespace {
QPointer<CSplashWindow> g_Splash;
// Stays true after the splash is gone, so a later ShowSplash does nothing even while g_Splash is
// null.
bool g_Shown = false;
}  // namespace

CSplashWindow::CSplashWindow(QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_Main(mainWindow) {
  setObjectName(QStringLiteral("CSplashWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(420, 240);
  // Centres the window: on a 1920x1080 screen at the origin, (959,539) minus (209,119) moves it to
  // (750,420).
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
  m_Timer.setSingleShot(true);
  connect(&m_Timer, &QTimer::timeout, this, &CSplashWindow::HideSplash);
  m_Timer.start(kSplashMs);
  qApp->installEventFilter(this);
}

CSplashWindow::~CSplashWindow() { qApp->removeEventFilter(this); }

CSplashWindow* CSplashWindow::Current() { return g_Splash.data(); }

void CSplashWindow::ShowSplash(QWidget* mainWindow) {
  if (g_Shown) return;
  g_Shown = true;
  g_Splash = new CSplashWindow(mainWindow);
  g_Splash->show();
}

void CSplashWindow::HideSplash() {
  m_Timer.stop();
  // Removed here as well as in the destructor, so input stops being swallowed at once rather than
  // when the deferred deletion runs.
  qApp->removeEventFilter(this);
  if (m_Main) m_Main->update();
  close();
}

bool CSplashWindow::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    // Returning true consumes the event, so the input that dismisses the splash never reaches
    // another widget.
    case QEvent::NonClientAreaMouseButtonPress: HideSplash(); return true;
    default: return QWidget::eventFilter(o, e);
  }
}

void CSplashWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(47, 93, 158));
  g.setColorAt(1, QColor(28, 53, 89));
  p.fillRect(rect(), g);
  QSvgRenderer logo(QStringLiteral(":/icons/quillet.svg"));
  logo.render(&p, QRectF(32, 64, 112, 112));
  p.setPen(Qt::white);
  QFont f = font();
  f.setPointSize(30);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(164, 70, 250, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillet"));
  f.setPointSize(11);
  f.setBold(false);
  p.setFont(f);
  p.setPen(QColor(219, 231, 245));
  p.drawText(QRect(166, 128, 250, 50), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             tr("Two panes, safe copies,\nyour files on every drive."));
  p.setPen(QColor(232, 163, 61));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
