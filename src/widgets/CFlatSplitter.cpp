/*
 * Sets a 4-pixel handle painted in the palette's mid colour, and keeps panes from collapsing to
 * nothing.
 */
#include "widgets/CFlatSplitter.h"

CFlatSplitter::CFlatSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
  setHandleWidth(4);
  setChildrenCollapsible(false);
  setStyleSheet("QSplitter::handle { background: palette(mid); }");
}
