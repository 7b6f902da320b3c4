/*
 * Shows one row per SSmartCopyItem, with the source in column 0 and the target in column 1. The
 * list owns the records in m_Items, and each row keeps only a raw pointer to its record in a data
 * role. Rows are ticked through check boxes and coloured from the record's state, and they are
 * recoloured when the target changes or the palette does. A plain click on the target cell of the
 * current row opens the shared choice box, and committing a different text sets the row's new
 * target. ShowState() adds a third column on first use and writes copy states into it.
 */
#include "copyengine/ui/CSmartCopyList.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QToolTip>

#include "copyengine/ui/CSmartCopyCombo.h"
#include "widgets/Readable.h"

namespace {

// The record's address, stored as an integer in column 0.
constexpr int kItemRole = Qt::UserRole;
constexpr int kTooltipChars = 1023;  // the tooltip's buffer

// Turns seconds since the epoch into the locale's long date and time.
QString When(std::int64_t t) { return QLocale().toString(QDateTime::fromSecsSinceEpoch(t), QLocale::LongFormat); }

}  // namespace

CSmartCopyList::CSmartCopyList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("CSmartCopyList"));
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setUniformRowHeights(true);
  setColumnCount(2);
  setHeaderLabels({tr("Copy Source"), tr("Copy Destination")});
  m_Menu = new QMenu(QStringLiteral("SmartCopyList"), this);
  // Each action carries its command number as its data.
  m_Menu->addAction(tr("Se&lect/UnSelect"), this, [this] { ToggleSelected(); })->setData(int(kCmdToggle));
  m_Menu
      ->addAction(tr("Browse &Source"), this,
                  [this] {
                    // The browse actions use only the first selected row.
                    const auto rows = selectedItems();
                    if (!rows.isEmpty()) emit ShowPath(rows.first()->text(kColSource));
                  })
      ->setData(int(kCmdBrowseSource));
  m_Menu
      ->addAction(tr("Browse &Destination"), this,
                  [this] {
                    const auto rows = selectedItems();
                    if (!rows.isEmpty()) emit ShowPath(rows.first()->text(kColTarget));
                  })
      ->setData(int(kCmdBrowseTarget));
}

CSmartCopyList::~CSmartCopyList() {
  clear();  // the rows point at the records: let them go first
}

// The row stores the raw pointer before the record moves into m_Items; moving the unique_ptr
// leaves the record's address unchanged. New rows start unticked.
int CSmartCopyList::InsertRow(std::unique_ptr<SSmartCopyItem> item) {
  auto* it = new QTreeWidgetItem;
  it->setText(kColSource, QString::fromStdString(item->m_SourcePath));
  it->setText(kColTarget, QString::fromStdString(item->m_TargetPath));
  it->setData(0, kItemRole, QVariant::fromValue(quintptr(item.get())));
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  it->setCheckState(0, Qt::Unchecked);
  m_Items.push_back(std::move(item));
  addTopLevelItem(it);
  const int row = indexOfTopLevelItem(it);
  Colour(row);
  return row;
}

// Returns null for a row that does not exist.
SSmartCopyItem* CSmartCopyList::Item(int row) const {
  QTreeWidgetItem* it = topLevelItem(row);
  return it ? reinterpret_cast<SSmartCopyItem*>(it->data(0, kItemRole).value<quintptr>()) : nullptr;
}

void CSmartCopyList::SetTarget(int row, const QString& path) {
  SSmartCopyItem* item = Item(row);
  if (!item) return;
  item->SetTarget(path.toStdString());
  topLevelItem(row)->setText(kColTarget, path);
  Colour(row);
}

// A source-newer row is green, same minute is yellow and target-newer is red with dark text. Any
// other state gets empty brushes, which leave the view's own colours.
void CSmartCopyList::Colour(int row) {
  QTreeWidgetItem* it = topLevelItem(row);
  SSmartCopyItem* item = Item(row);
  if (!it || !item) return;
  QBrush back, fore;
  switch (item->m_State) {
    case SSmartCopyItem::kSourceNewer: back = QColor(179, 252, 142); break;
    case SSmartCopyItem::kSameMinute: back = QColor(253, 250, 196); break;
    case SSmartCopyItem::kTargetNewer:
      back = QColor(253, 124, 124);
      fore = QColor(0, 50, 50);
      break;
    default: break;
  }
  // the light state grounds keep the palette's text while it reads on them (a dark theme's
  // light text does not)
  if (back.style() != Qt::NoBrush && fore.style() == Qt::NoBrush)
    fore = ReadableOn(palette().color(QPalette::Text), back.color(), Qt::black);
  for (int c = 0; c < columnCount(); ++c) {
    it->setBackground(c, back);
    it->setForeground(c, fore);
  }
}

// Rows go before the records they point at.
void CSmartCopyList::FreeAll() {
  clear();
  m_Items.clear();
}

