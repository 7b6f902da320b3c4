/*
 * Shows the records of a CCleanList, one row per record with its path and state text, and cleans
 * rows when asked. The widget's row i always matches Rows()[i], because FillList rebuilds both
 * together and ActOnRow only rewrites the text of one row. After a batch of cleans through the
 * base class the document is saved once.
 */
#include "copyengine/ui/CCleanUndoView.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "copyengine/CUndoList.h"
#include "copyengine/ui/CUndoView.h"
#include "document/CKORDEXDoc.h"
#include "widgets/CRoundButton.h"

namespace {
constexpr int kCleanCommand = 32784;  // the frame's clean command: toggles the view off
}

CCleanUndoView::CCleanUndoView(CKORDEXDoc* doc, QWidget* parent)
    : CProListView(doc, tr("Clean"), kCleanCommand, parent), m_Clean(std::make_unique<CCleanList>(doc)) {
  setObjectName(QStringLiteral("CCleanUndoView"));
  // CCleanList deletes the backups through the undo view's delete routine.
  m_Clean->m_Delete = &CUndoView::DeleteForUndo;
  auto* list = new QTreeWidget(this);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setAllColumnsShowFocus(true);
  list->setUniformRowHeights(true);
  list->setHeaderLabels({tr("Process "), tr("state")});
  list->setStyleSheet(
      QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
  SetList(list);
  // Off until a row is selected; the lambda below keeps it in step with the selection.
  SelectButton()->setEnabled(false);
  connect(list, &QTreeWidget::itemSelectionChanged, this,
          [this] { SelectButton()->setEnabled(!List()->selectedItems().isEmpty()); });
  FillList();
}

CCleanUndoView::~CCleanUndoView() = default;

void CCleanUndoView::FillList() {
  // The records are refilled first and the widget is rebuilt from them, so the two stay in the
  // same order.
  m_Clean->Fill();
  List()->clear();
  for (const SCleanRow& row : m_Clean->Rows()) {
    auto* it = new QTreeWidgetItem({QString::fromStdString(row.m_Path), QString::fromStdString(row.m_StateText)});
    it->setData(0, kPathRole, QString::fromStdString(row.m_Path));
    List()->addTopLevelItem(it);
  }
}

int CCleanUndoView::ActOnRow(int row) {
  // A row out of range is ignored and counts as nothing done.
  if (row < 0 || std::size_t(row) >= m_Clean->Rows().size()) return 0;
  // The row stays in the widget whether it was dropped or not; only its state text is refreshed
  // from the record.
  const bool dropped = m_Clean->CleanRow(std::size_t(row));
  if (QTreeWidgetItem* it = List()->topLevelItem(row))
    it->setText(kColState, QString::fromStdString(m_Clean->Rows()[std::size_t(row)].m_StateText));
  return dropped ? 1 : 0;
}

void CCleanUndoView::ActOnSelected() {
  // The base class does the work first; the document is then saved once for the whole batch rather
  // than once per row.
  CProListView::ActOnSelected();
  Doc()->SaveModified();
}

void CCleanUndoView::ActOnAll() {
  CProListView::ActOnAll();
  Doc()->SaveModified();
}

void CCleanUndoView::resizeEvent(QResizeEvent* e) {
  CProListView::resizeEvent(e);
  // "Process " three quarters of the width, "state" the rest
  const int w = List()->viewport()->width();
  List()->setColumnWidth(kColProcess, w * 3 / 4);
  // The state column takes what is left, so rounding goes to it: a width of 403 gives 302 and 101.
  List()->setColumnWidth(kColState, w - w * 3 / 4);
}
