#include "collect/ui/CCollect.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "collect/CCollectThread.h"
#include "collect/ui/CCollectAdapter.h"
#include "collect/ui/CControlPanel.h"
#include "collect/ui/CDiaOption.h"
#include "document/CKORDEXDoc.h"
#include "panes/ui/CCoLeft.h"
#include "panes/ui/CColeftTree.h"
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
  // the list takes what the view gains or loses; the bar keeps its width
  m_Splitter->setStretchFactor(0, 0);
  m_Splitter->setStretchFactor(1, 1);
  layout->addWidget(m_Splitter, 1);
  connect(m_Splitter, &QSplitter::splitterMoved, this, [this] { m_LeftBarMoved = true; });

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
  // new groups and folders (from a run, dropped or pasted files) may want more room: the bar is
  // fitted again once its stack of entries is laid out anew
  if (QWidget* stack = m_LeftBar->widget()) stack->installEventFilter(this);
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

int CCollect::LeftBarWidth() const {
  constexpr int kLeast = 160;             // "Recent Fields" and its icon
  constexpr int kButtonChrome = 44 + 12;  // the icon before a caption, the margin after it
  const int most = std::max(kLeast, width() * 2 / 5);
  const QFontMetrics fm(m_LeftBar->font());
  // the bar's own frame and a vertical scroll bar when the open tree is long
  int want = 0;
  for (int i = 0; i < m_LeftBar->EntryCount(); ++i) {
    want = std::max(want, fm.horizontalAdvance(m_LeftBar->Caption(i)) + kButtonChrome);
    if (CColeftTree* tree = m_LeftBar->Tree(i); tree && tree->topLevelItemCount() > 0) {
      const QAbstractItemView* view = tree;
      want = std::max(want, view->sizeHintForColumn(0) + 2 * tree->frameWidth());
    }
  }
  want += 2 * m_LeftBar->frameWidth() + m_LeftBar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return std::clamp(want, kLeast, most);
}

void CCollect::FitLeftBar() {
  const int left = LeftBarWidth();
  m_Splitter->setSizes({left, std::max(1, m_Splitter->width() - m_Splitter->handleWidth() - left)});
}

bool CCollect::eventFilter(QObject* o, QEvent* e) {
  if ((e->type() == QEvent::LayoutRequest || e->type() == QEvent::ChildAdded) && !m_LeftBarMoved && !m_FitPending) {
    m_FitPending = true;
    QTimer::singleShot(0, this, [this] {
      m_FitPending = false;
      if (!m_LeftBarMoved) FitLeftBar();
    });
  }
  return QWidget::eventFilter(o, e);
}

void CCollect::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // fitted to its content until the user places the divider; then it keeps the user's width
  if (!m_LeftBarMoved) FitLeftBar();
}

void CCollect::keyPressEvent(QKeyEvent* e) { QApplication::sendEvent(List(), e); }
