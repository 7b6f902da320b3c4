// The shortcut table: matching keys against codes and naming codes for the user.
#include "document/CKORDEXDoc.h"

using namespace qdoc;

int CKORDEXDoc::FindHotKey(std::uint32_t key, std::uint32_t modifiers) const {
  for (int i = 0; i < kHotKeyCount; ++i)
    if (HotKeyMatches(m_HotKeys[i], key, modifiers)) return i;
  return -1;
}

bool CKORDEXDoc::HotKeyMatches(std::uint32_t code, std::uint32_t key, std::uint32_t modifiers) {
  if ((code & kHotKeyMask) != (key & kHotKeyMask)) return false;
  const std::uint32_t wanted = code & ~kHotKeyMask;
  if (wanted == 0) return (modifiers & (kHotCtrl | kHotShift)) == 0;
  return (modifiers & wanted) == wanted;
}

std::string CKORDEXDoc::HotKeyName(std::uint32_t code) {
  static constexpr const char* kModifierNames[6] = {"Ctrl + ", "Alt + ", "Shift + ",
                                                    "Left Windows + ", "Right Windows + ", "Application + "};
  std::string text;
  for (int bit = 0; bit < 6; ++bit)
    if (code & (1u << (16 + bit))) text += kModifierNames[bit];
  std::string key = KeyName(code & kHotKeyMask);
  if (key.size() > 100) key.resize(100);
  return text + key;
}

std::string CKORDEXDoc::KeyName(std::uint32_t vk) {
  if (vk >= '0' && vk <= '9') return std::string(1, static_cast<char>(vk));
  if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(vk));
  if (vk >= 96 && vk <= 105) return "Num " + std::to_string(vk - 96);
  if (vk >= 112 && vk <= 135) return "F" + std::to_string(vk - 111);
  switch (vk) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 12: return "Num 5";
    case 13: return "Enter";
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 19: return "Pause";
    case 20: return "Caps Lock";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "Page Up";
    case 34: return "Page Down";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 44: return "Print Screen";
    case 45: return "Insert";
    case 46: return "Delete";
    case 91: return "Left Windows";
    case 92: return "Right Windows";
    case 93: return "Application";
    case 106: return "Num *";
    case 107: return "Num +";
    case 109: return "Num -";
    case 110: return "Num Del";
    case 111: return "Num /";
    case 144: return "Num Lock";
    case 145: return "Scroll Lock";
    case 186: return ";";
    case 187: return "=";
    case 188: return ",";
    case 189: return "-";
    case 190: return ".";
    case 191: return "/";
    case 192: return "`";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "'";
    default: return std::string();
  }
}
