/*
 * Lists the items a copy worker reported and lets the user pick a decision for each, either
 * through the buttons for many rows or through a combo in a state cell. Each row keeps a pointer
 * to its SCopyResult in column 0, and CCopyAskList::Record turns it back. The chosen decision
 * lives only as the state cell's text until OK parses every row's text into m_State; Cancel sets
 * each row to kDecIgnore. The dialog is modeless and deletes itself on close, so it reports
 * through DecisionsMade instead of a return value, and m_Done keeps it from finishing twice.
 */
#include "copyengine/ui/CCopyAskDialog.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "copyengine/CCopyAskRows.h"
#include "copyengine/CopyConstants.h"
#include "copyengine/SCopyResult.h"
#include "copyengine/ui/CSmartCopyCombo.h"
#include "document/CFileInfo.h"
#include "platform/FileSystem.h"
#include "platform/FileTypes.h"
#include "widgets/FitColumns.h"

using namespace qcopy;

namespace {

// The record pointer is stored as a quintptr under this role of column 0.
constexpr int kRecordRole = Qt::UserRole;

QString Qs(const std::string& s) { return QString::fromStdString(s); }

// "12,345 bytes, 2026-12-16 10:15:40" for one side of a decision.
QString SideText(bool folder, std::uint64_t size, qplat::FileTime written) {
  // The time is shown in local time.
  const QString when =
      QDateTime::fromSecsSinceEpoch(qplat::UnixFromFileTime(written)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (folder) return QCoreApplication::translate("CCopyAskDialog", "folder, ") + when;
  // The size uses the locale's digit grouping, e.g. 12345 becomes "12,345" in English.
  return QLocale().toString(qulonglong(size)) + QCoreApplication::translate("CCopyAskDialog", " bytes, ") + when;
}

}  // namespace

// ------------------------------------------------------------------ list

CCopyAskList::CCopyAskList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("CCopyAskList"));
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setUniformRowHeights(true);
  setStyleSheet(
      QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
  setHeaderLabels({tr("Process "), tr("state"), tr("information"), tr("source"), tr("target")});
}

SCopyResult* CCopyAskList::Record(int row) const {
  QTreeWidgetItem* it = topLevelItem(row);
  // Gives null for a row that does not exist or has no record.
  return it ? reinterpret_cast<SCopyResult*>(it->data(0, kRecordRole).value<quintptr>()) : nullptr;
}

void CCopyAskList::OpenChoice(int row) {
  QTreeWidgetItem* it = topLevelItem(row);
  SCopyResult* r = Record(row);
  // No combo for a missing row or record, or when the state column is under 10 pixels wide.
  if (!it || !r || columnWidth(kColState) < 10) return;
  QStringList choices;
  // The choices are the decisions the record allows, as texts.
  for (const std::string& t : CCopyAskRows::AllowedTexts(*r)) choices << Qs(t);
  // The cell is the row's rectangle cut to the state column's span; it is then grown by 2 pixels
  // above and below.
  const QRect cell = visualItemRect(it).intersected(
      QRect(columnViewportPosition(kColState), 0, columnWidth(kColState), viewport()->height()));
  // The callback only writes the chosen text into the cell; accept turns that text into a decision
  // later.
  CSmartCopyCombo::Open(this, row, kColState, cell.adjusted(0, -2, 0, 2), choices, -1, it->text(kColState),
                        [this](int at, int, const QString& text) {
                          if (QTreeWidgetItem* item = topLevelItem(at)) item->setText(kColState, text);
                        });
}

void CCopyAskList::mousePressEvent(QMouseEvent* e) {
  const QModelIndex index = indexAt(e->position().toPoint());
  // Shift and Control clicks always go to the normal selection handling.
  const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  QTreeWidgetItem* before = currentItem();
  // The combo opens only on a plain left click on the state cell of the row that is already
  // current, so the first click selects a row and the second one opens the combo.
  if (e->button() == Qt::LeftButton && plain && index.isValid() && index.column() == kColState && before &&
      itemFromIndex(index) == before) {
    OpenChoice(indexOfTopLevelItem(before));
    e->accept();
    return;
  }
  QTreeWidget::mousePressEvent(e);
}

// ------------------------------------------------------------------ dialog

