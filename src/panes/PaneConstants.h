#pragma once
// Numbers the file panes depend on: columns and their sort kinds, shortcut indexes,
// timers and the limits of the pane menus.
#include <cstdint>

namespace panes {

// Which of the two file panes: the one name the window, the panes and the start-up use for a
// pane (None: not in a pane, or no pane chosen yet).
enum class EPane : int { None = 0, Left = 1, Right = 2 };

// Columns of the file list.
enum EColumn : int { kColName = 0, kColSize = 1, kColType = 2, kColModified = 3, kColumnCount = 4 };
// Name, Size, Type, Modified; wide enough for the texts of this platform's fonts.
inline constexpr int kColumnWidths[kColumnCount] = {200, 80, 110, 120};
// The name column takes the room the others leave, but never less than this: in a narrow
// pane the other columns scroll out of view rather than squeeze the names.
inline constexpr int kNameColumnMinWidth = 150;

// Sort kinds of CCJSortClass.
enum ESortKind : int { kSortNumber = 1, kSortText = 2, kSortDate = 3, kSortDecimal = 4 };
inline constexpr int kColumnSortKinds[kColumnCount] = {kSortText, kSortNumber, kSortText, kSortDate};

// Row kinds: the ".." row and ordinary items.
inline constexpr int kRowKindParent = -1;
inline constexpr int kRowKindItem = 0;

// Indexes of the shortcut table that the file list and the folder tree act on.
enum EHotKeyIndex : int {
  kHotOpen = 2,
  kHotRename = 3,
  kHotCopy = 5,
  kHotMove = 6,
  kHotNewFolder = 7,
  kHotDelete = 8,
  kHotMail = 9,
  kHotMail2 = 10,
  kHotFullName = 11,
  kHotFullName2 = 12,
  kHotZipOther = 13,
  kHotUnzipOther = 14,
  kHotZipHere = 15,
  kHotZipHere2 = 16,
  kHotUnzipHere = 17,
  kHotUnzipHere2 = 18,
};

// Slow-click rename: the second click must land this far into the row and the edit
// starts after this delay.
inline constexpr int kSlowClickIndent = 16;
inline constexpr int kSlowClickDelayMs = 500;
// The in-place editor ends (cancelled) after losing the focus for this long.
inline constexpr int kEditorFocusLossMs = 100;
// Extra room the editor keeps beyond its text.
inline constexpr int kEditorSlack = 20;
// Tooltips hold at most this many characters.
inline constexpr int kTooltipMax = 511;

// Shell operation flags used by the panes (meaning kept with the shell file operation).
inline constexpr unsigned kFlagsCopyMove = 584;
inline constexpr unsigned kFlagsRename = 521;
inline constexpr unsigned kFlagsDelete = 585;         // to the Trash
inline constexpr unsigned kFlagsDeleteForGood = 521;  // the same without the Trash (Shift+Delete)
constexpr unsigned DeleteFlags(bool forGood) { return forGood ? kFlagsDeleteForGood : kFlagsDelete; }
inline constexpr unsigned kFlagsPaste = 520;
inline constexpr unsigned kFlagsTreeDrop = 648;

// Clipboard "Preferred DropEffect" values.
inline constexpr std::uint32_t kEffectNone = 0;
inline constexpr std::uint32_t kEffectCopy = 1;
inline constexpr std::uint32_t kEffectMove = 2;

// Change events the panes act on, as the main frame passes them on: the program's own file
// operations, the folder monitors and the mount table.
enum EShellEvent : int {
  kEvRenameItem = 1,
  kEvCreate = 2,
  kEvDelete = 4,
  kEvMkdir = 8,
  kEvRmdir = 16,
  kEvDriveRemoved = 128,
  kEvDriveAdded = 256,
  kEvRenameFolder = 131072,
};

}  // namespace panes
