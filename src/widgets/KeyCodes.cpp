#include "widgets/KeyCodes.h"

int VirtualKeyOf(const QKeyEvent* e) {
  const int k = e->key();
  const bool pad = (e->modifiers() & Qt::KeypadModifier) != 0;
  if (pad) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return 96 + (k - Qt::Key_0);
    switch (k) {
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Plus: return 107;
      case Qt::Key_Minus: return 109;
      case Qt::Key_Period: return 110;
      case Qt::Key_Slash: return 111;
      case Qt::Key_Clear: return 101;   // numeric-pad 5 without Num Lock
      case Qt::Key_Enter: return 13;
      default: break;
    }
  }
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 65 + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return 48 + (k - Qt::Key_0);
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Minus: return 189;
    default: return 0;
  }
}

SKeyState KeyStateOf(const QKeyEvent* e) {
  SKeyState s;
  s.vk = VirtualKeyOf(e);
  s.ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
  s.alt = (e->modifiers() & Qt::AltModifier) != 0;
  s.shift = (e->modifiers() & Qt::ShiftModifier) != 0;
  return s;
}
