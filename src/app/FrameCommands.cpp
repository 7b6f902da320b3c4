// The main frame as the sink of commands: the table of its commands (menu text, what each does,
// when it can be chosen, whether a switch is on) and the handlers that are not a window part's own.
#include "app/CMainFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <unordered_map>

#include "app/CommandIds.h"
#include "app/FrameCollect.h"
#include "document/CKORDEXDoc.h"
#include "language/ui/OutputWnd.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CExplorer.h"
#include "platform/PathStyle.h"

using panes::EPane;

namespace {

// The product's help page (a setting of this build).
constexpr const char* kSupportUrl = "https://quillet.example.org/support";

}  // namespace

// Every command of the menus, the toolbar and the keys: its menu text, what it does, when it
// can be chosen (always, when none is given) and, for a switch, whether it is on.
const std::vector<CMainFrame::SCommand>& CMainFrame::CommandTable() {
  using F = CMainFrame&;
  // Built once on the first call. The fields are, in order, id, text, run, enabled and checked. An
  // entry with no enabled predicate is always enabled. The history directory and changed files
  // entries have no run and are kept disabled. File save has no text but still runs by id. Undo
  // and clean stay enabled while any non-explorer left view is shown, so the same command can
  // switch it off, and otherwise only when there are records to show.
  static const std::vector<SCommand> table = {
      {ID_COMMAND_EDIT, QT_TR_NOOP("&Command Edit (F4)"), [](F f) { f.CommandPage(1); }, nullptr,
       [](F f) { return f.m_Doc->m_PanelMode == 1; }},
      {ID_BATCH_COMMAND, QT_TR_NOOP("&Batch Command(Alias)"), [](F f) { f.CommandPage(2); }, nullptr,
       [](F f) { return f.m_Doc->m_PanelMode == 2; }},
      {ID_GO_BACK, QT_TR_NOOP("&Back\tAlt+Left"), [](F f) { f.GoHistory(-1, false); },
       [](F f) { return f.ActiveExplorer() && f.ActiveHistory().CanGo(-1); }},
      {ID_GO_FORWARD, QT_TR_NOOP("&Forward\tAlt+Right"), [](F f) { f.GoHistory(1, false); },
       [](F f) { return f.ActiveExplorer() && f.ActiveHistory().CanGo(1); }},
      {ID_GO_UP, QT_TR_NOOP("Go Up One Level\tAlt+Up"), [](F f) { f.GoUp(); }},
      {ID_MARK_DIR_TOGGLE, QT_TR_NOOP("&Add Current Dir\tCtrl+D"), [](F f) { f.ToggleMarkedDir(); }},
      {ID_MARK_DIR_EDIT, QT_TR_NOOP("&Edit Marked Dir List"), [](F f) { f.EditMarkedDirs(); }},
      {ID_OPEN_EXPLORER, QT_TR_NOOP("Open in File Manager"), [](F f) { f.OpenInFileManager(); }},
      {ID_CLEAR_HISTORY, QT_TR_NOOP("Clear History Record"), [](F f) { f.ClearHistory(); }},
      {ID_EDIT_CUT, QT_TR_NOOP("Cu&t\tCtrl+X"), [](F f) { f.ClipboardCommand(ID_EDIT_CUT); }},
      {ID_EDIT_COPY, QT_TR_NOOP("&Copy\tCtrl+C"), [](F f) { f.ClipboardCommand(ID_EDIT_COPY); }},
      {ID_EDIT_PASTE, QT_TR_NOOP("&Paste\tCtrl+V"), [](F f) { f.ClipboardCommand(ID_EDIT_PASTE); },
       [](F) {
         // Paste is enabled only when the clipboard carries URLs. With no mime data at all it is
         // disabled.
         const QMimeData* md = QApplication::clipboard()->mimeData();
         return md && md->hasUrls();
       }},
      {ID_COPY_FULL_NAME, QT_TR_NOOP("Copy Full &Name\tCtrl+N"), [](F f) { f.CopyFullName(); }},
      {ID_COMMAND_ROW, QT_TR_NOOP("Comman&d"), [](F f) { f.ToggleCommandRow(); }, nullptr,
       [](F f) { return f.m_Panel && !f.m_Panel->isHidden(); }},
      {ID_VIEW_TOOLBAR, QT_TR_NOOP("&Toolbar"), [](F f) { f.m_ToolBar->setVisible(f.m_ToolBar->isHidden()); }, nullptr,
       [](F f) { return f.m_ToolBar && !f.m_ToolBar->isHidden(); }},
      {ID_VIEW_STATUS_BAR, QT_TR_NOOP("&Status Bar"), [](F f) { f.statusBar()->setVisible(f.statusBar()->isHidden()); },
       nullptr, [](F f) { return !f.statusBar()->isHidden(); }},
      {ID_VIEW_FOLDERLIST, QT_TR_NOOP("Show &Folder List"),
       [](F f) {
         // The folder list switch is checked while the active explorer's folder cell is not
         // collapsed. With no active explorer it does nothing and reads unchecked.
         if (CExplorer* e = f.ActiveExplorer()) e->ToggleFolderCell(true);
       },
       nullptr, [](F f) { return f.ActiveExplorer() && !f.ActiveExplorer()->IsCollapsed(); }},
      {ID_VIEW_DUALPANE, QT_TR_NOOP("&Dual Pane"), [](F f) { f.ToggleDualPane(); }, nullptr,
       [](F f) { return !f.m_Single; }},
      {ID_REFRESH, QT_TR_NOOP("&Refresh\tCtrl+R"), [](F f) { f.RefreshPanes(); }},
      {ID_HISTORY_DIR, QT_TR_NOOP("&History Directory"), nullptr, [](F) { return false; }},
      {ID_CHANGED_FILES, QT_TR_NOOP("&Changed Files"), nullptr, [](F) { return false; }},
      {ID_SHIFT_PANE, QT_TR_NOOP("Shift"), [](F f) { f.ShiftPane(); }},
      {ID_SELECT_ALL, QT_TR_NOOP("Select All"),
       [](F f) {
         // Select all and send mail act on the active explorer's list and do nothing when no
         // explorer is active.
         if (CExplorer* e = f.ActiveExplorer()) e->List()->SelectAllItems();
       }},
      {ID_SEND_MAIL, QT_TR_NOOP("Send E-&Mail\tCtrl+M"),
       [](F f) {
         if (CExplorer* e = f.ActiveExplorer()) e->List()->SendMail();
       }},
      {ID_SWAP_PANES, QT_TR_NOOP("&Swap Panes"), [](F f) { f.SwapPanes(); }},
      {ID_EQUAL_PANES, QT_TR_NOOP("&Equal Panes"), [](F f) { f.EqualPanes(); }},
      {ID_APP_ABOUT, QT_TR_NOOP("&About Quillet..."), [](F f) { f.ShowAbout(); }},
      {ID_HELP_SUPPORT, QT_TR_NOOP("Quillet Help"),
       [](F) { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kSupportUrl))); }},
      {ID_START_COLLECT, QT_TR_NOOP("Start/Stop &collect"), [](F f) { f.ToggleLeftView(ID_START_COLLECT); }, nullptr,
       [](F f) { return f.m_LeftViewMode == kViewCollect; }},
      {ID_FAST_RESTORE, QT_TR_NOOP("Fast Restore"), [](F f) { f.ToggleLeftView(ID_FAST_RESTORE); }},
      {ID_ADD_COLLECT_PATH, QT_TR_NOOP("Add customer &path for collect"), [](F f) { RunSpecialFilesDialog(&f); }},
      {ID_CLEAN_BACKUPS, QT_TR_NOOP("Clean all bakup files for Undo"), [](F f) { f.ToggleLeftView(ID_CLEAN_BACKUPS); },
       [](F f) { return f.m_LeftViewMode != kViewExplorer || !f.m_Doc->m_BackupItems.empty(); }},
      {ID_EDIT_UNDO, QT_TR_NOOP("&Undo\tCtrl+Z"), [](F f) { f.ToggleLeftView(ID_EDIT_UNDO); },
       [](F f) { return f.m_LeftViewMode != kViewExplorer || !f.m_Doc->m_ChangeRecords.empty(); }},
      {ID_ACTIVE_DIR_MENU, QT_TR_NOOP("Active Directory History List"),
       [](F f) {
         f.FillActiveDirMenu();
         f.PopupBelowToolbar(f.m_ActiveDirMenu);
       }},
      {ID_MARK_DIR_MENU, QT_TR_NOOP("Mark Directory List"), [](F f) { f.ShowMarkedMenu(); }},
      {ID_VIEW_DRIVEBAR, QT_TR_NOOP("&Mobile Driver Bar"), [](F f) { f.ToggleDriveBar(); }, nullptr,
       [](F f) { return f.m_DriveBar && !f.m_DriveBar->isHidden(); }},
      {ID_APP_EXIT, QT_TR_NOOP("E&xit\tCtrl+Q"), [](F f) { f.close(); }},
      {ID_FILE_SAVE, nullptr, [](F f) { f.SaveStore(); }},
  };
  return table;
}

