#pragma once
// The program's only top-level window: toolbar, drive bar row, status bar, the command
// panel row above the two panes, the menus and accelerators, and the commands that concern
// the window as a whole (navigation, pane arrangement, marked directories, histories).
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <memory>

#include "app/CKORDEXApp.h"
#include "language/ICommandPaneSink.h"
#include "panes/ui/IPaneHost.h"
#include "platform/Drives.h"

class CKORDEXDoc;
class CPathHistory;
class CExplorer;
class CUSBControl;
class CFlatSplitter;
class OutputWnd;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

// One item a file operation created, deleted or renamed.
struct SShellChange {
  unsigned function;
  std::string source, target;
};

class CMainFrame : public QMainWindow, public IPaneHost, public IStartupFrame, public ICommandPaneSink {
  Q_OBJECT
 public:
  explicit CMainFrame(CKORDEXDoc* doc, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Views other parts of the program put into the left pane, by mode (2 collect, 3 clean
  // undo, 4 undo, 5 copy to drive, 6 copy to computer). A mode without one keeps the explorer.
  using ViewFactory = std::function<QWidget*(CMainFrame*)>;
  static void RegisterLeftView(int mode, ViewFactory factory);

  CKORDEXDoc* Doc() const { return m_Doc; }
  void OnCommand(int id);
  bool IsCommandEnabled(int id);
  bool IsCommandChecked(int id);
  QAction* Action(int id) const;

  // Shows path in a pane (showItem as given); returns -1 when refused (no left file pane).
  int NavigatePane(panes::EPane pane, const QString& path, bool showItem = false);
  // Shows path in the pane the user works in.
  void NavigateActive(const QString& path, bool showItem);
  int SetLeftView(int mode);
  int LeftViewMode() const { return m_LeftViewMode; }
  // the widget shown in place of the left file pane, or none while the file pane shows
  QWidget* LeftViewWidget() const { return m_LeftViewMode != 1 ? m_LeftView.data() : nullptr; }
  // The pane the user works in (the left one until a pane takes the focus).
  panes::EPane FindActivePane() const;
  CExplorer* LeftExplorer() const;
  CExplorer* RightExplorer() const { return m_Right; }
  CExplorer* ActiveExplorer() const;
  CPathHistory& ActiveHistory();
  CPathHistory& HistoryOf(panes::EPane side);
  bool IsDual() const { return !m_Single; }
  OutputWnd* Panel() const { return m_Panel; }
  QWidget* PanelRow() const;
  QToolBar* ToolBar() const { return m_ToolBar; }
  QToolBar* DriveBar() const { return m_DriveBar; }
  // The host of the drive control bar (the transfer part places its bar in it).
  QWidget* DriveBarPlace() const { return m_DriveBarPlace; }
  CUSBControl* USBControl() const { return m_USBControl; }
  QString StatusText() const;
  // Shows what the document has to tell once at start (files kept aside); called by the constructor.
  void ShowStartNotices();

  QMenu* MarkedMenu() const { return m_MarkedMenu; }
  QMenu* ActiveDirMenu() const { return m_ActiveDirMenu; }
  void RebuildMarkedMenu();
  void FillActiveDirMenu();
  QMenu* FillBackMenu();
  // The current folder of the active pane (its history's current entry).
  QString ActiveFolder();
  // Saves the pane folders and the store.
  void SaveStore();
  // A change to a path (made by a file operation, seen by a monitor): panes, history records.
  void OnShellChange(int event, const QString& p1, const QString& p2);
  // The changes a file operation reports, passed on as shell changes.
  void ApplyChanges(const std::vector<SShellChange>& changes);
  class COperationsPanel* OperationsPanel() const {
    return m_Operations;
  }

  // IStartupFrame
  void PostClipboardFiles(bool show) override;
  void PostCommand(unsigned command) override;
  void NavigatePane(panes::EPane pane, const std::string& folder) override;
  void ShowMainWindow(const std::string& title) override;
  void AppendMarkedDirectory(unsigned command, const std::string& folder) override;
  // Shows the clipboard's files: the first one's folder in a pane, all of them selected.
  void OpenClipboardFiles();

  // ICommandPaneSink (called from the command thread)
  void ShowFolder(int pane, const std::string& folder) override;
  int ActivePane() override;

  // IPaneHost
  panes::EPane WhichPane(const QWidget* w) const override;
  QString OtherFolder(const QWidget* w) const override;
  int FindHotKey(int vk, bool ctrl, bool alt, bool shift) const override;
  quint32 HotKeyCode(int index) const override;
  QString HotKeyName(quint32 code) const override;
  void SetStatusText(const QString& text) override;
  bool InActivePane(const QWidget* w) const override;
  void FrameCommand(int id) override { OnCommand(id); }
  void FolderChanging(panes::EPane side, CCJShellList* list) override;
  void FolderListed(panes::EPane side, const QString& path) override;
  void RunShellOp(EShellOp op, const QStringList& sources, const QString& target, unsigned flags, QWidget* owner,
                  std::function<void(int)> done = {}) override;
  void RunZip(const QString& archive, const QStringList& items, QWidget* owner) override;
  void RunUnzip(const QStringList& archives, const QString& folder, QWidget* owner) override;
  void OpenPath(const QString& path, QWidget* owner) override;
  void NotePath(const QString& path) override;
  void PaneFocus(QWidget* pane) override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  // One command of the menus, the toolbar and the keys (see CommandTable()).
  struct SCommand {
    int id;
    const char* text;  // the menu text, untranslated; none for a command without a menu item
    void (*run)(CMainFrame&);
    bool (*enabled)(CMainFrame&) = nullptr;  // none: always enabled
    bool (*checked)(CMainFrame&) = nullptr;  // none: not a switch
  };
  static const std::vector<SCommand>& CommandTable();
  static const SCommand* FindCommand(int id);

  void CreateActions();
  void CreateMenus();
  void CreateToolBars();
  void CreateLocationEntry();
  void CreateStatusBar();
  void CreateClient();
  QAction* AddCommand(QMenu* menu, int id, const QString& text);
  void AddShortcut(int id, const QKeySequence& key);
  void UpdateCommandStates();
  void ToggleMarkedDir();
  void ShowMarkedMenu();
  void GoUp();
  void ClearHistory();
  // Cut, copy or paste in the file list that has the focus.
  void ClipboardCommand(int id);
  void RefreshPanes();
  // Moves the focus to the other pane (or back into the only one).
  void ShiftPane();
  void EditMarkedDirs();
  void PopupBelowToolbar(QMenu* menu);
  void GoHistory(int steps, bool fromNewest);
  QString ActiveFullName();
  void CopyFullName();
  void OpenInFileManager();
  void EqualPanes();
  void SwapPanes();
  void ToggleDualPane();
  void ToggleCommandRow();
  void CommandPage(int page);
  void ToggleDriveBar();
  void ToggleLeftView(int mode);
  void OnTimer();
  // Drives mounted or unmounted while the program runs reach the panes as shell changes.
  void WatchMountTable();
  void OnMountTableChanged();
  // The drive control bar in its place in the drive bar row, and the transfer views.
  void CreateDriveControl();
  void ShowAbout();
  QIcon ToolIcon(const QString& name) const;

  CKORDEXDoc* m_Doc;
  std::map<int, QAction*> m_Actions;
  QMenu* m_GoMenu = nullptr;
  QMenu* m_MarkedMenu = nullptr;
  QMenu* m_ActiveDirMenu = nullptr;
  QMenu* m_BackMenu = nullptr;
  QToolBar* m_ToolBar = nullptr;
  class QLineEdit* m_Location = nullptr;
  QToolBar* m_DriveBar = nullptr;
  QWidget* m_DriveBarPlace = nullptr;
  QToolButton* m_BackButton = nullptr;
  QLabel* m_StatusMessage = nullptr;
  CFlatSplitter* m_MainSplitter = nullptr;
  CFlatSplitter* m_PaneSplitter = nullptr;
  OutputWnd* m_Panel = nullptr;
  QPointer<CExplorer> m_Left;
  CExplorer* m_Right = nullptr;
  QPointer<QWidget> m_LeftView;  // the left pane's widget in modes other than 1
  int m_LeftViewMode = 1;
  bool m_Single = false;
  panes::EPane m_ActivePane = panes::EPane::None;  // the pane that last had the focus
  QStringList m_ActiveDirPaths;
  QStringList m_BackMenuPaths;
  QTimer m_SaveTimer;
  bool m_FirstSaveDone = false;
  std::unique_ptr<qplat::CDriveWatch> m_MountWatch;
  CUSBControl* m_USBControl = nullptr;
  QStringList m_Volumes;
  class COperationsPanel* m_Operations = nullptr;
};
