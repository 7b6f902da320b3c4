/*
 * Builds an explorer pane: a painted caption strip above a splitter that holds CShowPath (caption
 * label, hide button, CCJShellTree) and CKORDEXView (CCJShellList). The constructor links the tree
 * and the list to each other and to the host, and the tree's selectedPath sets the caption. Focus
 * changes across the whole application decide whether the pane is active. Being active colours the
 * strip, makes the pane remember its last focused child and notifies the host. ApplyShellChange
 * turns file system change events into tree updates, and into list updates only for paths that lie
 * directly in the list's folder.
 */
#include "panes/ui/CExplorer.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include "panes/PaneConstants.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CCJShellTree.h"
#include "panes/ui/CListItemEdit.h"
#include "panes/ui/IPaneHost.h"
#include "widgets/CFlatSplitter.h"
#include "widgets/Readable.h"

const QColor CExplorer::kActiveColour(55, 119, 234);
const QColor CExplorer::kInactiveColour(173, 211, 227);
const QColor CExplorer::kInactiveTextColour(1, 10, 118);

using namespace panes;  // the shell change events

namespace {
// The "Folder List" label's height, and the width the folder cell keeps while collapsed; at that
// width or less the tree is hidden.
constexpr int kFolderCaptionHeight = 19;
constexpr int kCollapsedWidth = 16;
}  // namespace

// ---------------------------------------------------------------- folder cell

CShowPath::CShowPath(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CShowPath"));
  m_Caption = new QLabel(tr(" Folder List"), this);
  m_Caption->setAutoFillBackground(true);
  QPalette p = m_Caption->palette();
  p.setColor(QPalette::Window, p.color(QPalette::Button));
  m_Caption->setPalette(p);
  m_Button = new QPushButton(QStringLiteral("<"), this);
  m_Button->setObjectName(QStringLiteral("button6029"));
  m_Button->setFlat(true);
  m_Button->setFocusPolicy(Qt::NoFocus);
  m_Tree = new CCJShellTree(this);
  connect(m_Button, &QPushButton::clicked, this, &CShowPath::toggleRequested);
  setMinimumWidth(0);
}

void CShowPath::resizeEvent(QResizeEvent*) {
  const int cx = width(), cy = height();
  m_Caption->setGeometry(0, 0, cx, kFolderCaptionHeight);
  m_Button->setGeometry(cx - 18, 2, 16, 15);
  // The arrow points left while the cell is wider than the collapsed width and right once it is
  // collapsed.
  m_Button->setText(cx > kCollapsedWidth ? QStringLiteral("<") : QStringLiteral(">"));
  m_Tree->setGeometry(0, kFolderCaptionHeight, cx, std::max(0, cy - kFolderCaptionHeight));
  m_Tree->setVisible(cx > kCollapsedWidth);
  // The caption hides 4 px sooner than the tree, at 20 px or less.
  m_Caption->setVisible(cx > kCollapsedWidth + 4);
}

// ---------------------------------------------------------------- file cell

CKORDEXView::CKORDEXView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CKORDEXView"));
  m_List = new CCJShellList(this);
}

void CKORDEXView::resizeEvent(QResizeEvent*) { m_List->setGeometry(rect()); }

// ---------------------------------------------------------------- pane

CExplorer::CExplorer(IPaneHost* host, QWidget* parent) : QWidget(parent), m_Host(host) {
  setObjectName(QStringLiteral("CExplorer"));
  setFocusPolicy(Qt::StrongFocus);
  // The strip's height follows the font, plus 6 px.
  m_CaptionHeight = QFontMetrics(font()).height() + 6;
  m_Splitter = new CFlatSplitter(Qt::Horizontal, this);
  m_Splitter->setChildrenCollapsible(true);
  m_FolderCell = new CShowPath(m_Splitter);
  m_FileCell = new CKORDEXView(m_Splitter);
  m_Splitter->addWidget(m_FolderCell);
  m_Splitter->addWidget(m_FileCell);
  // On a resize of the splitter only the file cell takes the spare width.
  m_Splitter->setStretchFactor(0, 0);
  m_Splitter->setStretchFactor(1, 1);
  m_FileCell->setMinimumWidth(20);
  // wiring: the list opens folders through the tree, the tree lists into the list
  Tree()->SetList(List());
  Tree()->SetHost(host);
  List()->SetTree(Tree());
  List()->SetHost(host);
  connect(Tree(), &CCJShellTree::selectedPath, this, &CExplorer::SetCaption);
  connect(m_FolderCell, &CShowPath::toggleRequested, this, [this] { ToggleFolderCell(true); });
  // The application-wide signal is used because focus on any child counts for the pane; the
  // destructor disconnects it.
  connect(qApp, &QApplication::focusChanged, this, &CExplorer::OnFocusChanged);
}

