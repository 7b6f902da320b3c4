#pragma once
// Keys as the shortcut table holds them: the virtual-key numbers the store keeps (F1 = 112,
// Enter = 13, Delete = 46, letters = their capitals, numeric-pad keys 96..111) and the
// modifier state of a key event.
#include <QKeyEvent>

struct SKeyState {
  int vk = 0;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};

int VirtualKeyOf(const QKeyEvent* e);
SKeyState KeyStateOf(const QKeyEvent* e);

// Shift+Delete: delete for good (after asking) rather than to the Trash.
inline bool IsPermanentDeleteKey(const QKeyEvent* e) {
  return e->key() == Qt::Key_Delete && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}
