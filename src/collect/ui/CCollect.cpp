#include "collect/ui/CCollect.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "collect/CCollectThread.h"
#include "collect/ui/CCollectAdapter.h"
#include "collect/ui/CControlPanel.h"
#include "collect/ui/CDiaOption.h"
#include "document/CKORDEXDoc.h"
#include "panes/ui/CCoLeft.h"
#include "panes/ui/CCoListCtrl.h"
#include "panes/ui/CCoListView.h"

CCollect::CCollect(CKORDEXDoc* doc, SCollectHost host, QWidget* parent)
    : QWidget(parent), m_Doc(doc), m_Host(std::move(host)) {
  setObjectName(QStringLiteral("CCollect"));
  CCollectAdapter* notices = CCollectAdapter::Instance();
  // A new view starts from an empty collection (unless a drive transfer is using it).
  m_Doc->ResetResults();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  m_TopBar = new CControlPanel(doc, this);
  layout->addWidget(m_TopBar);
  m_Splitter = new QSplitter(Qt::Horizontal, this);
  m_Splitter->setObjectName(QStringLiteral("CollectSplitter"));
  m_LeftBar = new CCoLeft(doc, m_Splitter);
  m_ListView = new CCoListView(doc, m_Splitter);
  m_Splitter->addWidget(m_LeftBar);
  m_Splitter->addWidget(m_ListView);
  m_Splitter->setCollapsible(1, false);
  m_Splitter->setStretchFactor(0, 1);
  m_Splitter->setStretchFactor(1, 1);
  layout->addWidget(m_Splitter, 1);

  CCoListCtrl* list = m_ListView->List();
  m_LeftBar->SetList(list);
  m_LeftBar->m_EditCriterion = [](SItem& item, QWidget* owner) {
    CDiaOption dialog(&item, owner);
    return dialog.exec() == QDialog::Accepted;
  };
  list->SetLeftBar(m_LeftBar);
  list->m_ShowInPane = m_Host.m_ShowInPane;
  list->m_Open = m_Host.m_Open;
  list->m_CollectClipboard = m_Host.m_CollectClipboard;
  list->m_FilesCopied = m_Host.m_FilesCopied;

  connect(notices, &CCollectAdapter::runStarted, m_TopBar, &CControlPanel::OnRunStarted);
  connect(notices, &CCollectAdapter::runEnded, this, [this] {
    m_TopBar->OnRunEnded();
    CCollectThread::ReleaseFinished();
  });
  connect(notices, &CCollectAdapter::sourceYielded, m_LeftBar, &CCoLeft::OnSourceYielded);
  connect(notices, &CCollectAdapter::groupYielded, m_LeftBar, &CCoLeft::OnGroupYielded);
  connect(notices, &CCollectAdapter::folderRemoved, m_LeftBar, &CCoLeft::OnFolderRemoved);
  connect(notices, &CCollectAdapter::resultListed, m_ListView, &CCoListView::OnListed);
  connect(notices, &CCollectAdapter::resultUnlisted, m_ListView, &CCoListView::OnUnlisted);
  connect(notices, &CCollectAdapter::resultsReload, m_ListView, &CCoListView::OnReload);
  connect(notices, &CCollectAdapter::marksCleared, list, &CCoListCtrl::ClearMarks);
  connect(notices, &CCollectAdapter::resultMarked, list, &CCoListCtrl::Mark);
  connect(m_TopBar, &CControlPanel::cleanRequested, this, [this] {
    m_ListView->List()->ClearRows();
    m_LeftBar->RemoveAll();
  });
  connect(m_TopBar, &CControlPanel::statusText, this, [this](const QString& t) {
    if (m_Host.m_Status) m_Host.m_Status(t);
  });
  connect(m_TopBar, &CControlPanel::closeRequested, this, [this] {
    if (m_Host.m_Close) m_Host.m_Close();
  });

  std::lock_guard lock(m_Doc->Lock());
  m_Doc->m_pTopBar = notices;
  m_Doc->m_pLeftBar = notices;
  m_Doc->m_pResultView = notices;
}

CCollect::~CCollect() {
  {
    std::lock_guard lock(m_Doc->Lock());
    m_Doc->m_pTopBar = nullptr;
    m_Doc->m_pLeftBar = nullptr;
    m_Doc->m_pResultView = nullptr;
  }
  CCollectThread::StopCollect(m_Doc, false);
  // No worker outlives the view (and so the document): told to stop, they end between two
  // entries of a scan, and none waits for this thread.
  CCollectThread::ReleaseFinished(true);
}

CCoListCtrl* CCollect::List() const { return m_ListView->List(); }

void CCollect::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!m_AutoStart) return;
  m_AutoStart = false;
  CCollectThread::StartCollect(m_Doc, -1);
}

int CCollect::CollectPaths(const QStringList& paths) {
  m_AutoStart = false;
  CCollectThread::StopCollect(m_Doc);
  CCollectThread::ReleaseFinished(true);
  const int before = List()->topLevelItemCount();
  List()->DropPaths(paths);
  return List()->topLevelItemCount() - before;
}

void CCollect::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The left bar and the list share the width.
  const int half = width() / 2;
  m_Splitter->setSizes({half, width() - half});
}

void CCollect::keyPressEvent(QKeyEvent* e) { QApplication::sendEvent(List(), e); }
