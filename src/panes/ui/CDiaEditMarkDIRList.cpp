/*
 * Edits the document's m_MarkedDirs in a dialog. The constructor copies the list into the rows of
 * a one-column CToolTipEditList. The side buttons add, edit, delete and reorder rows in that
 * widget only. accept writes the rows back in their shown order, so Cancel leaves the document as
 * it was. Add gets its folder through the replaceable s_PickFolder pointer, which by default opens
 * COpenRestorefile.
 */
#include "panes/ui/CDiaEditMarkDIRList.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "copyengine/ui/COpenRestorefile.h"
#include "document/CKORDEXDoc.h"
#include "panes/ui/CListItemEdit.h"

namespace {
// The folder picker: removable drives and recent destinations first, then the folder tree.
QString PickFolderWithDialog(QWidget* parent, CKORDEXDoc* doc) {
  COpenRestorefile dlg(doc, parent);
  dlg.Start(QString());
  // A cancelled picker gives an empty string, and Add then adds nothing.
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.Path();
}
}  // namespace

QString (*CDiaEditMarkDIRList::s_PickFolder)(QWidget*, CKORDEXDoc*) = &PickFolderWithDialog;

// ---------------------------------------------------------------- list

CToolTipEditList::CToolTipEditList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("list1066"));
  setRootIsDecorated(false);
  setColumnCount(1);
  setHeaderLabels({tr("Remark Dir")});
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The view's own editors are off; cells are edited only through EditCell, from F2 or the Edit
  // button.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformRowHeights(true);
}

bool CToolTipEditList::EditCell(int row, int column) {
  QTreeWidgetItem* it = topLevelItem(row);
  // No editor is opened for a missing row, a column out of range, or a column 9 px wide or less.
  if (!it || column < 0 || column >= columnCount() || columnWidth(column) <= 9) return false;
  scrollToItem(it);
  QRect r = visualItemRect(it);
  // The editor box is clipped to the viewport, so it does not reach past the visible right edge.
  r.setRight(std::min(r.right(), viewport()->width() - 1));
  const QString text = it->text(column);
  return CListItemEdit::GetItemEditor().BeginListEdit(
      r, viewport(), row, column, text, [this, row, column](const CListItemEdit::SEditEnd& e) {
        QTreeWidgetItem* item = topLevelItem(row);
        if (!item || e.text.isEmpty()) return;
        // a change of letter case alone is no change
        if (e.text.compare(item->text(column), Qt::CaseInsensitive) != 0) item->setText(column, e.text);
      });
}

void CToolTipEditList::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F2) {
    // F2 edits the first selected item when there is one, otherwise the current item.
    int row = currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
    if (!selectedItems().isEmpty()) row = indexOfTopLevelItem(selectedItems().first());
    if (row >= 0) EditCell(row, 0);
    return;
  }
  QTreeWidget::keyPressEvent(e);
}

bool CToolTipEditList::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    QTreeWidgetItem* it = itemAt(he->pos());
    // The tooltip shows only when the text is wider than column 0, that is when the row cannot
    // show it all; otherwise any open tooltip is hidden. The event is taken in both cases.
    if (it && QFontMetrics(font()).horizontalAdvance(it->text(0)) > columnWidth(0))
      QToolTip::showText(he->globalPos(), it->text(0), viewport());
    else QToolTip::hideText();
    return true;
  }
  return QTreeWidget::viewportEvent(e);
}

// ---------------------------------------------------------------- dialog