const CMainFrame::SCommand* CMainFrame::FindCommand(int id) {
  // The map is built on the first lookup from the static table, so its pointers stay valid for the
  // program's life. For a duplicate id the first entry wins, since emplace does not overwrite.
  static const std::unordered_map<int, const SCommand*> byId = [] {
    std::unordered_map<int, const SCommand*> m;
    for (const SCommand& c : CommandTable()) m.emplace(c.id, &c);
    return m;
  }();
  auto it = byId.find(id);
  return it == byId.end() ? nullptr : it->second;
}

// An id missing from the table, or an entry without an enabled predicate, counts as enabled.
bool CMainFrame::IsCommandEnabled(int id) {
  const SCommand* c = FindCommand(id);
  return !c || !c->enabled || c->enabled(*this);
}

// An action is checked only when its entry exists and has a checked predicate that returns true.
bool CMainFrame::IsCommandChecked(int id) {
  const SCommand* c = FindCommand(id);
  return c && c->checked && c->checked(*this);
}

void CMainFrame::UpdateCommandStates() {
  // Skipped until the document and the right pane exist, since many predicates read m_Doc and the
  // panes.
  if (!m_Doc || !m_Right) return;
  for (auto& [id, a] : m_Actions) {
    // Marked directory actions keep the state that ShowMarkedMenu gives them by comparing each
    // with the current folder.
    if (id >= ID_MARK_DIR_FIRST && id <= ID_MARK_DIR_LAST) continue;
    a->setEnabled(IsCommandEnabled(id));
    if (a->isCheckable()) a->setChecked(IsCommandChecked(id));
  }
}

