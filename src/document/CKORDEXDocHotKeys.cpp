// The shortcut table: matching keys against codes and naming codes for the user.
#include "document/CKORDEXDoc.h"
#include "platform/VirtualKeys.h"

using namespace qdoc;

// Scans all kHotKeyCount slots in order and returns the first that matches, so an earlier slot
// wins over a later one with the same code; -1 when none does.
int CKORDEXDoc::FindHotKey(std::uint32_t key, std::uint32_t modifiers) const {
  for (int i = 0; i < kHotKeyCount; ++i)
    if (HotKeyMatches(m_HotKeys[i], key, modifiers)) return i;
  return -1;
}

bool CKORDEXDoc::HotKeyMatches(std::uint32_t code, std::uint32_t key, std::uint32_t modifiers) {
  if ((code & kHotKeyMask) != (key & kHotKeyMask)) return false;
  const std::uint32_t wanted = code & ~kHotKeyMask;
  // A code without modifier bits matches only while neither Ctrl nor Shift is down; other
  // modifiers are not looked at.
  if (wanted == 0) return (modifiers & (kHotCtrl | kHotShift)) == 0;
  return (modifiers & wanted) == wanted;
}

std::string CKORDEXDoc::HotKeyName(std::uint32_t code) {
  // the modifier bits from bit 16 up, named as their keys are
  static constexpr std::uint32_t kModifierKeys[6] = {qplat::vk::kCtrl,      qplat::vk::kAlt,        qplat::vk::kShift,
                                                     qplat::vk::kLeftSuper, qplat::vk::kRightSuper, qplat::vk::kMenu};
  std::string text;
  // Bit 16 + n names kModifierKeys[n]: a code with bits 16 and 18 set reads as the Ctrl key's
  // name, " + ", the Shift key's name, " + ", then the key.
  for (int bit = 0; bit < 6; ++bit)
    if (code & (1u << (16 + bit))) text += qplat::vk::KeyName(kModifierKeys[bit]) + " + ";
  std::string key = KeyName(code & kHotKeyMask);
  if (key.size() > 100) key.resize(100);
  return text + key;
}

std::string CKORDEXDoc::KeyName(std::uint32_t vk) { return qplat::vk::KeyName(vk); }