// Searches from the last row up, comparing record addresses, and returns -1 when item has no row.
int CSmartCopyList::ShowState(int state, const SSmartCopyItem* item) {
  int row = -1;
  for (int i = topLevelItemCount() - 1; i >= 0; --i)
    if (Item(i) == item) {
      row = i;
      break;
    }
  if (row < 0) return -1;
  // The first state shown adds the third column and takes 25 pixels from each of the other two to
  // make room. The row in hand is recoloured so that its new cell gets the row's ground.
  if (columnCount() < 3) {
    setColumnWidth(kColSource, std::max(0, columnWidth(kColSource) - 25));
    setColumnWidth(kColTarget, std::max(0, columnWidth(kColTarget) - 25));
    setColumnCount(3);
    headerItem()->setText(kColState, tr("State"));
    setColumnWidth(kColState, 50);
    Colour(row);
  }
  QString text;
  switch (state) {
    case 1: text = tr("Processing..."); break;
    case 2: text = tr("OK"); break;
    case 3: text = tr("Fail"); break;
    case 5:
    case 6: break;
    default: text = tr("Error"); break;
  }
  // States 5 and 6 leave the cell's text as it was, but the row is still scrolled into view.
  if (state != 5 && state != 6) topLevelItem(row)->setText(kColState, text);
  scrollToItem(topLevelItem(row));
  return row;
}

bool CSmartCopyList::IsChecked(int row) const {
  QTreeWidgetItem* it = topLevelItem(row);
  return it && it->checkState(0) == Qt::Checked;
}

void CSmartCopyList::SetChecked(int row, bool on) {
  if (QTreeWidgetItem* it = topLevelItem(row)) it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// For example, with rows 0 and 2 ticked and only row 2 newer, newerOnly gives {2} and otherwise
// {0, 2}.
QList<int> CSmartCopyList::RowsToCopy(bool newerOnly) const {
  QList<int> rows;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const SSmartCopyItem* item = Item(i);
    if (item && IsChecked(i) && (!newerOnly || item->IsNewer())) rows << i;
  }
  return rows;
}

// The first selected row decides the direction: if it is ticked, every selected row is unticked,
// whatever each row was before.
void CSmartCopyList::ToggleSelected() {
  const QList<QTreeWidgetItem*> rows = selectedItems();
  if (rows.isEmpty()) return;
  const Qt::CheckState next = rows.first()->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
  for (QTreeWidgetItem* it : rows) it->setCheckState(0, next);
}

// A target with no attributes shows "(New File)" in place of its time and size. Any other column
// gives an empty string, which hides the tooltip.
QString CSmartCopyList::TooltipText(int row, int column) const {
  const SSmartCopyItem* item = Item(row);
  if (!item) return {};
  QString text;
  if (column == kColSource) {
    text = When(item->m_SourceTime) + tr("   Size:%1   ").arg(item->m_SourceSize) +
           QString::fromStdString(item->m_SourcePath);
  } else if (column == kColTarget) {
    if (item->m_TargetAttributes) text = When(item->m_TargetTime) + tr("   Size:%1   ").arg(item->m_TargetSize);
    else text = tr("(New File) ");
    text += QString::fromStdString(item->m_TargetPath);
  }
  return text.left(kTooltipChars);
}

// Row colours depend on the palette's text colour, so a palette change recolours every row.
void CSmartCopyList::changeEvent(QEvent* e) {
  QTreeWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange)
    for (int row = 0; row < topLevelItemCount(); ++row) Colour(row);
}

// Answers tooltips cell by cell and consumes the event, so the tree's own tooltips never show.
bool CSmartCopyList::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? TooltipText(index.row(), index.column()) : QString();
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text, viewport());
    return true;
  }
  return QTreeWidget::viewportEvent(e);
}

// The choices come from m_Alternatives, or none if it is unset. The box covers the target cell of
// that row, two pixels taller at each edge, and starts at the cell's current text.
void CSmartCopyList::OpenTargetChoice(int row) {
  QTreeWidgetItem* it = topLevelItem(row);
  if (!it) return;
  QStringList choices = m_Alternatives ? m_Alternatives(row) : QStringList();
  const QRect cell = visualItemRect(it).intersected(
      QRect(columnViewportPosition(kColTarget), 0, columnWidth(kColTarget), viewport()->height()));
  CSmartCopyCombo::Open(this, row, kColTarget, cell.adjusted(0, -2, 0, 2), choices, -1, it->text(kColTarget),
                        [this](int r, int, const QString& text) {
                          // The target changes only when the committed text differs from the
                          // cell's text, so Escape or an unchanged pick leaves the row as it was.
                          if (QTreeWidgetItem* item = topLevelItem(r); item && item->text(kColTarget) != text)
                            SetTarget(r, text);
                        });
}

// The first click on a row only makes it current. A plain left click on the target cell of the row
// that is already current opens the choice box instead of the usual handling.
void CSmartCopyList::mousePressEvent(QMouseEvent* e) {
  const QModelIndex index = indexAt(e->position().toPoint());
  const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  QTreeWidgetItem* before = currentItem();
  if (e->button() == Qt::LeftButton && plain && index.isValid() && index.column() == kColTarget && before &&
      itemFromIndex(index) == before) {
    OpenTargetChoice(indexOfTopLevelItem(before));
    e->accept();
    return;
  }
  QTreeWidget::mousePressEvent(e);
}

// Delete toggles the ticks of the selected rows; it removes nothing.
void CSmartCopyList::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete) {
    ToggleSelected();
    return;
  }
  QTreeWidget::keyPressEvent(e);
}

// The menu pops up at the cursor whether or not a row is under it. The browse actions then use the
// selection.
void CSmartCopyList::contextMenuEvent(QContextMenuEvent* e) { m_Menu->popup(e->globalPos()); }
