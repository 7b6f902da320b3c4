/*
 * Main window of a two-pane file manager: it builds one QAction per command id from the command
 * table, then menus, toolbars, a location entry, a status bar with an operations dock, and a
 * vertical splitter holding a command panel above two explorer panes. Menu items, toolbar buttons,
 * shortcuts and the menus rebuilt on demand all funnel into OnCommand through integer ids. Pane
 * state lives in m_Left, m_Right, m_LeftViewMode, m_Single and m_ActivePane, while each side's
 * path history sits in the document and is touched under the document's lock. ShowFolder,
 * ActivePane, PostCommand and PostClipboardFiles hand their work to the window's thread through
 * queued invocations, and a timer and the close event save the document's store.
 */
#include "app/CMainFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QDockWidget>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/AppConstants.h"
#include "app/CFileManagerService.h"
#include "app/CommandIds.h"
#include "app/FrameCollect.h"
#include "document/CKORDEXDoc.h"
#include "language/ui/OutputWnd.h"
#include "panes/PaneConstants.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CCJShellTree.h"
#include "panes/ui/CDiaEditMarkDIRList.h"
#include "panes/ui/DropSupport.h"
#include "panes/ui/CExplorer.h"
#include "panes/ui/CFileListModel.h"
#include "panes/ui/COperationsPanel.h"
#include "panes/ui/PaneSettings.h"
#include "panes/ui/CWorkRunner.h"
#include "platform/PathStyle.h"
#include "widgets/CFlatSplitter.h"
#include "QuilletVersion.h"

using panes::EPane;

namespace {

// Web pages of the product (settings of this build).
constexpr const char* kProductUrl = "https://quillet.example.org/";

// The map is a function-local static, so it is built on first use and RegisterLeftView works even
// when called before this file's other statics are initialised; it is keyed by left-view mode.
std::map<int, CMainFrame::ViewFactory>& ViewFactories() {
  static std::map<int, CMainFrame::ViewFactory> f;
  return f;
}

// Toolbar images by index, as the toolbar's image list holds them.
const char* const kToolImages[] = {"command",  "alias", "back",     "forward", "up",    "history",  "mark", "refresh",
                                   "fullname", "",      "dualpane", "onepane", "equal", "explorer", "mail"};

}  // namespace

// A second registration for the same mode replaces the first; SetLeftView looks these factories up
// for every mode except kViewExplorer.
void CMainFrame::RegisterLeftView(int mode, ViewFactory factory) { ViewFactories()[mode] = std::move(factory); }