CExplorer::~CExplorer() { disconnect(qApp, &QApplication::focusChanged, this, &CExplorer::OnFocusChanged); }

CCJShellTree* CExplorer::Tree() const { return m_FolderCell->Tree(); }
CCJShellList* CExplorer::List() const { return m_FileCell->List(); }

QString CExplorer::CurrentFolder() const { return List()->Folder(); }

void CExplorer::LayoutChildren() {
  const int cx = width(), cy = height();
  // The splitter starts 2 px left of the pane and is 2 px wider, so its right edge still meets the
  // pane's.
  m_Splitter->setGeometry(-2, m_CaptionHeight, cx + 2, std::max(0, cy - m_CaptionHeight));
}

void CExplorer::resizeEvent(QResizeEvent*) {
  LayoutChildren();
  // both cells at half width on every resize, as the pane was laid out first
  const int half = width() / 2;
  // While collapsed, the folder cell keeps 16 px and the file cell gets the rest, at least 20.
  // Otherwise the folder cell gets a third of the width: a pane 900 px wide gives half = 450, so
  // 300 px and 600 px.
  if (m_Collapsed) m_Splitter->setSizes({kCollapsedWidth, std::max(20, width() - kCollapsedWidth)});
  else m_Splitter->setSizes({half * 2 / 3, width() - half * 2 / 3});
}