// Three id ranges are decoded by their offset and return without refreshing command states. Every
// other id runs its table entry, if it has one, and then refreshes every action's state.
void CMainFrame::OnCommand(int id) {
  if (id >= ID_MARK_DIR_FIRST && id <= ID_MARK_DIR_LAST) {
    const size_t i = static_cast<size_t>(id - ID_MARK_DIR_FIRST);
    // Example: id 32815 is offset 2, the third marked directory. An offset past the end of the
    // list is ignored.
    if (i < m_Doc->m_MarkedDirs.size()) NavigateActive(QString::fromStdString(m_Doc->m_MarkedDirs[i]), false);
    return;
  }
  if (id >= ID_ACTIVE_DIR_FIRST && id <= ID_ACTIVE_DIR_LAST) {
    const int i = id - ID_ACTIVE_DIR_FIRST;
    // The same offset scheme applies to the active directory paths. An id beyond the stored paths
    // does nothing.
    if (i < m_ActiveDirPaths.size()) NavigateActive(m_ActiveDirPaths[i], false);
    return;
  }
  if (id >= ID_BACK_MENU_FIRST && id <= ID_BACK_MENU_LAST) {
    // The offset becomes a backward step count: ID_BACK_MENU_FIRST + 3 calls GoHistory(-3, true).
    GoHistory(-(id - ID_BACK_MENU_FIRST), true);
    return;
  }
  if (const SCommand* c = FindCommand(id); c && c->run) c->run(*this);
  UpdateCommandStates();
}

void CMainFrame::GoUp() {
  CExplorer* e = ActiveExplorer();
  if (!e) return;
  const QString cur = e->CurrentFolder();
  if (cur.isEmpty() || cur == QLatin1String("/")) return;
  const QString name = QFileInfo(cur).fileName();
  e->Navigate(QString::fromStdString(qplat::JoinPath(qplat::ParentOf(cur.toStdString()), name.toStdString())), true);
}

void CMainFrame::ShowMarkedMenu() {
  const QString cur = ActiveFolder();
  bool marked = false;
  // Only actions whose data is a marked directory id take part. Each is matched by its text
  // against the active folder, and any match turns the toggle entry into "Remove".
  for (QAction* a : m_MarkedMenu->actions()) {
    int aid = a->data().toInt();
    if (aid < ID_MARK_DIR_FIRST || aid > ID_MARK_DIR_LAST) continue;
    a->setCheckable(true);
    a->setChecked(a->text() == cur);
    marked = marked || a->text() == cur;
  }
  Action(ID_MARK_DIR_TOGGLE)->setText(marked ? tr("&Remove Current Dir\tCtrl+D") : tr("&Add Current Dir\tCtrl+D"));
  PopupBelowToolbar(m_MarkedMenu);
}

void CMainFrame::ClearHistory() {
  // The document lock guards both history lists and is still held while the command states are
  // refreshed.
  std::lock_guard lock(m_Doc->Lock());
  m_Doc->m_LeftHistory.Clear();
  m_Doc->m_RightHistory.Clear();
  UpdateCommandStates();
}

void CMainFrame::ClipboardCommand(int id) {
  // handled by the file list that has the focus
  auto* list = qobject_cast<CCJShellList*>(QApplication::focusWidget());
  // With the focus outside a file list the command does nothing. Any id other than cut or copy
  // pastes.
  if (!list) return;
  if (id == ID_EDIT_CUT) list->Cut();
  else if (id == ID_EDIT_COPY) list->Copy();
  else list->Paste();
}

void CMainFrame::RefreshPanes() {
  // The left pane may hold another view, so it is refreshed only when it is an explorer. The right
  // pane is refreshed every time.
  if (LeftExplorer()) LeftExplorer()->RefreshPane();
  m_Right->RefreshPane();
}

void CMainFrame::ShiftPane() {
  // In single pane mode there is no other pane, so the active explorer is only activated again.
  if (m_Single) {
    if (CExplorer* e = ActiveExplorer()) e->Activate();
    return;
  }
  // The target is the pane opposite the active one. When LeftExplorer yields null, nothing
  // changes.
  CExplorer* other = FindActivePane() == EPane::Right ? LeftExplorer() : m_Right;
  if (other) {
    // m_ActivePane is updated before Activate, so it already names the pane being activated.
    m_ActivePane = other == m_Right ? EPane::Right : EPane::Left;
    other->Activate();
  }
}