// Order matters: CreateActions must run first because menus and toolbars fetch actions by id and
// dereference them, CreateMenus makes m_BackMenu and m_MarkedMenu used by CreateToolBars and
// RebuildMarkedMenu, CreateLocationEntry adds to m_ToolBar, and ShowStartNotices needs the status
// label.
CMainFrame::CMainFrame(CKORDEXDoc* doc, QWidget* parent) : QMainWindow(parent), m_Doc(doc) {
  setObjectName(QStringLiteral("CMainFrame"));
  setWindowTitle(QStringLiteral("Quillet"));
  CreateActions();
  CreateMenus();
  CreateToolBars();
  CreateLocationEntry();
  CreateStatusBar();
  CreateClient();
  RebuildMarkedMenu();
  // the store is saved 3 + 20 minutes after creation and every 20 minutes after that
  m_SaveTimer.setSingleShot(true);
  // The first timeout does not save; OnTimer uses it only to re-arm the timer as a repeating one
  // with the regular interval.
  m_SaveTimer.setInterval(kFirstSaveDelayMs);
  connect(&m_SaveTimer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_SaveTimer.start();
  // Clipboard contents change what paste-like commands can do, so command states are re-evaluated
  // on every change.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateCommandStates(); });
  UpdateCommandStates();
  CreateDriveControl();
  WatchMountTable();
  ShowStartNotices();
}

// Non-modal: open() returns at once and WA_DeleteOnClose frees the box when the user closes it, so
// start-up goes on. The status bar gets the notices joined by spaces, the box gets one per line.
void CMainFrame::ShowStartNotices() {
  // Files of the data folder kept aside because they could not be read whole: said once, in
  // the status bar and in a box that does not hold up the start.
  if (!m_Doc) return;
  QStringList texts;
  for (const std::string& n : m_Doc->TakeNotices()) texts << QString::fromStdString(n);
  if (texts.isEmpty()) return;
  SetStatusText(texts.join(QLatin1Char(' ')));
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillet"), texts.join(QLatin1Char('\n')),
                              QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("StartNotice"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// ------------------------------------------------------------------ actions and menus

QAction* CMainFrame::Action(int id) const {
  // Returns nullptr for an id that has no action; CreateActions and CreateToolBars dereference the
  // result directly, so the ids they use must have a text entry in the command table.
  auto it = m_Actions.find(id);
  return it == m_Actions.end() ? nullptr : it->second;
}

// One QAction per id: if the id already exists, the action is reused and the text argument
// ignored, which is why menus pass an empty text and rely on CreateActions having made the action.
// The id is kept in the action's data and triggering routes it to OnCommand.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text) {
  QAction* a = Action(id);
  if (!a) {
    a = new QAction(text, this);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_Actions[id] = a;
  }
  if (menu) menu->addAction(a);
  return a;
}

// Window-wide shortcut that, unlike the action, checks IsCommandEnabled before running the
// command; several keys may map to one id (Ctrl+C and Ctrl+Insert both copy).
void CMainFrame::AddShortcut(int id, const QKeySequence& key) {
  auto* s = new QShortcut(key, this);
  s->setContext(Qt::WindowShortcut);
  s->setProperty("command", id);  // which command the key runs (the menu shows it)
  connect(s, &QShortcut::activated, this, [this, id] {
    if (IsCommandEnabled(id)) OnCommand(id);
  });
}

// Table entries without text get no action; entries flagged as checked become checkable actions.
void CMainFrame::CreateActions() {
  for (const SCommand& c : CommandTable())
    if (c.text) {
      QAction* a = AddCommand(nullptr, c.id, tr(c.text));
      if (c.checked) a->setCheckable(true);
    }
  Action(ID_ACTIVE_DIR_MENU)->setToolTip(tr("Active Directory History List"));
  Action(ID_MARK_DIR_MENU)->setToolTip(tr("Mark Directory List"));
  Action(ID_VIEW_DRIVEBAR)->setStatusTip(tr("Show or hide the Mobile driver bar"));
  // These two start disabled and stay so until UpdateCommandStates decides otherwise.
  Action(ID_HISTORY_DIR)->setEnabled(false);
  Action(ID_CHANGED_FILES)->setEnabled(false);

  AddShortcut(ID_COMMAND_EDIT, QKeySequence(Qt::Key_F4));
  AddShortcut(ID_MARK_DIR_TOGGLE, QKeySequence(Qt::CTRL | Qt::Key_D));
  AddShortcut(ID_EDIT_CUT, QKeySequence(Qt::CTRL | Qt::Key_X));
  AddShortcut(ID_EDIT_COPY, QKeySequence(Qt::CTRL | Qt::Key_C));
  AddShortcut(ID_EDIT_COPY, QKeySequence(Qt::CTRL | Qt::Key_Insert));
  AddShortcut(ID_EDIT_PASTE, QKeySequence(Qt::CTRL | Qt::Key_V));
  AddShortcut(ID_EDIT_PASTE, QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  AddShortcut(ID_COPY_FULL_NAME, QKeySequence(Qt::CTRL | Qt::Key_N));
  AddShortcut(ID_SHIFT_PANE, QKeySequence(Qt::Key_Tab));
  AddShortcut(ID_SELECT_ALL, QKeySequence(Qt::CTRL | Qt::Key_A));
  AddShortcut(ID_EDIT_UNDO, QKeySequence(Qt::CTRL | Qt::Key_Z));
  AddShortcut(ID_EDIT_UNDO, QKeySequence(Qt::ALT | Qt::Key_Backspace));
  // the usual browsing keys of file managers, beside the table's own
  AddShortcut(ID_GO_BACK, QKeySequence(Qt::ALT | Qt::Key_Left));
  AddShortcut(ID_GO_FORWARD, QKeySequence(Qt::ALT | Qt::Key_Right));
  AddShortcut(ID_GO_UP, QKeySequence(Qt::ALT | Qt::Key_Up));
  AddShortcut(ID_APP_EXIT, QKeySequence(Qt::CTRL | Qt::Key_Q));
  AddShortcut(ID_REFRESH, QKeySequence(Qt::CTRL | Qt::Key_R));
}

// Builds the menu bar from the actions made in CreateActions; submenus whose items change are
// filled separately, either on show or by RebuildMarkedMenu.
void CMainFrame::CreateMenus() {
  QMenuBar* mb = menuBar();
  QMenu* file = mb->addMenu(tr("&File"));
  AddCommand(file, ID_SEND_MAIL, {});
  file->addSeparator();
  AddCommand(file, ID_START_COLLECT, {});
  AddCommand(file, ID_FAST_RESTORE, {});
  AddCommand(file, ID_ADD_COLLECT_PATH, {});
  AddCommand(file, ID_CLEAN_BACKUPS, {});
  file->addSeparator();
  AddCommand(file, ID_APP_EXIT, {});

  m_GoMenu = mb->addMenu(tr("&Go"));
  AddCommand(m_GoMenu, ID_GO_BACK, {});
  AddCommand(m_GoMenu, ID_GO_FORWARD, {});
  AddCommand(m_GoMenu, ID_GO_UP, {});
  m_GoMenu->addSeparator();
  // Its items are created by RebuildMarkedMenu, and AppendMarkedDirectory adds items to it.
  m_MarkedMenu = m_GoMenu->addMenu(tr("&Marked Directorys"));
  m_MarkedMenu->setObjectName(QStringLiteral("MarkedMenu"));
  m_ActiveDirMenu = m_GoMenu->addMenu(tr("&Active Directory"));
  m_ActiveDirMenu->setObjectName(QStringLiteral("ActiveDirMenu"));
  // The active-directory list is rebuilt each time the menu opens, from the document's visit
  // records.
  connect(m_ActiveDirMenu, &QMenu::aboutToShow, this, [this] { FillActiveDirMenu(); });
  m_GoMenu->addSeparator();
  AddCommand(m_GoMenu, ID_HISTORY_DIR, {});
  AddCommand(m_GoMenu, ID_CHANGED_FILES, {});
  AddCommand(m_GoMenu, ID_CLEAR_HISTORY, {});
  m_GoMenu->addSeparator();
  AddCommand(m_GoMenu, ID_OPEN_EXPLORER, {});

  QMenu* edit = mb->addMenu(tr("&Edit"));
  AddCommand(edit, ID_EDIT_UNDO, {});
  edit->addSeparator();
  AddCommand(edit, ID_EDIT_CUT, {});
  AddCommand(edit, ID_EDIT_COPY, {});
  AddCommand(edit, ID_EDIT_PASTE, {});
  edit->addSeparator();
  AddCommand(edit, ID_COPY_FULL_NAME, {});
  AddCommand(edit, ID_SELECT_ALL, {});

  QMenu* view = mb->addMenu(tr("&View"));
  AddCommand(view, ID_VIEW_TOOLBAR, {});
  AddCommand(view, ID_VIEW_STATUS_BAR, {});
  AddCommand(view, ID_VIEW_DRIVEBAR, {});
  view->addSeparator();
  AddCommand(view, ID_COMMAND_ROW, {});
  AddCommand(view, ID_COMMAND_EDIT, {});
  AddCommand(view, ID_BATCH_COMMAND, {});
  view->addSeparator();
  AddCommand(view, ID_VIEW_FOLDERLIST, {});
  AddCommand(view, ID_VIEW_DUALPANE, {});
  AddCommand(view, ID_SWAP_PANES, {});
  AddCommand(view, ID_EQUAL_PANES, {});
  AddCommand(view, ID_SHIFT_PANE, {});
  view->addSeparator();
  AddCommand(view, ID_REFRESH, {});
  // names beginning with "." (a stick's .Trash-1000, settings folders) are shown on request,
  // in the lists and the trees; the choice is kept for the next run
  QAction* hidden = view->addAction(tr("Show &Hidden Files\tCtrl+H"));
  hidden->setObjectName(QStringLiteral("ShowHiddenAction"));
  hidden->setCheckable(true);
  // The flag is a static atomic shared by every file list model; it is loaded from the stored
  // setting before the action's checked state is set from it.
  CFileListModel::s_ShowHidden.store(panes::StoredShowHidden());
  hidden->setChecked(CFileListModel::s_ShowHidden.load());
  // Each explorer's tree is told of the change and its list re-read from the current folder; a
  // left pane that is not an explorer yields null and is skipped.
  connect(hidden, &QAction::toggled, this, [this](bool on) {
    CFileListModel::s_ShowHidden.store(on);
    panes::StoreShowHidden(on);
    for (CExplorer* e : {LeftExplorer(), RightExplorer()}) {
      if (!e) continue;
      e->Tree()->ShowHiddenChanged();
      if (!e->List()->Folder().isEmpty()) e->List()->ListFolder(e->List()->Folder());
    }
  });
  // The "\tCtrl+H" in the menu text only displays the key, so a separate shortcut toggles the
  // action, which then fires the toggled handler above.
  auto* hiddenKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
  hiddenKey->setProperty("action", hidden->objectName());
  connect(hiddenKey, &QShortcut::activated, hidden, &QAction::toggle);

  QMenu* help = mb->addMenu(tr("&Help"));
  AddCommand(help, ID_HELP_SUPPORT, {});
  help->addSeparator();
  AddCommand(help, ID_APP_ABOUT, {});

  // The menus refresh enabled and checked states right before they open; the Help menu is not
  // included.
  for (QMenu* m : {file, m_GoMenu, edit, view})
    connect(m, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
  // Created here because CreateToolBars attaches it to the back button and connects its
  // aboutToShow.
  m_BackMenu = new QMenu(this);
  m_BackMenu->setObjectName(QStringLiteral("BackMenu"));
}

// Returns a null icon when neither a theme icon nor the resource drawing exists; otherwise an icon
// with Normal, Active and Disabled looks at 40 and 80 pixels, the toolbar's 40-pixel size and
// twice it.
QIcon CMainFrame::ToolIcon(const QString& name) const {
  // The buttons that every file manager has take the desktop's icon theme where it has
  // them, so the toolbar matches the user's other programs.
  static const QHash<QString, QString> kThemeNames = {{QStringLiteral("back"), QStringLiteral("go-previous")},
                                                      {QStringLiteral("forward"), QStringLiteral("go-next")},
                                                      {QStringLiteral("up"), QStringLiteral("go-up")},
                                                      {QStringLiteral("refresh"), QStringLiteral("view-refresh")},
                                                      {QStringLiteral("mail"), QStringLiteral("mail-send")}};
  // Only names in the table above are looked up in the theme, and only if the current theme really
  // has that icon.
  if (const auto it = kThemeNames.find(name); it != kThemeNames.end() && QIcon::hasThemeIcon(*it))
    return QIcon::fromTheme(*it);
  // Otherwise our own drawing; the hot and disabled looks are the same drawing in other
  // colours. Each is drawn at the button's size and at twice it, so it stays sharp on a
  // screen scaled to 2x.
  QFile f(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray svg = f.readAll();
  // Fills with transparent first so parts the drawing leaves unpainted stay see-through; the
  // renderer scales the drawing to the square pixmap.
  auto render = [](const QByteArray& drawing, int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QSvgRenderer r(drawing);
    QPainter p(&pm);
    r.render(&p);
    return pm;
  };
  // The hot and disabled variants are made by plain text substitution of colour values in the SVG
  // source before rendering.
  QByteArray hot = svg;
  hot.replace("#2f5d9e", "#1f7ae0").replace("#e8a33d", "#ffb52e");
  QByteArray disabled = svg;
  for (const char* c : {"#2f5d9e", "#e8a33d", "#4c9a4c", "#c94a3c"}) disabled.replace(c, "#a8a8a8");
  disabled.replace("#dbe7f5", "#ececec").replace("#1c3559", "#8c8c8c");
  QIcon icon;
  for (int side : {40, 80}) {
    icon.addPixmap(render(svg, side), QIcon::Normal);
    icon.addPixmap(render(hot, side), QIcon::Active);
    icon.addPixmap(render(disabled, side), QIcon::Disabled);
  }
  return icon;
}

// Must run after CreateToolBars, since the entry is added to m_ToolBar after a separator.
void CMainFrame::CreateLocationEntry() {
  // Ctrl+L: the active pane's folder as text, to be typed over; Enter goes there, Escape back
  m_Location = new QLineEdit(this);
  m_Location->setObjectName(QStringLiteral("LocationEntry"));
  m_Location->setPlaceholderText(tr("Location (Ctrl+L)"));
  m_Location->setMinimumWidth(240);
  m_ToolBar->addSeparator();
  m_ToolBar->addWidget(m_Location);
  auto back = [this] {
    if (CExplorer* e = ActiveExplorer()) e->List()->setFocus(Qt::ShortcutFocusReason);
  };
  connect(m_Location, &QLineEdit::returnPressed, this, [this, back] {
    // Input is trimmed, native separators converted and cleaned: "  /home/u//docs/../x/ " becomes
    // "/home/u/x".
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(m_Location->text().trimmed()));
    // On a missing folder the typed text is kept and focus stays in the entry so it can be
    // corrected.
    if (!QFileInfo(path).isDir()) {
      CWorkRunner::ShowNotice(this, tr("Location"), tr("There is no folder ") + path);
      return;
    }
    NavigateActive(path, false);
    back();
  });
  // WidgetShortcut scope makes Escape act only while the entry has focus; it returns focus to the
  // active list without navigating.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_Location, nullptr, nullptr, Qt::WidgetShortcut);
  connect(escape, &QShortcut::activated, this, back);
  auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
  // Each Ctrl+L refills the entry with the active pane's folder and selects it all, so typing
  // replaces it.
  connect(key, &QShortcut::activated, this, [this] {
    m_Location->setText(ActiveFolder());
    m_Location->selectAll();
    m_Location->setFocus(Qt::ShortcutFocusReason);
  });
}

// Builds the main toolbar from a table of command id and image index, then a second bar for drives
// on its own row.
void CMainFrame::CreateToolBars() {
  m_ToolBar = addToolBar(tr("Toolbar"));
  m_ToolBar->setObjectName(QStringLiteral("ToolBar59392"));
  m_ToolBar->setIconSize(QSize(40, 40));
  m_ToolBar->setMovable(false);
  m_ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  struct {
    int id;
    int image;
  } const buttons[] = {{ID_COMMAND_EDIT, 0},    {ID_BATCH_COMMAND, 1},  {0, -1},
                       {ID_GO_BACK, 2},         {ID_GO_FORWARD, 3},     {ID_GO_UP, 4},
                       {ID_ACTIVE_DIR_MENU, 5}, {ID_MARK_DIR_MENU, 6},  {0, -1},
                       {ID_REFRESH, 7},         {ID_COPY_FULL_NAME, 8}, {ID_VIEW_DUALPANE, 10},
                       {ID_EQUAL_PANES, 12},    {ID_OPEN_EXPLORER, 13}, {ID_SEND_MAIL, 14}};
  for (const auto& b : buttons) {
    if (b.id == 0) {
      m_ToolBar->addSeparator();
      continue;
    }
    QAction* a = Action(b.id);
    a->setIcon(ToolIcon(QString::fromLatin1(kToolImages[b.image])));
    // The back command gets a QToolButton with a split menu, so the arrow opens the back history
    // while the button itself runs the default action and follows its enabled state.
    if (b.id == ID_GO_BACK) {
      m_BackButton = new QToolButton(m_ToolBar);
      m_BackButton->setObjectName(QStringLiteral("BackButton"));
      m_BackButton->setDefaultAction(a);
      m_BackButton->setIconSize(QSize(40, 40));
      m_BackButton->setPopupMode(QToolButton::MenuButtonPopup);
      m_BackButton->setMenu(m_BackMenu);
      connect(m_BackMenu, &QMenu::aboutToShow, this, [this] { FillBackMenu(); });
      m_ToolBar->addWidget(m_BackButton);
    } else {
      m_ToolBar->addAction(a);
    }
    // The tooltip is the action text without mnemonics and without the part after a tab:
    // "&Refresh\tCtrl+R" becomes "Refresh".
    QString tip = a->text();
    tip.remove('&');
    tip = tip.section('\t', 0, 0);
    a->setToolTip(tip);
  }
  // the button of the dual-pane command shows a single pane while two are shown
  Action(ID_VIEW_DUALPANE)->setIcon(ToolIcon(QStringLiteral("dualpane")));

  // The break puts the drive bar on a row of its own under the main toolbar.
  addToolBarBreak();
  m_DriveBar = addToolBar(tr("Drive Bar"));
  m_DriveBar->setObjectName(QStringLiteral("DriveBar59397"));
  m_DriveBar->setMovable(false);
  // An empty placeholder that stretches across the drive bar and keeps at least 28 pixels of
  // height.
  m_DriveBarPlace = new QWidget(m_DriveBar);
  m_DriveBarPlace->setObjectName(QStringLiteral("DriveBarPlace"));
  m_DriveBarPlace->setMinimumHeight(28);
  m_DriveBarPlace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_DriveBar->addWidget(m_DriveBarPlace);
  // shown at creation; start-up toggles it off when it was stored hidden
}

// The status label takes stretch factor 1 so it fills the bar's width.
void CMainFrame::CreateStatusBar() {
  m_StatusMessage = new QLabel(this);
  m_StatusMessage->setObjectName(QStringLiteral("StatusMessage"));
  statusBar()->addWidget(m_StatusMessage, 1);
  // No lock-key indicators: the desktop shows Caps Lock and Num Lock where it wants them, and
  // a window cannot read them on every display server.
  SetStatusText(tr("Ready"));
  // file operations running in the background, docked under the panes; shown while one runs
  auto* dock = new QDockWidget(tr("Operations"), this);
  dock->setObjectName(QStringLiteral("OperationsDock"));
  // NoDockWidgetFeatures means the dock cannot be closed, moved or floated by the user; it starts
  // hidden and the panel is given the dock to show it.
  dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
  m_Operations = new COperationsPanel(dock);
  m_Operations->SetShownWidget(dock);
  dock->setWidget(m_Operations);
  addDockWidget(Qt::BottomDockWidgetArea, dock);
  dock->hide();
}

// Layout: a vertical splitter with the command panel on top and a horizontal splitter of the two
// explorers below.
void CMainFrame::CreateClient() {
  m_MainSplitter = new CFlatSplitter(Qt::Vertical, this);
  m_MainSplitter->setObjectName(QStringLiteral("MainSplitter59648"));
  m_MainSplitter->setChildrenCollapsible(true);
  m_Panel = new OutputWnd(m_Doc, m_MainSplitter);
  // The panel reports pane actions back to this window through the sink.
  m_Panel->SetPaneSink(this);
  m_PaneSplitter = new CFlatSplitter(Qt::Horizontal, m_MainSplitter);
  m_PaneSplitter->setObjectName(QStringLiteral("PaneSplitter"));
  m_Left = new CExplorer(this, m_PaneSplitter);
  m_Left->setObjectName(QStringLiteral("LeftPane"));
  m_Right = new CExplorer(this, m_PaneSplitter);
  m_Right->setObjectName(QStringLiteral("RightPane"));
  m_PaneSplitter->addWidget(m_Left);
  m_PaneSplitter->addWidget(m_Right);
  m_MainSplitter->addWidget(m_Panel);
  m_MainSplitter->addWidget(m_PaneSplitter);
  // Initial heights 120 and 600; stretch factors 0 and 1 give any extra height to the panes, not
  // to the command panel.
  m_MainSplitter->setSizes({120, 600});
  m_MainSplitter->setStretchFactor(0, 0);
  m_MainSplitter->setStretchFactor(1, 1);
  setCentralWidget(m_MainSplitter);
}

// ------------------------------------------------------------------ panes

CExplorer* CMainFrame::LeftExplorer() const { return m_LeftViewMode == kViewExplorer ? m_Left.data() : nullptr; }

QWidget* CMainFrame::PanelRow() const { return m_Panel; }

// Any value other than Right, including None, counts as the left pane.
EPane CMainFrame::FindActivePane() const { return m_ActivePane == EPane::Right ? EPane::Right : EPane::Left; }

// May return nullptr. Traced: right active and visible gives the right pane; otherwise the left
// explorer if it exists and is visible or the right is hidden; otherwise the right pane in single
// mode, else LeftExplorer(). With a non-explorer left view, left active and two panes, the result
// is null.
CExplorer* CMainFrame::ActiveExplorer() const {
  if (FindActivePane() == EPane::Right && m_Right->isVisible()) return m_Right;
  if (LeftExplorer() && (LeftExplorer()->isVisible() || !m_Right->isVisible())) return LeftExplorer();
  return m_Single ? m_Right : LeftExplorer();
}

// Any side other than Right maps to the left history; callers hold the document's lock while using
// the reference.
CPathHistory& CMainFrame::HistoryOf(EPane side) {
  return side == EPane::Right ? m_Doc->m_RightHistory : m_Doc->m_LeftHistory;
}

// When there is no active explorer, this falls through to the left history.
CPathHistory& CMainFrame::ActiveHistory() {
  CExplorer* e = ActiveExplorer();
  return HistoryOf(e == m_Right ? EPane::Right : EPane::Left);
}

// Uses the splitter's first widget rather than m_Left, so whatever view fills the left slot counts
// as the left pane; widgets inside a pane, such as its list or tree, resolve to that pane.
EPane CMainFrame::WhichPane(const QWidget* w) const {
  if (!w) return EPane::None;
  QWidget* left = m_PaneSplitter->widget(0);
  if (left && (left == w || left->isAncestorOf(w))) return EPane::Left;
  if (m_Right && (m_Right == w || m_Right->isAncestorOf(w))) return EPane::Right;
  return EPane::None;
}

bool CMainFrame::InActivePane(const QWidget* w) const {
  const CExplorer* active = ActiveExplorer();
  return w && active && (active == w || active->isAncestorOf(w));
}

// Empty when the widget is in neither pane or when the other side is not an explorer.
QString CMainFrame::OtherFolder(const QWidget* w) const {
  const EPane side = WhichPane(w);
  CExplorer* other = side == EPane::Left ? m_Right : (side == EPane::Right ? LeftExplorer() : nullptr);
  return other ? other->CurrentFolder() : QString();
}

// Returns 0 when a navigation was started, -1 for None or for a left slot that holds no explorer.
int CMainFrame::NavigatePane(EPane pane, const QString& path, bool showItem) {
  if (pane == EPane::Right) {
    m_Right->Navigate(path, showItem);
    return 0;
  }
  if (pane == EPane::Left) {
    if (!LeftExplorer()) return -1;
    LeftExplorer()->Navigate(path, showItem);
    return 0;
  }
  return -1;
}

// Queued, so the work runs later on the window's thread once the current event is handled; the
// busy flag is checked at that later time, not at posting.
void CMainFrame::PostClipboardFiles(bool show) {
  QMetaObject::invokeMethod(
      this,
      [this, show] {
        // refused while a drive transfer runs
        if (m_Doc->m_Busy) return;
        if (show) OpenClipboardFiles();
        else CollectClipboardFiles(this);
      },
      Qt::QueuedConnection);
}

void CMainFrame::PostCommand(unsigned command) {
  QMetaObject::invokeMethod(
      this, [this, command] { OnCommand(static_cast<int>(command)); }, Qt::QueuedConnection);
}

// A stored path ending in '/' is tested as a folder itself, anything else by its parent:
// "/media/stick/a.txt" checks "/media/stick". Falling back to home passes showItem false,
// otherwise the stored item is shown.
void CMainFrame::NavigatePane(EPane pane, const std::string& folder) {
  // a stored folder that is gone (an unplugged drive) starts the pane at home instead
  QString path = QString::fromStdString(folder);
  const QString dir = path.endsWith('/') ? path : QFileInfo(path).path();
  if (!QFileInfo(dir).isDir()) path = QDir::homePath();
  NavigatePane(pane, path, path != QDir::homePath());
}

// The title is set on every call but geometry only before the first show; a 1920x1040 available
// area gives a 1536x832 window centred on it, then the window is maximized.
void CMainFrame::ShowMainWindow(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
  if (!isVisible()) {
    // the size it goes back to when the user un-maximizes it, and the size it keeps where no
    // window manager maximizes it: most of the screen rather than the bare minimum
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect avail = screen->availableGeometry();
      resize(avail.size() * 4 / 5);
      move(avail.center() - rect().center());
    }
    showMaximized();
  }
}

// Nothing is added if an item already carries this command id; items added here are dropped by the
// next RebuildMarkedMenu, which clears the menu.
void CMainFrame::AppendMarkedDirectory(unsigned command, const std::string& folder) {
  for (QAction* a : m_MarkedMenu->actions())
    if (a->data().toInt() == static_cast<int>(command)) return;
  const int id = static_cast<int>(command);
  QAction* a = m_MarkedMenu->addAction(QString::fromStdString(folder));
  a->setData(id);
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
}

// Targets the left pane if it is an explorer, else the right. The first path is opened with its
// item shown; after waiting for the listing (limit 5000), the remaining paths are also selected by
// file name in that folder, and names not found there are skipped. The clipboard is cleared
// afterwards.
void CMainFrame::OpenClipboardFiles() {
  const QMimeData* md = QApplication::clipboard()->mimeData();
  if (!md || !md->hasUrls()) return;
  const QStringList paths = panes::LocalPaths(md);
  if (paths.isEmpty()) return;
  const EPane target = m_LeftViewMode == kViewExplorer ? EPane::Left : EPane::Right;
  CExplorer* pane = target == EPane::Left ? LeftExplorer() : m_Right;
  NavigatePane(target, paths.first(), true);
  CCJShellList* list = pane->List();
  list->Model()->WaitLoaded(5000);
  for (int i = 1; i < paths.size(); ++i) {
    int row = list->Model()->FindRow(QFileInfo(paths[i]).fileName());
    if (row < 0) continue;
    list->selectionModel()->select(list->Model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->scrollTo(list->Model()->index(row, 0));
  }
  list->setFocus();
  QApplication::clipboard()->clear();
}

// Blocking queued: the caller waits until the navigation request has run on the window's thread,
// so this must be called from another thread; called from the window's own thread it would
// deadlock. Any pane value other than kPaneRight means left.
void CMainFrame::ShowFolder(int pane, const std::string& folder) {
  QMetaObject::invokeMethod(
      this,
      [this, pane, folder] {
        NavigatePane(pane == qlang::kPaneRight ? EPane::Right : EPane::Left, QString::fromStdString(folder), true);
      },
      Qt::BlockingQueuedConnection);
}

// The side can be captured by reference because the blocking call returns only after the lambda
// has run on the window's thread.
int CMainFrame::ActivePane() {
  EPane side = EPane::Left;
  QMetaObject::invokeMethod(
      this, [this, &side] { side = FindActivePane(); }, Qt::BlockingQueuedConnection);
  return side == EPane::Right ? qlang::kPaneRight : qlang::kPaneLeft;
}

void CMainFrame::NavigateActive(const QString& path, bool showItem) {
  if (CExplorer* e = ActiveExplorer()) e->Navigate(path, showItem);
}

// Ignored in single-pane mode so the one shown pane stays active; any widget other than m_Right
// counts as the left.
void CMainFrame::PaneFocus(QWidget* pane) {
  if (m_Single) return;
  m_ActivePane = (pane == m_Right) ? EPane::Right : EPane::Left;
  UpdateCommandStates();
}

// Called before a pane leaves its folder: the list's selection is stored in that side's history
// entry, under the document's lock.
void CMainFrame::FolderChanging(EPane side, CCJShellList* list) {
  if (side == EPane::None) return;
  std::lock_guard lock(m_Doc->Lock());
  HistoryOf(side).TakeSelection(*list);
}

// The new folder is pushed to that side's history; command states are refreshed even for a widget
// outside both panes.
void CMainFrame::FolderListed(EPane side, const QString& path) {
  if (side != EPane::None) {
    std::lock_guard lock(m_Doc->Lock());
    HistoryOf(side).Push(path.toStdString());
  }
  UpdateCommandStates();
}

QString CMainFrame::ActiveFolder() {
  CExplorer* e = ActiveExplorer();
  return e ? e->CurrentFolder() : QString();
}

// Returns 0 on success or when the mode is already set, -1 when no factory exists for the mode or
// the factory returns null; in those cases the current view stays.
int CMainFrame::SetLeftView(int mode) {
  if (mode == m_LeftViewMode) return 0;
  QWidget* replacement = nullptr;
  if (mode == kViewExplorer) {
    auto* e = new CExplorer(this);
    e->setObjectName(QStringLiteral("LeftPane"));
    replacement = e;
  } else {
    auto it = ViewFactories().find(mode);
    if (it == ViewFactories().end() || !it->second) {
      SetStatusText(tr("This view is not available in this build."));
      return -1;
    }
    replacement = it->second(this);
    if (!replacement) return -1;
  }
  // The old widget is deleted later, not at once, so it is not destroyed while one of its own
  // handlers may still be running.
  QWidget* old = m_PaneSplitter->widget(0);
  const QList<int> sizes = m_PaneSplitter->sizes();
  m_PaneSplitter->replaceWidget(0, replacement);
  if (old) old->deleteLater();
  m_LeftViewMode = mode;
  // Returning to the explorer reopens the document's stored left path, if any; other views leave
  // m_Left cleared so LeftExplorer() returns null.
  if (mode == kViewExplorer) {
    m_Left = static_cast<CExplorer*>(replacement);
    m_LeftView.clear();
    if (!m_Doc->m_LeftPath.empty()) NavigatePane(EPane::Left, QString::fromStdString(m_Doc->m_LeftPath), true);
  } else {
    m_Left.clear();
    m_LeftView = replacement;
  }
  // Previous widths are kept when the splitter had two panes; otherwise the width is split in two
  // halves.
  const int half = m_PaneSplitter->width() / 2;
  m_PaneSplitter->setSizes(sizes.size() == 2 ? sizes : QList<int>{half, half});
  UpdateCommandStates();
  return 0;
}

// ID_START_COLLECT toggles between explorer and collect view and clears the busy flag on entering;
// ID_FAST_RESTORE toggles the copy-to-computer view; any other id goes from the explorer to the
// undo view (clean-undo for ID_CLEAN_BACKUPS) or back to the explorer. From the collect view,
// ID_FAST_RESTORE goes straight to copy-to-computer.
void CMainFrame::ToggleLeftView(int mode) {
  if (mode == ID_START_COLLECT) {
    if (m_LeftViewMode == kViewExplorer) {
      m_Doc->m_Busy = 0;
      SetLeftView(kViewCollect);
    } else {
      SetLeftView(kViewExplorer);
    }
    return;
  }
  if (mode == ID_FAST_RESTORE) {
    SetLeftView(m_LeftViewMode == kViewCopyToComputer ? kViewExplorer : kViewCopyToComputer);
    return;
  }
  const int target = mode == ID_CLEAN_BACKUPS ? kViewCleanUndo : kViewUndo;
  SetLeftView(m_LeftViewMode == kViewExplorer ? target : kViewExplorer);
}

// Pops the menu just under the toolbar, or at the window's top when the toolbar is hidden,
// indented by kPopupIndent.
void CMainFrame::PopupBelowToolbar(QMenu* menu) {
  QPoint at = m_ToolBar->isVisible() ? m_ToolBar->mapToGlobal(QPoint(kPopupIndent, m_ToolBar->height()))
                                     : mapToGlobal(QPoint(kPopupIndent, 0));
  menu->popup(at);
}

// The history step happens inside the locked scope and the navigation after the lock is released;
// when Go yields nothing, only command states are refreshed.
void CMainFrame::GoHistory(int steps, bool fromNewest) {
  CExplorer* e = ActiveExplorer();
  if (!e) return;
  std::optional<std::string> path;
  {
    std::lock_guard lock(m_Doc->Lock());
    path = ActiveHistory().Go(steps, fromNewest);
  }
  if (path) e->Navigate(QString::fromStdString(*path), true);
  UpdateCommandStates();
}

// Newest entry first, at most kMaxBackMenu items; item i gets id ID_BACK_MENU_FIRST + i and its
// text is kept at m_BackMenuPaths[i], so the third item maps to ID_BACK_MENU_FIRST + 2. An entry
// with no strings shows an empty item.
QMenu* CMainFrame::FillBackMenu() {
  m_BackMenu->clear();
  m_BackMenuPaths.clear();
  if (!ActiveExplorer()) return m_BackMenu;
  std::lock_guard lock(m_Doc->Lock());
  const auto& entries = ActiveHistory().Entries();
  int i = 0;
  for (auto it = entries.rbegin(); it != entries.rend() && i < kMaxBackMenu; ++it, ++i) {
    QString text = it->empty() ? QString() : QString::fromStdString((*it)[0]);
    m_BackMenuPaths << text;
    QAction* a = m_BackMenu->addAction(text);
    const int id = ID_BACK_MENU_FIRST + i;
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
  return m_BackMenu;
}

// Walks the time-ordered visit records from the end, turns each record's path into its parent
// folder, skips empty and repeated folders and stops at kMaxActiveDirs. Each id is
// ID_ACTIVE_DIR_FIRST plus the folder's index in m_ActiveDirPaths; the current folder is checked.
void CMainFrame::FillActiveDirMenu() {
  m_ActiveDirMenu->clear();
  m_ActiveDirPaths.clear();
  const QString cur = ActiveFolder();
  const auto& byTime = m_Doc->m_HistoryRecords.ByTime();
  for (auto it = byTime.rbegin(); it != byTime.rend() && m_ActiveDirPaths.size() < kMaxActiveDirs; ++it) {
    QString folder = QString::fromStdString(qplat::ParentOf(it->second->first));
    if (folder.isEmpty() || m_ActiveDirPaths.contains(folder)) continue;
    m_ActiveDirPaths << folder;
    QAction* a = m_ActiveDirMenu->addAction(folder);
    const int id = ID_ACTIVE_DIR_FIRST + static_cast<int>(m_ActiveDirPaths.size()) - 1;
    a->setData(id);
    a->setCheckable(true);
    a->setChecked(folder == cur);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
  if (m_ActiveDirPaths.isEmpty()) m_ActiveDirMenu->addAction(tr("(empty)"))->setEnabled(false);
}

// Menu layout is toggle, edit, separator, then one item per marked folder in stored order; the
// count is capped by the id range, at most ID_MARK_DIR_LAST - ID_MARK_DIR_FIRST + 1 items, so
// folders beyond it get no item.
void CMainFrame::RebuildMarkedMenu() {
  m_MarkedMenu->clear();
  AddCommand(m_MarkedMenu, ID_MARK_DIR_TOGGLE, {});
  AddCommand(m_MarkedMenu, ID_MARK_DIR_EDIT, {});
  m_MarkedMenu->addSeparator();
  for (size_t i = 0; i < m_Doc->m_MarkedDirs.size() && i <= static_cast<size_t>(ID_MARK_DIR_LAST - ID_MARK_DIR_FIRST);
       ++i) {
    const int id = ID_MARK_DIR_FIRST + static_cast<int>(i);
    QAction* a = m_MarkedMenu->addAction(QString::fromStdString(m_Doc->m_MarkedDirs[i]));
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
}

// Toggles the active folder: present means removed, absent means appended. After appending,
// reaching kMaxMarkedDirs entries drops the oldest, the first one, so at most kMaxMarkedDirs - 1
// folders are kept.
void CMainFrame::ToggleMarkedDir() {
  const QString folder = ActiveFolder();
  if (folder.isEmpty()) return;
  auto& dirs = m_Doc->m_MarkedDirs;
  const std::string f = folder.toStdString();
  auto it = std::find(dirs.begin(), dirs.end(), f);
  if (it != dirs.end()) {
    dirs.erase(it);
    m_Doc->SetModified();
    RebuildMarkedMenu();
    QMessageBox::information(this, QStringLiteral("Quillet"), tr("Remove Hot Directory: \"%1\"").arg(folder));
    return;
  }
  dirs.push_back(f);
  if (static_cast<int>(dirs.size()) >= kMaxMarkedDirs) dirs.erase(dirs.begin());
  m_Doc->SetModified();
  RebuildMarkedMenu();
  QMessageBox::information(this, QStringLiteral("Quillet"), tr("Add Hot Directory: \"%1\"").arg(folder));
}

// Only an accepted dialog marks the document modified and rebuilds the menu; a cancelled one
// changes nothing here.
void CMainFrame::EditMarkedDirs() {
  CDiaEditMarkDIRList dlg(m_Doc, this);
  if (dlg.exec() != QDialog::Accepted) return;
  m_Doc->SetModified();
  RebuildMarkedMenu();
  QMessageBox::information(this, QStringLiteral("Quillet"), tr("Mark Dir List be success update."));
}

// With no history, the bare folder is returned. Otherwise the list's selection is stored into the
// current entry and Go(0) reads that entry back, all under the lock. A trailing slash is dropped
// except on the root: "/home/u/" becomes "/home/u", "/" stays.
QString CMainFrame::ActiveFullName() {
  CExplorer* e = ActiveExplorer();
  if (!e) return {};
  std::lock_guard lock(m_Doc->Lock());
  CPathHistory& h = ActiveHistory();
  if (h.Entries().empty()) return e->CurrentFolder();
  h.TakeSelection(*e->List());
  std::optional<std::string> p = h.Go(0);
  QString s = p ? QString::fromStdString(*p) : e->CurrentFolder();
  if (s.size() > 1 && s.endsWith('/')) s.chop(1);
  return s;
}

// Nothing happens when there is no full name; on success the text also appears in the status bar.
void CMainFrame::CopyFullName() {
  const QString text = ActiveFullName();
  if (text.isEmpty()) return;
  QClipboard* cb = QApplication::clipboard();
  if (!cb) {
    QMessageBox::warning(this, QStringLiteral("Quillet"), tr("Cannot open the Clipboard"));
    return;
  }
  cb->setText(text);
  SetStatusText(text);
}

// First tries the desktop's FileManager1 ShowItems call with a file URL, unless this program
// serves that name; any reply that is not an error ends here. Otherwise the folder, or the parent
// of a file, is opened with xdg-open, and with QDesktopServices if that cannot be started.
void CMainFrame::OpenInFileManager() {
  QString path = ActiveFullName();
  if (path.isEmpty()) return;
  // A '*' found after the first character turns every '*' in the path into '.'.
  if (path.indexOf('*', 1) > 0) path.replace('*', '.');
  // the desktop's file manager shows the item selected; without one the folder is opened
  // (when this program serves that name itself, the request would only come back here)
  QDBusInterface fm(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                    QStringLiteral("org.freedesktop.FileManager1"));
  if (!CFileManagerService::ServedHere() && fm.isValid()) {
    // a file manager that hangs must not freeze this window for long
    fm.setTimeout(qapp::kFileManagerCallMs);
    QDBusMessage reply =
        fm.call(QStringLiteral("ShowItems"), QStringList{QUrl::fromLocalFile(path).toString()}, QString());
    if (reply.type() != QDBusMessage::ErrorMessage) return;
  }
  // the desktop's folder handler; started directly so that it works whatever the window
  // system plug-in can open
  QString folder = QFileInfo(path).isDir() ? path : QFileInfo(path).path();
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), {folder}))
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// The other pane opens the active full name. showItem is true for a file or for a path other than
// the active folder: with /a/b.txt selected the path is not a folder, so it is shown as an item;
// with nothing selected the path equals the folder and showItem is false.
void CMainFrame::EqualPanes() {
  CExplorer* active = ActiveExplorer();
  if (!active) return;
  const QString path = ActiveFullName();
  CExplorer* other = active == m_Right ? LeftExplorer() : m_Right;
  if (other && !path.isEmpty()) other->Navigate(path, !QFileInfo(path).isDir() || path != active->CurrentFolder());
}

// Only with two explorer panes. Re-inserting the right widget at index 0 moves it to the left
// slot; sizes are restored by position, so widths stay where they were.
void CMainFrame::SwapPanes() {
  if (m_Single || !LeftExplorer()) return;
  CExplorer* left = LeftExplorer();
  const QList<int> sizes = m_PaneSplitter->sizes();
  m_PaneSplitter->insertWidget(0, m_Right);
  m_Left = m_Right;
  m_Right = left;
  m_Left->setObjectName(QStringLiteral("LeftPane"));
  m_Right->setObjectName(QStringLiteral("RightPane"));
  m_PaneSplitter->setSizes(sizes);
  {
    // each pane keeps its own back/forward history
    std::lock_guard lock(m_Doc->Lock());
    std::swap(m_Doc->m_LeftHistory, m_Doc->m_RightHistory);
  }
  // The active side is flipped so the same widget stays active after it changed sides.
  if (m_ActivePane == EPane::Left) m_ActivePane = EPane::Right;
  else if (m_ActivePane == EPane::Right) m_ActivePane = EPane::Left;
  m_Left->update();
  m_Right->update();
}

// Leaving single mode shows every splitter widget and splits the width equally; entering it hides
// the inactive side. The button icon is swapped with the mode, and m_Single flips last.
void CMainFrame::ToggleDualPane() {
  QAction* a = Action(ID_VIEW_DUALPANE);
  if (m_Single) {
    for (int i = 0; i < m_PaneSplitter->count(); ++i) m_PaneSplitter->widget(i)->show();
    a->setIcon(ToolIcon(QStringLiteral("dualpane")));
    const int half = m_PaneSplitter->width() / 2;
    m_PaneSplitter->setSizes({half, half});
  } else {
    // the pane that is not active is hidden
    if (FindActivePane() == EPane::Right) m_PaneSplitter->widget(0)->hide();
    else m_Right->hide();
    a->setIcon(ToolIcon(QStringLiteral("onepane")));
  }
  m_Single = !m_Single;
}

// Shows the panel when hidden and hides it when shown.
void CMainFrame::ToggleCommandRow() { m_Panel->setVisible(m_Panel->isHidden()); }

// m_PanelMode holds 0 for a hidden panel or the page shown. Page 1 requested while page 1 is shown
// with input focus hides the panel, sets the mode to 0 and returns focus to the active explorer;
// page 2 requested in the same situation does nothing. Otherwise the panel is shown if needed and
// switched to the page.
void CMainFrame::CommandPage(int page) {
  int& mode = m_Doc->m_PanelMode;
  if (page == 1) {
    if (mode == 1 && !m_Panel->isHidden() && m_Panel->InputHasFocus()) {
      m_Panel->hide();
      mode = 0;
      setFocus();
      if (CExplorer* e = ActiveExplorer()) e->Activate();
      return;
    }
  } else if (mode == 2 && !m_Panel->isHidden() && m_Panel->InputHasFocus()) {
    return;
  }
  if (mode == 0 || m_Panel->isHidden()) m_Panel->show();
  m_Panel->ShowPanelPage(page);
  mode = page;
}

// The document stores 1 for shown and 2 for hidden and is marked modified so the choice is saved.
void CMainFrame::ToggleDriveBar() {
  const bool show = m_DriveBar->isHidden();
  m_DriveBar->setVisible(show);
  m_Doc->m_DriveBarState = show ? 1 : 2;
  m_Doc->SetModified();
}

// First call only switches the timer to repeating with kSaveIntervalMs; saving starts with the
// second call.
void CMainFrame::OnTimer() {
  if (!m_FirstSaveDone) {
    m_FirstSaveDone = true;
    m_SaveTimer.setSingleShot(false);
    m_SaveTimer.setInterval(kSaveIntervalMs);
    m_SaveTimer.start();
    return;
  }
  SaveStore();
}

void CMainFrame::SaveStore() {
  if (m_Doc) m_Doc->SaveModified();
}

// The timer is stopped first so no timed save runs during shutdown; running operations are
// cancelled and the panel shut down before the final save.
void CMainFrame::closeEvent(QCloseEvent* e) {
  m_SaveTimer.stop();
  // operations still running stop where they are (each item is whole or not there)
  CWorkRunner::CancelAll();
  m_Panel->Shutdown();
  SaveStore();
  QMainWindow::closeEvent(e);
}

// Modal; the About button opens the product's web page after the box closes.
void CMainFrame::ShowAbout() {
  QMessageBox box(this);
  box.setWindowTitle(tr("About Quillet"));
  box.setIconPixmap(windowIcon().pixmap(48, 48));
  box.setObjectName(QStringLiteral("AboutBox"));
  box.setText(tr("Quillet Version %1").arg(QStringLiteral(QUILLET_VERSION)));
  box.addButton(tr("&OK"), QMessageBox::AcceptRole);
  QPushButton* about = box.addButton(tr("About"), QMessageBox::HelpRole);
  box.exec();
  if (box.clickedButton() == about) QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProductUrl)));
}

QString CMainFrame::StatusText() const { return m_StatusMessage->text(); }

void CMainFrame::SetStatusText(const QString& text) { m_StatusMessage->setText(text); }

// ------------------------------------------------------------------ shortcuts

int CMainFrame::FindHotKey(int vk, bool ctrl, bool alt, bool shift) const {
  // The modifier flags are combined into the document's mask, Ctrl+Shift giving kHotCtrl |
  // kHotShift, and the document looks up the key with that mask.
  std::uint32_t mods = (ctrl ? std::uint32_t(qdoc::kHotCtrl) : 0u) | (alt ? std::uint32_t(qdoc::kHotAlt) : 0u) |
                       (shift ? std::uint32_t(qdoc::kHotShift) : 0u);
  return m_Doc->FindHotKey(static_cast<std::uint32_t>(vk), mods);
}

quint32 CMainFrame::HotKeyCode(int index) const {
  // Any index outside 0 to kHotKeyCount - 1 yields 0.
  return (index >= 0 && index < qdoc::kHotKeyCount) ? m_Doc->m_HotKeys[static_cast<size_t>(index)] : 0;
}

QString CMainFrame::HotKeyName(quint32 code) const { return QString::fromStdString(CKORDEXDoc::HotKeyName(code)); }

// Sets only the first notify path; the second is left as it was.
void CMainFrame::NotePath(const QString& path) { m_Doc->m_NotifyPath1 = path.toStdString(); }

// Both notify paths are stored under the lock, then both panes apply the change, the left only
// when it is an explorer. The visit is recorded under the new path p2 for renames and under p1 for
// every other event.
void CMainFrame::OnShellChange(int event, const QString& p1, const QString& p2) {
  {
    std::lock_guard lock(m_Doc->Lock());
    m_Doc->m_NotifyPath1 = p1.toStdString();
    m_Doc->m_NotifyPath2 = p2.toStdString();
  }
  if (LeftExplorer()) LeftExplorer()->ApplyShellChange(event, p1, p2);
  m_Right->ApplyShellChange(event, p1, p2);
  const bool renamed = event == panes::kEvRenameItem || event == panes::kEvRenameFolder;
  m_Doc->m_HistoryRecords.RecordVisit((renamed ? p2 : p1).toStdString(), event);
}
