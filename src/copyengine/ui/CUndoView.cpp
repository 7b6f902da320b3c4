/*
 * Shows the undo list as a two-column tree and undoes its rows on request. The items are built in
 * the same order as CUndoList::Rows, so one integer addresses both a row and its item. Button
 * requests push row numbers onto m_Queue, and RunQueue works through them. A row that needs the
 * user's answer stops the queue behind a question dialog. That dialog's finished handler undoes
 * the row with the answer and then resumes the queue.
 */
#include "copyengine/ui/CUndoView.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "copyengine/CUndoList.h"
#include "copyengine/CopyConstants.h"
#include "copyengine/ui/CMessageBoxPRO.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "widgets/CRoundButton.h"

namespace {

constexpr int kUndoCommand = 57643;  // the frame's undo command: toggles the view off

// Builds a flat table in which several rows can be selected and the whole row highlights: column 0
// holds the process text, column 1 the state.
QTreeWidget* MakeList(QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setAllColumnsShowFocus(true);
  list->setUniformRowHeights(true);
  list->setHeaderLabels(
      {QCoreApplication::translate("CUndoView", "Process "), QCoreApplication::translate("CUndoView", "state")});
  list->header()->setStretchLastSection(true);
  return list;
}

}  // namespace

int CUndoView::DeleteForUndo(const std::string& path) { return qplat::TrashAtHomeElseRemove(path); }

CUndoView::CUndoView(CKORDEXDoc* doc, QWidget* parent)
    : CProListView(doc, tr("Undo"), kUndoCommand, parent), m_Undo(std::make_unique<CUndoList>(doc)) {
  setObjectName(QStringLiteral("CUndoView"));
  SetList(MakeList(this));
  FillList();
}

CMessageBoxPRO* CUndoView::Question() const { return m_Question.data(); }

CUndoView::~CUndoView() {
  // QPointer turns null once the dialog has deleted itself on close, so only a question still open
  // is deleted here.
  if (m_Question) delete m_Question.data();
}

void CUndoView::FillList() {
  m_Undo->Fill();
  List()->clear();
  for (const SUndoRow& row : m_Undo->Rows()) {
    auto* it = new QTreeWidgetItem({QString::fromStdString(row.m_Text), QString::fromStdString(row.m_StateText)});
    // The path rides on column 0 under kPathRole; item i stays row i of Rows(), which ShowRow and
    // ActOnRow depend on.
    it->setData(0, kPathRole, QString::fromStdString(row.m_Path));
    it->setToolTip(0, QString::fromStdString(row.m_Path));
    List()->addTopLevelItem(it);
  }
}

void CUndoView::resizeEvent(QResizeEvent* e) {
  CProListView::resizeEvent(e);
  // the row texts take three quarters of the width, the state the rest
  const int w = List()->viewport()->width();
  // The split uses integer division: a viewport 401 pixels wide gives 300 to the process column
  // and 101 to the state, so the two always add up to the width.
  List()->setColumnWidth(kColProcess, w * 3 / 4);
  List()->setColumnWidth(kColState, w - w * 3 / 4);
}

void CUndoView::ShowRow(int row) {
  if (row < 0 || std::size_t(row) >= m_Undo->Rows().size()) return;
  if (QTreeWidgetItem* it = List()->topLevelItem(row))
    it->setText(kColState, QString::fromStdString(m_Undo->Rows()[std::size_t(row)].m_StateText));
}

int CUndoView::ActOnRow(int row) {
  if (row < 0 || std::size_t(row) >= m_Undo->Rows().size()) return 0;
  // A row that needs the question is tried with an answer that leaves it alone; the
  // question then goes up without a nested loop and the row is undone from its answer.
  bool asked = false;
  m_Undo->m_Ask = [&asked](const SUndoRow&) {
    asked = true;
    return int(CUndoList::kAnswerCancel);
  };
  const int state = m_Undo->UndoRow(std::size_t(row));
  m_Undo->m_Ask = nullptr;
  ShowRow(row);
  // -2 tells RunQueue that the row still waits for an answer; the state UndoRow returned for the
  // cancel answer is then not passed on.
  return asked ? -2 : state;
}

void CUndoView::ActOnSelected() {
  if (IsBusy()) return;
  for (int i = 0; i < List()->topLevelItemCount(); ++i)
    if (List()->topLevelItem(i)->isSelected()) m_Queue.push_back(i);
  RunQueue();
}

void CUndoView::ActOnAll() {
  if (IsBusy()) return;
  for (int i = 0; i < List()->topLevelItemCount(); ++i) m_Queue.push_back(i);
  RunQueue();
}

void CUndoView::RunQueue() {
  while (!m_Queue.empty()) {
    const int row = m_Queue.front();
    // A row that needs no answer is undone and leaves the front of the queue; a row that needs one
    // stays at the front until its answer arrives.
    if (ActOnRow(row) != -2) {
      m_Queue.pop_front();
      continue;
    }
    SelectButton()->setEnabled(false);
    AllButton()->setEnabled(false);
    m_Question = new CMessageBoxPRO(this);
    m_Question->setAttribute(Qt::WA_DeleteOnClose);
    // The handler undoes the row with the user's answer, removes it from the queue, turns the
    // buttons back on and goes on with the rows left.
    connect(m_Question, &QDialog::finished, this, [this, row](int answer) {
      m_Question = nullptr;
      m_Undo->m_Ask = [answer](const SUndoRow&) { return answer; };
      m_Undo->UndoRow(std::size_t(row));
      m_Undo->m_Ask = nullptr;
      ShowRow(row);
      if (!m_Queue.empty()) m_Queue.pop_front();
      SelectButton()->setEnabled(true);
      AllButton()->setEnabled(true);
      RunQueue();
    });
    // open() shows the dialog without a nested event loop, so RunQueue returns here and continues
    // only from the finished handler.
    m_Question->open();
    return;
  }
  if (m_Undo->Finished() && !IsFinished()) Finished();
}