CDiaEditMarkDIRList::CDiaEditMarkDIRList(CKORDEXDoc* doc, QWidget* parent) : QDialog(parent), m_Doc(doc) {
  setObjectName(QStringLiteral("CDiaEditMarkDIRList"));
  setWindowTitle(tr("Edit Mark Directory List"));
  resize(560, 360);
  auto* top = new QHBoxLayout(this);
  m_List = new CToolTipEditList(this);
  top->addWidget(m_List, 1);
  auto* side = new QVBoxLayout;
  // The buttons are not auto-default, so Enter reaches the default OK button and not the last one
  // clicked.
  auto add = [&](const char* name, const QString& text, void (CDiaEditMarkDIRList::*fn)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, fn);
    side->addWidget(b);
  };
  // OK and Cancel sit at the top of the side column, above the editing buttons.
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("button1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName(QStringLiteral("button2"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  side->addWidget(ok);
  side->addWidget(cancel);
  side->addSpacing(12);
  add("button1060", tr("&Add"), &CDiaEditMarkDIRList::Add);
  add("button1061", tr("&Edit"), &CDiaEditMarkDIRList::Edit);
  add("button1062", tr("&Delete"), &CDiaEditMarkDIRList::Delete);
  add("button1063", tr("Delete ALL"), &CDiaEditMarkDIRList::DeleteAll);
  add("button1064", tr("Move &Up"), &CDiaEditMarkDIRList::MoveUp);
  add("button1065", tr("Move Dow&n"), &CDiaEditMarkDIRList::MoveDown);
  side->addStretch();
  top->addLayout(side);
  // The rows start in the document's order, and none is selected, so Add with nothing selected
  // appends.
  for (const std::string& d : m_Doc->m_MarkedDirs) new QTreeWidgetItem(m_List, QStringList{QString::fromStdString(d)});
  m_List->header()->setStretchLastSection(true);
  m_List->clearSelection();
}

QStringList CDiaEditMarkDIRList::Rows() const {
  QStringList rows;
  for (int i = 0; i < m_List->topLevelItemCount(); ++i) rows << m_List->topLevelItem(i)->text(0);
  return rows;
}

// Returns the lowest selected row, whatever the order of selection, or -1 when nothing is
// selected. Selecting row 4 and then row 1 gives 1.
int CDiaEditMarkDIRList::FirstSelected() const {
  int best = -1;
  for (QTreeWidgetItem* it : m_List->selectedItems()) {
    int r = m_List->indexOfTopLevelItem(it);
    if (best < 0 || r < best) best = r;
  }
  return best;
}

// Leaves exactly one row selected and current, and gives the list the focus back after a button
// click.
void CDiaEditMarkDIRList::SelectOnly(int row) {
  m_List->clearSelection();
  if (QTreeWidgetItem* it = m_List->topLevelItem(row)) {
    it->setSelected(true);
    m_List->setCurrentItem(it);
  }
  m_List->setFocus();
}

void CDiaEditMarkDIRList::Add() {
  const QString folder = s_PickFolder ? s_PickFolder(this, m_Doc) : QString();
  if (folder.isEmpty()) return;
  const int sel = FirstSelected();
  auto* it = new QTreeWidgetItem(QStringList{folder});
  // The new folder goes right below the first selected row, otherwise at the end. With rows 0 to 2
  // and row 1 selected it becomes row 2. A folder that is already listed is added again.
  if (sel >= 0) m_List->insertTopLevelItem(sel + 1, it);
  else m_List->addTopLevelItem(it);
}

void CDiaEditMarkDIRList::Edit() {
  const int sel = FirstSelected();
  if (sel >= 0) m_List->EditCell(sel, 0);
}

// Every selected row is deleted, and deleting an item takes it out of the list.
void CDiaEditMarkDIRList::Delete() { qDeleteAll(m_List->selectedItems()); }

void CDiaEditMarkDIRList::DeleteAll() { m_List->clear(); }

void CDiaEditMarkDIRList::MoveUp() {
  const int sel = FirstSelected();
  // With nothing selected, or when row 0 is the first selected row, nothing moves. Only the first
  // selected row moves, even when several rows are selected.
  if (sel <= 0) {
    m_List->setFocus();
    return;
  }
  QTreeWidgetItem* it = m_List->takeTopLevelItem(sel);
  m_List->insertTopLevelItem(sel - 1, it);
  SelectOnly(sel - 1);
}

void CDiaEditMarkDIRList::MoveDown() {
  const int sel = FirstSelected();
  // Nothing moves with no selection or when the first selected row is already the last row.
  if (sel < 0 || sel >= m_List->topLevelItemCount() - 1) {
    m_List->setFocus();
    return;
  }
  QTreeWidgetItem* it = m_List->takeTopLevelItem(sel);
  m_List->insertTopLevelItem(sel + 1, it);
  SelectOnly(sel + 1);
}

void CDiaEditMarkDIRList::accept() {
  // The document's list is replaced wholesale by the rows as shown, edits included.
  m_Doc->m_MarkedDirs.clear();
  for (const QString& r : Rows()) m_Doc->m_MarkedDirs.push_back(r.toStdString());
  QDialog::accept();
}
