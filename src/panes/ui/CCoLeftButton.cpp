/*
 * Draws a push button as a plain style bevel with its own 32-pixel icon at the left and an elided
 * one-line caption beside it. Right-button releases are turned into a menu request instead of a
 * click.
 */
#include "panes/ui/CCoLeftButton.h"

#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
// The icon sits 4 pixels in from the top-left corner. The caption starts at 44, to the right of
// the 32-pixel icon.
constexpr int kHeight = 40;
constexpr int kIconAt = 4;
constexpr int kTextAt = 44;
}  // namespace

CCoLeftButton::CCoLeftButton(const QString& caption, const QIcon& icon, int group, QWidget* parent)
    : QPushButton(caption, parent), m_Icon(icon), m_Group(group) {
  setFixedHeight(kHeight);
  // The full caption stays readable in the tooltip when the painted text is elided.
  setToolTip(caption);
}

void CCoLeftButton::SetHighlighted(bool on) {
  if (m_Highlighted == on) return;
  m_Highlighted = on;
  update();
}

void CCoLeftButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  // The text and icon are cleared so the style draws only the bevel; both are painted by hand
  // below.
  opt.text.clear();
  opt.icon = QIcon();
  if (m_Highlighted) opt.state |= QStyle::State_MouseOver | QStyle::State_HasFocus;
  p.drawControl(QStyle::CE_PushButtonBevel, opt);
  const bool down = isDown();
  // While the button is pressed, the icon moves 1 pixel right and down, and the text 1 right and 2
  // down.
  const int shift = down ? 1 : 0;
  const QSize iconSize(32, 32);
  m_Icon.paint(&p, QRect(QPoint(kIconAt + shift, kIconAt + shift), iconSize));
  QRect textRect = rect().adjusted(kTextAt + shift, down ? 2 : 0, -4, 0);
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

void CCoLeftButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // The base class never sees this release, so a right-button release never counts as a click.
    emit menuRequested(e->globalPosition().toPoint());
    return;
  }
  QPushButton::mouseReleaseEvent(e);
}
