#pragma once
// Helpers of the window tests: answering the next modal dialog, waiting for a listing, and
// a main frame over a document in a temporary data folder.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "support/TempDir.h"
#include "app/CMainFrame.h"
#include "document/CKORDEXDoc.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CExplorer.h"
#include "widgets/Readable.h"

namespace uitest {

// Runs fn on the next modal widget that opens (within a few seconds), from the event loop.
inline void OnNextModal(std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, fn, started] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w && started->elapsed() < 5000) return;
    timer->stop();
    timer->deleteLater();
    if (w) fn(w);
  });
  timer->start();
}

// Accepts the next message box and hands back its text.
inline void AcceptNextMessage(QString* text = nullptr) {
  OnNextModal([text](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      if (text) *text = box->text();
      box->accept();
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      d->reject();
    }
  });
}

inline bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < ms) QTest::qWait(10);
  return cond();
}

inline bool WaitListed(CCJShellList* list, const QString& folder) {
  return WaitFor([&] { return list->Folder() == folder && !list->Model()->IsLoading(); });
}

// A dark theme: light text on dark windows, lists and buttons, and a blue highlight.
inline QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Light, QColor(0x60, 0x60, 0x60));
  dark.setColor(QPalette::Mid, QColor(0x40, 0x40, 0x40));
  dark.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0xc0));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

// The best contrast of any pixel of rect in shot against the colour most of it has (its
// ground): text that reads gives at least 4.
inline double BestContrast(const QImage& shot, const QRect& rect) {
  const QImage part = shot.copy(rect);
  QHash<QRgb, int> count;
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x) ++count[part.pixel(x, y)];
  QRgb ground = 0;
  int most = 0;
  for (auto it = count.cbegin(); it != count.cend(); ++it)
    if (it.value() > most) most = it.value(), ground = it.key();
  double best = 1;
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x)
      best = std::max(best, ContrastRatio(QColor::fromRgb(part.pixel(x, y)), QColor::fromRgb(ground)));
  return best;
}

// Every column but the last is as wide as its content or, when the content is wider than the
// list, at least its share of the width: names and states are not cut to a few letters.
inline QString ColumnsCut(const QTreeWidget* list) {
  const QAbstractItemView* view = list;
  const int n = list->columnCount();
  const int share = list->viewport()->width() / n;
  for (int c = 0; c + 1 < n; ++c)
    if (list->columnWidth(c) < std::min(view->sizeHintForColumn(c), share))
      return QStringLiteral("column %1: %2 wide, content %3, share %4")
          .arg(c)
          .arg(list->columnWidth(c))
          .arg(view->sizeHintForColumn(c))
          .arg(share);
  return {};
}

// A frame over a fresh document whose data folder is inside the test's temp folder.
// Its settings file is inside the temp folder too, so that one test's choices (Ctrl+H) reach
// neither the user's settings nor the next test.
struct SFrameFixture {
  qtest::TempDir dir;
  qtest::ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  std::unique_ptr<CKORDEXDoc> doc;
  std::unique_ptr<CMainFrame> frame;

  SFrameFixture() {
    doc = std::make_unique<CKORDEXDoc>(dir.MakeDir("data"));
    doc->OnNewDocument();
    frame = std::make_unique<CMainFrame>(doc.get());
    frame->resize(1200, 800);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame.get())) qWarning("frame not exposed");
    // without a window manager nobody activates the window; key focus needs an active one
    QApplication::setActiveWindow(frame.get());
  }
  ~SFrameFixture() {
    frame.reset();
    doc.reset();
  }
  QString Path(const char* rel) const { return QString::fromStdString(dir / rel); }
  CExplorer* Left() const { return frame->LeftExplorer(); }
  CExplorer* Right() const { return frame->RightExplorer(); }
  bool Show(CExplorer* pane, const QString& folder) {
    pane->Navigate(folder, false);
    return WaitListed(pane->List(), folder);
  }
};

}  // namespace uitest

// The program's resources live in a static library; a test program registers them itself.
inline void InitUiTests() { Q_INIT_RESOURCE(quillet); }
