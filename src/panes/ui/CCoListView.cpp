#include "panes/ui/CCoListView.h"

#include <QVBoxLayout>

#include "collect/ui/CCollectAdapter.h"
#include "panes/ui/CCoListCtrl.h"

CCoListView::CCoListView(CKORDEXDoc* doc, CCollectAdapter* notices, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CCoListView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_List = new CCoListCtrl(doc, this);
  layout->addWidget(m_List);
  connect(notices, &CCollectAdapter::resultListed, this, [this](int i) {
    m_List->OnListed(i);
    emit collectionChanged();
  });
  connect(notices, &CCollectAdapter::resultUnlisted, this, [this](int i) {
    m_List->OnUnlisted(i);
    emit collectionChanged();
  });
  connect(notices, &CCollectAdapter::resultsReload, this, [this] {
    m_List->Reload();
    emit collectionChanged();
  });
  connect(notices, &CCollectAdapter::marksCleared, m_List, &CCoListCtrl::ClearMarks);
  connect(notices, &CCollectAdapter::resultMarked, m_List, &CCoListCtrl::Mark);
}
