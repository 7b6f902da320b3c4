#pragma once
// Command ids of the main window's menus, toolbar and accelerators, and the window
// messages the frame handles, in the values the rest of the program uses.

enum ECommandId : int {
  ID_VIEW_FOLDERLIST = 138,  // "Show &Folder List"
  ID_VIEW_DUALPANE = 140,    // "&Dual Pane"
  ID_NOOP_151 = 151,
  ID_REFRESH = 32771,           // "&Refresh"
  ID_START_COLLECT = 32776,     // "Start/Stop &collect"
  ID_FAST_RESTORE = 32777,      // "Fast Restore"
  ID_ADD_COLLECT_PATH = 32778,  // "Add customer &path for collect"
  ID_CLEAN_BACKUPS = 32784,     // "Clean all bakup files for Undo"
  ID_HELP_SUPPORT = 32792,      // "Quillet Help"
  ID_GO_FORWARD = 32793,
  ID_GO_BACK = 32794,
  ID_HISTORY_DIR = 32795,  // no handler: shown disabled
  ID_ACTIVE_DIR_MENU = 32796,
  ID_CHANGED_FILES = 32797,  // no handler: shown disabled
  ID_SHIFT_PANE = 32799,     // "Shift" (Tab)
  ID_SELECT_ALL = 32801,
  ID_SWAP_PANES = 32804,
  ID_EQUAL_PANES = 32805,
  ID_OPEN_EXPLORER = 32806,  // "Open in File Manager"
  ID_COPY_FULL_NAME = 32808,
  ID_GO_UP = 32809,
  ID_MARK_DIR_MENU = 32810,
  ID_MARK_DIR_TOGGLE = 32811,
  ID_MARK_DIR_EDIT = 32812,
  ID_MARK_DIR_FIRST = 32813,
  ID_MARK_DIR_LAST = 32873,
  ID_CLEAR_HISTORY = 33013,
  ID_SEND_MAIL = 33014,
  ID_COMMAND_ROW = 33020,  // "Comman&d"
  ID_ACTIVE_DIR_FIRST = 33022,
  ID_ACTIVE_DIR_LAST = 33081,
  ID_BACK_MENU_FIRST = 34021,
  ID_BACK_MENU_LAST = 34051,
  ID_COMMAND_EDIT = 35028,   // "&Command Edit (F4)"
  ID_BATCH_COMMAND = 35029,  // "&Batch Command(Alias)"
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_UNDO = 57643,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_VIEW_DRIVEBAR = 59420,
  ID_PANE_PASTE = 32790,
};

// Left pane views.
enum ELeftViewMode : int {
  kViewExplorer = 1,
  kViewCollect = 2,
  kViewCleanUndo = 3,
  kViewUndo = 4,
  kViewCopyToDrive = 5,
  kViewCopyToComputer = 6,
};

// Limits of the pop-up menus.
inline constexpr int kMaxMarkedDirs = 60;
inline constexpr int kMaxActiveDirs = 43;
inline constexpr int kMaxBackMenu = 20;
// Store saving: the first save after 3 + 20 minutes, then every 20 minutes.
inline constexpr int kFirstSaveDelayMs = 180000;
inline constexpr int kSaveIntervalMs = 1200000;
// Splash screen time.
inline constexpr int kSplashMs = 1400;
// Pop-up menus of the toolbar open this far from its left edge.
inline constexpr int kPopupIndent = 200;