CCopyAskDialog::CCopyAskDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CCopyAskDialog"));
  setWindowTitle(tr("Exceptionally Infomation"));
  // Being modeless and deleted on close, the dialog outlives the call that shows it and reports
  // through DecisionsMade.
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  m_List = new CCopyAskList(this);
  auto* group = new QGroupBox(tr("Select"), this);
  m_Overwrite = new QPushButton(tr("Overwrite"), group);
  m_Retry = new QPushButton(tr("Retry"), group);
  m_Skip = new QPushButton(tr("Skip"), group);
  m_Restorable = new QPushButton(tr("Overwrite(Restorable)"), group);
  auto* gl = new QHBoxLayout(group);
  for (QPushButton* b : {m_Overwrite, m_Restorable, m_Retry, m_Skip}) {
    // Group buttons must not take Enter, which goes to OK as the default button.
    b->setAutoDefault(false);
    gl->addWidget(b);
  }
  m_Ok = new QPushButton(tr("OK"), this);
  m_Cancel = new QPushButton(tr("Cancel"), this);
  m_Ok->setDefault(true);
  m_Overwrite->setObjectName(QStringLiteral("1054"));
  m_Restorable->setObjectName(QStringLiteral("1055"));
  m_Retry->setObjectName(QStringLiteral("1029"));
  m_Skip->setObjectName(QStringLiteral("1048"));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(group, 1);
  auto* ends = new QVBoxLayout;
  ends->addWidget(m_Ok);
  ends->addWidget(m_Cancel);
  bottom->addLayout(ends);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_List, 1);
  layout->addLayout(bottom);
  resize(760, 320);
  KeepColumnsFitted(m_List);

  connect(m_Overwrite, &QPushButton::clicked, this, [this] { SetDecision(kDecOverwrite); });
  connect(m_Restorable, &QPushButton::clicked, this, [this] { SetDecision(kDecOverwriteRestorable); });
  connect(m_Retry, &QPushButton::clicked, this, [this] { SetDecision(kDecRetry); });
  connect(m_Skip, &QPushButton::clicked, this, [this] { SetDecision(kDecIgnore); });
  connect(m_Ok, &QPushButton::clicked, this, &CCopyAskDialog::accept);
  connect(m_Cancel, &QPushButton::clicked, this, &CCopyAskDialog::reject);
  connect(m_List, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

QPushButton* CCopyAskDialog::Button(int id) const {
  switch (id) {
    case kBtnOverwrite: return m_Overwrite;
    case kBtnRestorable: return m_Restorable;
    case kBtnRetry: return m_Retry;
    case kBtnSkip: return m_Skip;
    case kBtnOk: return m_Ok;
    case kBtnCancel: return m_Cancel;
    default: return nullptr;
  }
}

int CCopyAskDialog::RowType(const SCopyResult& r) {
  // Bit 0 marks a row whose folder already exists and bit 1 a drive-side row, giving 0 to 3.
  return (CCopyAskRows::IsFolderExists(r) ? 1 : 0) + (CCopyAskRows::IsDriveSide(r) ? 2 : 0);
}

void CCopyAskDialog::AddRow(SCopyResult* r) {
  if (!r) return;
  // Many AddRow calls in one pass of the event loop share a single fit, since a zero timer runs
  // only once control is back in the loop.
  if (!m_FitQueued) {
    // the columns are fitted to the rows once the rows that come together are in
    m_FitQueued = true;
    QTimer::singleShot(0, this, [this] {
      m_FitQueued = false;
      FitColumns(m_List);
    });
  }
  const SCopyAskRow row = CCopyAskRows::MakeRow(*r);
  auto* it = new QTreeWidgetItem;
  it->setText(CCopyAskList::kColProcess, Qs(row.m_Process));
  it->setText(CCopyAskList::kColState, Qs(row.m_State));
  it->setText(CCopyAskList::kColInformation, Qs(row.m_Information));
  it->setData(0, kRecordRole, QVariant::fromValue(quintptr(r)));
  if (const CFileInfo* item = r->m_Item) {
    const QString source = SideText(item->IsFolder(), item->Size(), item->m_Written);
    QString target;
    qplat::SFileData d;
    // The target side is read from the file system now; a missing target leaves an empty cell and
    // "(none)" in the tooltip.
    if (!item->m_SecondPath.empty() && qplat::GetFileData(item->m_SecondPath, d) == 0)
      target = SideText(d.IsFolder(), d.size, d.lastWriteTime);
    it->setText(CCopyAskList::kColSource, source);
    it->setText(CCopyAskList::kColTarget, target);
    QString tip = tr("Source: ") + Qs(item->m_Path) + QStringLiteral("\n  ") + source;
    if (!item->m_SecondPath.empty())
      tip += tr("\nTarget: ") + Qs(item->m_SecondPath) + QStringLiteral("\n  ") +
             (target.isEmpty() ? tr("(none)") : target);
    for (int c = 0; c < m_List->columnCount(); ++c) it->setToolTip(c, tip);
  }
  m_List->addTopLevelItem(it);
  // The row index is written back so that the record knows its row.
  r->m_Row = m_List->indexOfTopLevelItem(it);
  m_List->scrollToItem(it);
  // The button texts are set for the first row; later rows change them only through selection.
  if (m_List->topLevelItemCount() == 1) UpdateButtons();
}

void CCopyAskDialog::UpdateButtons() {
  const QList<QTreeWidgetItem*> selected = m_List->selectedItems();
  // The buttons follow the first selected row, or the first row when nothing is selected.
  QTreeWidgetItem* it = selected.isEmpty() ? m_List->topLevelItem(0) : selected.first();
  SCopyResult* r = it ? m_List->Record(m_List->indexOfTopLevelItem(it)) : nullptr;
  const int type = r ? RowType(*r) : 0;
  // The texts are left as they are when the row type has not changed, unless the list has at most
  // one row.
  if (type == m_Type && m_List->topLevelItemCount() > 1) return;
  m_Type = type;
  const bool folder = type & 1;
  // Folder rows relabel the two overwrite buttons with the folder decisions' texts.
  m_Overwrite->setText(QString::fromLatin1(DecisionText(folder ? kDecUpdates : kDecOverwrite)));
  m_Restorable->setText(QString::fromLatin1(DecisionText(folder ? kDecBackupFolder : kDecOverwriteRestorable)));
  // Drive-side rows keep no backups, so the restorable button is off for them.
  m_Restorable->setEnabled(!(type & 2));
}

void CCopyAskDialog::SetDecision(int decision) {
  QList<QTreeWidgetItem*> rows = m_List->selectedItems();
  // With no selection the decision goes to every row.
  if (rows.isEmpty())
    for (int i = 0; i < m_List->topLevelItemCount(); ++i) rows << m_List->topLevelItem(i);
  for (QTreeWidgetItem* it : rows) {
    SCopyResult* r = m_List->Record(m_List->indexOfTopLevelItem(it));
    if (!r) continue;
    // the drive side keeps no backups: a restorable choice never lands on its rows
    if (decision == kDecOverwriteRestorable && CCopyAskRows::IsDriveSide(*r)) continue;
    // ButtonDecision turns the button's decision into the one this row gets; the cell text is what
    // accept later reads back.
    it->setText(CCopyAskList::kColState, QString::fromLatin1(DecisionText(CCopyAskRows::ButtonDecision(*r, decision))));
    // This only marks the record as chosen; its final decision is written in accept.
    r->m_State = kStateChosen;
  }
}

void CCopyAskDialog::accept() {
  if (m_Done) return;
  // A combo still open on this list commits its choice first, so its text is in the cell before
  // the cells are read.
  if (CSmartCopyCombo* box = CSmartCopyCombo::Current();
      box && box->IsOpen() && box->parentWidget() == m_List->viewport())
    box->CommitNow();
  for (int i = 0; i < m_List->topLevelItemCount(); ++i)
    if (SCopyResult* r = m_List->Record(i))
      r->m_State = CCopyAskRows::DecisionOfText(m_List->topLevelItem(i)->text(CCopyAskList::kColState).toStdString());
  Finish();
  QDialog::accept();
}

void CCopyAskDialog::reject() {
  if (m_Done) return;
  for (int i = 0; i < m_List->topLevelItemCount(); ++i)
    if (SCopyResult* r = m_List->Record(i)) r->m_State = kDecIgnore;
  Finish();
  QDialog::reject();
}

void CCopyAskDialog::Finish() {
  // m_Done is set before the signal is emitted, so an accept or reject called again during it
  // returns at once.
  m_Done = true;
  emit DecisionsMade(m_List->topLevelItemCount());
}
