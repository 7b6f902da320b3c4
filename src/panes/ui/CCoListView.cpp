/*
 * Holds the collection list as its only child, with no margins. Each change to the collection is
 * passed to the list and then announced through collectionChanged, so listeners see the list
 * already updated.
 */
#include "panes/ui/CCoListView.h"

#include <QVBoxLayout>

#include "panes/ui/CCoListCtrl.h"

CCoListView::CCoListView(CKORDEXDoc* doc, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CCoListView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_List = new CCoListCtrl(doc, this);
  layout->addWidget(m_List);
}

void CCoListView::OnListed(int index) {
  m_List->OnListed(index);
  emit collectionChanged();
}

void CCoListView::OnUnlisted(int index) {
  m_List->OnUnlisted(index);
  emit collectionChanged();
}

void CCoListView::OnReload() {
  // The list keeps its rows where it can and rebuilds them only when the results were renumbered.
  m_List->ReloadAdded();
  emit collectionChanged();
}
