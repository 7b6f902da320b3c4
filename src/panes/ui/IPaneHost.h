#pragma once
// What the explorer panes ask of the window that holds them (the main frame): the other
// pane's folder, the shortcut table, the status bar, the pane histories, and running
// file operations with their progress and questions.
#include <QString>
#include <QStringList>
#include <functional>

#include "panes/PaneConstants.h"

class QWidget;
class CCJShellList;

// File operations the panes hand to the host.
enum class EShellOp { Copy, Move, Delete, Rename };

class IPaneHost {
 public:
  virtual ~IPaneHost() = default;
  // The pane a widget lies in (None for a widget outside both).
  virtual panes::EPane WhichPane(const QWidget* w) const = 0;
  // Whether w sits in the pane the user works in (the one the status bar speaks for).
  virtual bool InActivePane(const QWidget* w) const = 0;
  // The folder shown by the pane that does not hold w; empty when there is none.
  virtual QString OtherFolder(const QWidget* w) const = 0;
  // Index of the shortcut table for a key (virtual-key number), or -1.
  virtual int FindHotKey(int vk, bool ctrl, bool alt, bool shift) const = 0;
  virtual quint32 HotKeyCode(int index) const = 0;
  virtual QString HotKeyName(quint32 code) const = 0;
  virtual void SetStatusText(const QString& text) = 0;
  // A command of the main window, sent by a pane (copy full name, ...).
  virtual void FrameCommand(int id) = 0;
  // The folder tree of pane `side` selected a folder and its list is about to show it:
  // the history takes the old selection, then gets the new folder.
  virtual void FolderChanging(panes::EPane side, CCJShellList* list) = 0;
  virtual void FolderListed(panes::EPane side, const QString& path) = 0;
  // Starts a shell file operation in the background: progress and Cancel in the operations
  // panel, questions and errors in dialogs that do not stop the window. done, when given, gets
  // the result (0 on success) on the window's thread once the operation has ended, unless
  // owner is gone by then. Sources are full paths; the target is a folder or a new path.
  virtual void RunShellOp(EShellOp op, const QStringList& sources, const QString& target, unsigned flags,
                          QWidget* owner, std::function<void(int)> done = {}) = 0;
  // Packs items into a new archive / extracts archives into a folder, in the background.
  virtual void RunZip(const QString& archive, const QStringList& items, QWidget* owner) = 0;
  virtual void RunUnzip(const QStringList& archives, const QString& folder, QWidget* owner) = 0;
  // Opens a file with its program.
  virtual void OpenPath(const QString& path, QWidget* owner) = 0;
  // The path of an item a pane made or renamed, for those that track new items.
  virtual void NotePath(const QString& path) = 0;
  // A pane took the focus.
  virtual void PaneFocus(QWidget* pane) = 0;
};
