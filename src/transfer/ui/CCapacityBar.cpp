/*
 * Draws a drive's capacity bar from an SCapacityBar whose ends are fractions of the width. SetBar
 * stores a bar, shows its caption as the tooltip and repaints; Clear returns to the empty state,
 * in which only the frame is painted.
 */
#include "transfer/ui/CCapacityBar.h"

#include <QPainter>

#include "transfer/TransferConstants.h"

namespace {
// Splits a 0xRRGGBB value into its three channels, so 0x6464C4 gives 100, 100, 196.
QColor Rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
}  // namespace

CCapacityBar::CCapacityBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CapacityBar1010"));
  setMinimumHeight(16);
}

void CCapacityBar::SetBar(const qtransfer::SCapacityBar& bar) {
  m_Bar = bar;
  m_Empty = false;
  setToolTip(Caption());
  update();
}

void CCapacityBar::Clear() {
  m_Bar = {};
  m_Empty = true;
  setToolTip({});
  update();
}

void CCapacityBar::paintEvent(QPaintEvent*) {
  using namespace qtransfer;
  QPainter p(this);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.fillRect(r, palette().base());
  if (!m_Empty) {
    const int w = r.width();
    const int used = int(w * m_Bar.usedEnd);
    int planned = int(w * m_Bar.plannedEnd);
    // A planned size that rounds to no pixel still gets one. With w 200, usedEnd 0.5 and
    // plannedEnd 0.502, both ends are 100, so planned becomes 101.
    if (m_Bar.planned > m_Bar.used && planned <= used) planned = used + 1;
    p.fillRect(QRect(r.left(), r.top(), used, r.height()), Rgb(kColourUsed));
    // Past capacity, the rest colour runs from the used end to the capacity mark and the over
    // colour runs from the mark to the right edge.
    if (m_Bar.overSize) {
      const int mark = int(w * m_Bar.capacityMark);
      p.fillRect(QRect(r.left() + used, r.top(), std::max(0, mark - used), r.height()), Rgb(kColourRest));
      p.fillRect(QRect(r.left() + mark, r.top(), w - mark, r.height()), Rgb(kColourOver));
    } else {
      p.fillRect(QRect(r.left() + used, r.top(), planned - used, r.height()), Rgb(kColourPlanned));
      p.fillRect(QRect(r.left() + planned, r.top(), w - planned, r.height()), Rgb(kColourRest));
    }
    p.setPen(Qt::black);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, Caption());
  }
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(r);
}