void CExplorer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect strip(0, 0, width(), m_CaptionHeight);
  // The caption's own blues on a light theme; a dark theme's highlight and window colours
  // there, so the strip does not glare and its text stays readable.
  const QPalette& pal = palette();
  const bool dark = IsDarkPalette(pal);
  const QColor back = m_Active ? (dark ? pal.color(QPalette::Highlight) : kActiveColour)
                               : (dark ? pal.color(QPalette::AlternateBase) : kInactiveColour);
  const QColor ink = m_Active ? ReadableOn(Qt::white, back, pal.color(QPalette::HighlightedText))
                              : ReadableOn(kInactiveTextColour, back, pal.color(QPalette::Text));
  p.fillRect(strip, back);
  p.setPen(ink);
  QFont f = font();
  p.setFont(f);
  // Long paths lose their middle; the 12 px match the 6 px margins on each side of the text.
  QString text = QFontMetrics(f).elidedText(m_Caption, Qt::ElideMiddle, std::max(0, width() - 12));
  p.drawText(strip.adjusted(6, 1, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void CExplorer::SetCaption(const QString& text) {
  m_Caption = text;
  // The caption is painted, not a label: a screen reader hears the folder through the name.
  setAccessibleName(text);
  update(0, 0, width(), m_CaptionHeight);
}

void CExplorer::OnFocusChanged(QWidget* old, QWidget* now) {
  // had means the old focus was inside the pane; has also counts the pane itself holding the
  // focus.
  const bool had = old && isAncestorOf(old);
  const bool has = now && (now == this || isAncestorOf(now));
  if (had && !has) {
    // Remembered so that Activate can bring the focus back to the same child.
    m_RememberedFocus = old;
    // the next click on a row must not start a rename
    List()->ForgetLastClick();
    // leaving the file cell ends a rename in progress
    if (!(now && m_FileCell->isAncestorOf(now))) {
      CListItemEdit& ed = CListItemEdit::GetItemEditor();
      // The rename ends only when this pane's editor is open and the focus moved to a widget
      // outside the pane; when the focus goes nowhere (now is null) the rename stays open.
      if (ed.IsEditing() && isAncestorOf(ed.Box()) && now && !isAncestorOf(now)) ed.LoseFocus();
    }
  }
  // The strip is repainted only when the active state really flips.
  if (has != m_Active) {
    m_Active = has;
    update(0, 0, width(), m_CaptionHeight);
  }
  // The host hears of the pane once each time the focus enters it from outside.
  if (has && !had && m_Host) m_Host->PaneFocus(this);
}

void CExplorer::focusInEvent(QFocusEvent*) { Activate(); }

void CExplorer::Activate() {
  // The remembered child is used only while it still exists, is visible and is inside the pane;
  // otherwise the file list gets the focus.
  QWidget* target = m_RememberedFocus && m_RememberedFocus->isVisible() && isAncestorOf(m_RememberedFocus)
                        ? m_RememberedFocus.data()
                        : static_cast<QWidget*>(List());
  target->setFocus(Qt::OtherFocusReason);
}

void CExplorer::Navigate(const QString& path, bool showItem) {
  // Without showItem the path is taken as the folder to show.
  if (!showItem) {
    Tree()->SelectPath(path);
    return;
  }
  // The path is split at its last slash: "/etc" gives folder "/" and name "etc", and "/a/b/" gives
  // folder "/a/b" with an empty name, which only focuses the list. A path without a slash goes to
  // the tree whole.
  const int slash = path.lastIndexOf('/');
  if (slash < 0) {
    Tree()->SelectPath(path);
    return;
  }
  const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
  const QString name = path.mid(slash + 1);
  // When the tree cannot select the folder, no row is shown.
  if (!Tree()->SelectPath(folder)) return;
  if (!name.isEmpty()) List()->ShowItem(name);
  else List()->setFocus(Qt::OtherFocusReason);
}

int CExplorer::ToggleFolderCell(bool toggle) {
  // With toggle false the state is only reported and nothing changes.
  if (!toggle) return m_Collapsed ? 1 : 0;
  if (!m_Collapsed) {
    // The width before collapsing is saved so that expanding restores it; when no width above zero
    // was saved, the sizes stay as they are and only the flag flips.
    m_SavedFolderWidth = m_Splitter->sizes().value(0);
    m_Splitter->setSizes({kCollapsedWidth, std::max(20, width() - kCollapsedWidth)});
  } else if (m_SavedFolderWidth > 0) {
    m_Splitter->setSizes({m_SavedFolderWidth, std::max(20, width() - m_SavedFolderWidth)});
  }
  m_Collapsed = !m_Collapsed;
  return m_Collapsed ? 1 : 0;
}

void CExplorer::RefreshPane() {
  Tree()->RefreshTree();
  List()->Refresh();
}

// True only when p's directory part equals the current folder as an exact, case-sensitive string;
// "/x" counts as lying in "/". With no current folder nothing lies in it.
bool CExplorer::LiesInCurrent(const QString& p) const {
  const QString cur = CurrentFolder();
  if (cur.isEmpty()) return false;
  const int slash = p.lastIndexOf('/');
  if (slash < 0) return false;
  const QString parent = slash == 0 ? QStringLiteral("/") : p.left(slash);
  return parent == cur;
}

void CExplorer::ApplyShellChange(int event, const QString& p1, const QString& p2) {
  // Both paths have the same directory part; paths without a slash never match.
  auto sameParent = [&] {
    int a = p1.lastIndexOf('/'), b = p2.lastIndexOf('/');
    return a >= 0 && a == b && p1.left(a) == p2.left(b);
  };
  // A move across folders acts on the list as a removal when the old path was shown here,
  // otherwise as an addition when the new path lands here.
  auto renameLike = [&] {
    if (LiesInCurrent(p1)) List()->ChangeRemove(p1);
    else if (LiesInCurrent(p2)) List()->ChangeAdd(p2);
  };
  switch (event) {
    case kEvRenameItem:
      if (sameParent()) {
        if (LiesInCurrent(p1)) List()->ChangeRename(p1, p2);
      } else {
        renameLike();
      }
      break;
    case kEvCreate:
      if (LiesInCurrent(p1)) List()->ChangeAdd(p1);
      break;
    case kEvDelete:
      // A deleted path changes the list and the tree only when it lay in the current folder.
      if (LiesInCurrent(p1)) {
        List()->ChangeRemove(p1);
        Tree()->RemoveFolderNode(p1);
      }
      break;
    // A new drive gets its volume node and then falls through to be handled as a new folder.
    case kEvDriveAdded: Tree()->AddVolumeNode(p1); [[fallthrough]];
    case kEvMkdir:
      Tree()->AddFolderNode(p1);
      if (LiesInCurrent(p1)) List()->ChangeAdd(p1);
      break;
    // A removed drive loses its volume node and then falls through to be handled as a removed
    // folder.
    case kEvDriveRemoved: Tree()->RemoveVolumeNode(p1); [[fallthrough]];
    case kEvRmdir:
      Tree()->RemoveFolderNode(p1);
      if (LiesInCurrent(p1)) {
        List()->ChangeRemove(p1);
      }
      break;
    case kEvRenameFolder:
      // A folder moved to another parent is removed from the tree and added again at its new
      // place; within the same parent its node is renamed in place.
      if (!sameParent()) {
        renameLike();
        Tree()->RemoveFolderNode(p1);
        Tree()->AddFolderNode(p2);
      } else {
        if (LiesInCurrent(p1)) List()->ChangeRename(p1, p2);
        Tree()->RenameFolderNode(p1, p2);
      }
      break;
    // Other event codes change nothing.
    default: break;
  }
}
