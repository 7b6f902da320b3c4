/*
 * Edits the document's special-file rows as a two-column list. The constructor loads them from
 * SpecialFileRows. Add, Clean and Delete change only the list widget, and accept writes every
 * remaining row back through ApplySpecialFileRows. Cancel discards all edits, since nothing
 * reaches the document before accept.
 */
#include "collect/ui/CSpecalFiles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "collect/SpecialFiles.h"
#include "collect/ui/CSpecalFilesOpen.h"
#include "document/CKORDEXDoc.h"

CSpecalFiles::CSpecalFiles(CKORDEXDoc* doc, QWidget* parent) : QDialog(parent), m_Doc(doc) {
  setObjectName(QStringLiteral("CSpecalFiles"));
  setWindowTitle(tr("Special files"));
  resize(560, 400);
  m_List = new QTreeWidget(this);
  m_List->setRootIsDecorated(false);
  m_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_List->setAllColumnsShowFocus(true);
  m_List->setWordWrap(false);
  m_List->setHeaderLabels({tr("Constraint"), tr("Files(Paths)")});
  // The constraint column starts at 70 pixels; the path column stretches over the rest.
  m_List->header()->resizeSection(0, 70);
  m_List->header()->setStretchLastSection(true);
  m_Clean = new QPushButton(tr("Clean"), this);
  m_Add = new QPushButton(tr("Add"), this);
  m_Delete = new QPushButton(tr("Delete"), this);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  auto* row = new QHBoxLayout;
  for (QPushButton* b : {m_Clean, m_Add, m_Delete, ok, cancel}) row->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_List, 1);
  layout->addLayout(row);
  connect(m_Clean, &QPushButton::clicked, this, &CSpecalFiles::Clean);
  connect(m_Add, &QPushButton::clicked, this, &CSpecalFiles::Add);
  connect(m_Delete, &QPushButton::clicked, this, &CSpecalFiles::DeleteSelected);
  connect(ok, &QPushButton::clicked, this, &CSpecalFiles::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  for (const auto& r : qcollect::SpecialFileRows(*m_Doc))
    AppendRow(QString::fromStdString(r.m_Constraint), QString::fromStdString(r.m_Path));
  // Set after the rows are loaded; a runner assigned after construction takes its place for every
  // later Add.
  m_RunEntry = [](CSpecalFilesOpen& entry) { return entry.exec(); };
}

QPushButton* CSpecalFiles::Button(int id) const {
  switch (id) {
    case kIdClean: return m_Clean;
    case kIdAdd: return m_Add;
    case kIdDelete: return m_Delete;
    default: return nullptr;
  }
}

void CSpecalFiles::AppendRow(const QString& constraint, const QString& path) {
  auto* item = new QTreeWidgetItem(m_List);
  item->setText(0, constraint);
  item->setText(1, path);
}

void CSpecalFiles::Add() {
  CSpecalFilesOpen entry(this);
  // Anything but Accepted, such as Cancel, adds no row.
  if (m_RunEntry(entry) != QDialog::Accepted) return;
  // SpecialFileRowFor turns the entry's constraint index and path into the texts of the same row
  // type the constructor loads.
  const auto r = qcollect::SpecialFileRowFor(entry.ConstraintIndex(), entry.Path().toStdString());
  AppendRow(QString::fromStdString(r.m_Constraint), QString::fromStdString(r.m_Path));
}

// Empties only the list; the document keeps its rows until OK.
void CSpecalFiles::Clean() { m_List->clear(); }

void CSpecalFiles::DeleteSelected() {
  // selectedItems returns a list taken before the loop, which deleting items does not change.
  for (QTreeWidgetItem* item : m_List->selectedItems()) delete item;
}

void CSpecalFiles::accept() {
  std::vector<qcollect::SSpecialFileRow> rows;
  // Rows are gathered in list order, constraint text first and path second; an empty list passes
  // an empty vector.
  for (int i = 0; i < m_List->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_List->topLevelItem(i);
    rows.push_back({item->text(0).toStdString(), item->text(1).toStdString()});
  }
  qcollect::ApplySpecialFileRows(*m_Doc, rows);
  QDialog::accept();
}
