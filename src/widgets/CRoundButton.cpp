/*
 * Paints a button as a filled circle with a minus sign at its right edge and its text
 * right-aligned to the left of it; the fill's shade follows the enabled, pressed and hovered
 * states.
 */
#include "widgets/CRoundButton.h"

#include <QPainter>
#include <algorithm>
#include <QPaintEvent>

CRoundButton::CRoundButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

QSize CRoundButton::sizeHint() const {
  // Text, circle and a 6-pixel gap wide; as tall as the taller of circle and text line.
  return {fontMetrics().horizontalAdvance(text()) + kCircle + 6, std::max(kCircle, fontMetrics().height())};
}

void CRoundButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // At most 15 pixels, less on a shorter widget.
  const int d = std::min(kCircle - 1, height() - 1);
  const QRect circle(width() - d - 1, (height() - d) / 2, d, d);
  QColor fill = isEnabled() ? QColor(70, 130, 180) : QColor(170, 170, 170);
  if (isDown()) fill = fill.darker(130);
  else if (underMouse()) fill = fill.lighter(120);
  p.setPen(QPen(fill.darker(140), 1));
  p.setBrush(fill);
  p.drawEllipse(circle);
  p.setPen(QPen(Qt::white, 1.5));
  const QPointF c = QRectF(circle).center();
  p.drawLine(QPointF(c.x() - d / 5.0, c.y()), QPointF(c.x() + d / 5.0, c.y()));
  // Ends 5 pixels left of the circle; it may have no width on a narrow button.
  const QRect textRect(0, 0, width() - d - 5, height());
  if (textRect.width() > 0) {
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text());
  }
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
