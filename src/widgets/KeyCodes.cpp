/*
 * Turns a Qt key event into the virtual-key number the shortcut table stores, together with its
 * Ctrl, Alt and Shift state. Keypad events are tried first against the numeric-pad codes. Every
 * event then falls through to range arithmetic for F keys, letters and digits, and last to a
 * linear table lookup that yields 0 for an unknown key.
 */
#include "widgets/KeyCodes.h"

#include <iterator>

#include "platform/VirtualKeys.h"

using namespace qplat::vk;

namespace {

struct SQtKey {
  int qt;
  std::uint32_t vk;
};

// Keys of the numeric pad that are not digits.
constexpr SQtKey kPadKeys[] = {
    {Qt::Key_Asterisk, kPadMultiply}, {Qt::Key_Plus, kPadAdd},     {Qt::Key_Minus, kPadSubtract},
    {Qt::Key_Period, kPadDecimal},    {Qt::Key_Slash, kPadDivide}, {Qt::Key_Clear, kPad5},
    {Qt::Key_Enter, kEnter},
};

// The other keys the shortcut table knows.
constexpr SQtKey kKeys[] = {
    {Qt::Key_Return, kEnter},
    {Qt::Key_Enter, kEnter},
    {Qt::Key_Delete, kDelete},
    {Qt::Key_Insert, kInsert},
    {Qt::Key_Backspace, kBackspace},
    {Qt::Key_Tab, kTab},
    {Qt::Key_Escape, kEscape},
    {Qt::Key_Space, kSpace},
    {Qt::Key_PageUp, kPageUp},
    {Qt::Key_PageDown, kPageDown},
    {Qt::Key_End, kEnd},
    {Qt::Key_Home, kHome},
    {Qt::Key_Left, kLeft},
    {Qt::Key_Up, kUp},
    {Qt::Key_Right, kRight},
    {Qt::Key_Down, kDown},
    {Qt::Key_Clear, kClear},
    {Qt::Key_Minus, kMinus},
};

// Returns the code of the first matching entry, or 0 when none matches.
int Find(const SQtKey* begin, const SQtKey* end, int qt) {
  for (const SQtKey* k = begin; k != end; ++k)
    if (k->qt == qt) return static_cast<int>(k->vk);
  return 0;
}

}  // namespace

int VirtualKeyOf(const QKeyEvent* e) {
  const int k = e->key();
  const bool pad = (e->modifiers() & Qt::KeypadModifier) != 0;
  // With the keypad modifier, digits map to the pad's own codes, so keypad 3 gives kPad0 + 3; pad
  // keys missing from kPadKeys fall through to the plain mappings.
  if (pad) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<int>(kPad0) + (k - Qt::Key_0);
    if (const int vk = Find(std::begin(kPadKeys), std::end(kPadKeys), k)) return vk;
  }
  // The ranges rely on Qt's key codes being consecutive: F5 gives kF1 + 4.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<int>(kF1) + (k - Qt::Key_F1);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<int>(kLetterA) + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<int>(kDigit0) + (k - Qt::Key_0);
  return Find(std::begin(kKeys), std::end(kKeys), k);
}

SKeyState KeyStateOf(const QKeyEvent* e) {
  SKeyState s;
  s.vk = VirtualKeyOf(e);
  s.ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
  s.alt = (e->modifiers() & Qt::AltModifier) != 0;
  s.shift = (e->modifiers() & Qt::ShiftModifier) != 0;
  return s;
}
