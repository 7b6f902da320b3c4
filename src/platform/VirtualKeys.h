#pragma once
// Key numbers as the shortcut table keeps them in the store: a letter or a digit is its capital
// letter or digit, F1 to F24 are 112 to 135, the numeric pad's digits 96 to 105, and the other
// keys have the numbers named here. The window's key events are turned into these numbers
// (widgets/KeyCodes) and the document names them for the user (KeyName).
#include <cstdint>
#include <string>

namespace qplat::vk {

inline constexpr std::uint32_t kBackspace = 8;
inline constexpr std::uint32_t kTab = 9;
inline constexpr std::uint32_t kClear = 12;  // the numeric pad's 5 without Num Lock
inline constexpr std::uint32_t kEnter = 13;
inline constexpr std::uint32_t kShift = 16;
inline constexpr std::uint32_t kCtrl = 17;
inline constexpr std::uint32_t kAlt = 18;
inline constexpr std::uint32_t kPause = 19;
inline constexpr std::uint32_t kCapsLock = 20;
inline constexpr std::uint32_t kEscape = 27;
inline constexpr std::uint32_t kSpace = 32;
inline constexpr std::uint32_t kPageUp = 33;
inline constexpr std::uint32_t kPageDown = 34;
inline constexpr std::uint32_t kEnd = 35;
inline constexpr std::uint32_t kHome = 36;
inline constexpr std::uint32_t kLeft = 37;
inline constexpr std::uint32_t kUp = 38;
inline constexpr std::uint32_t kRight = 39;
inline constexpr std::uint32_t kDown = 40;
inline constexpr std::uint32_t kPrintScreen = 44;
inline constexpr std::uint32_t kInsert = 45;
inline constexpr std::uint32_t kDelete = 46;
inline constexpr std::uint32_t kDigit0 = '0';
inline constexpr std::uint32_t kDigit9 = '9';
inline constexpr std::uint32_t kLetterA = 'A';
inline constexpr std::uint32_t kLetterZ = 'Z';
// the logo keys beside Alt, called Super on Linux desktops, and the Menu key beside them
inline constexpr std::uint32_t kLeftSuper = 91;
inline constexpr std::uint32_t kRightSuper = 92;
inline constexpr std::uint32_t kMenu = 93;
inline constexpr std::uint32_t kPad0 = 96;
inline constexpr std::uint32_t kPad5 = 101;
inline constexpr std::uint32_t kPad9 = 105;
inline constexpr std::uint32_t kPadMultiply = 106;
inline constexpr std::uint32_t kPadAdd = 107;
inline constexpr std::uint32_t kPadSubtract = 109;
inline constexpr std::uint32_t kPadDecimal = 110;
inline constexpr std::uint32_t kPadDivide = 111;
inline constexpr std::uint32_t kF1 = 112;
inline constexpr std::uint32_t kF24 = 135;
inline constexpr std::uint32_t kNumLock = 144;
inline constexpr std::uint32_t kScrollLock = 145;
inline constexpr std::uint32_t kSemicolon = 186;
inline constexpr std::uint32_t kEquals = 187;
inline constexpr std::uint32_t kComma = 188;
inline constexpr std::uint32_t kMinus = 189;
inline constexpr std::uint32_t kPeriod = 190;
inline constexpr std::uint32_t kSlash = 191;
inline constexpr std::uint32_t kBackquote = 192;
inline constexpr std::uint32_t kOpenBracket = 219;
inline constexpr std::uint32_t kBackslash = 220;
inline constexpr std::uint32_t kCloseBracket = 221;
inline constexpr std::uint32_t kQuote = 222;

// Function key n (1 to 24).
constexpr std::uint32_t FunctionKey(int n) { return kF1 + static_cast<std::uint32_t>(n - 1); }
// A letter key by its capital letter, a digit key by its digit.
constexpr std::uint32_t CharKey(char c) { return static_cast<std::uint32_t>(c); }

struct SNamedKey {
  std::uint32_t code;
  const char* name;
};

// The names of the keys that are not a letter, a digit, a function key or a numeric-pad digit.
inline constexpr SNamedKey kNamedKeys[] = {
    {kBackspace, "Backspace"},
    {kTab, "Tab"},
    {kClear, "Num 5"},
    {kEnter, "Enter"},
    {kShift, "Shift"},
    {kCtrl, "Ctrl"},
    {kAlt, "Alt"},
    {kPause, "Pause"},
    {kCapsLock, "Caps Lock"},
    {kEscape, "Esc"},
    {kSpace, "Space"},
    {kPageUp, "Page Up"},
    {kPageDown, "Page Down"},
    {kEnd, "End"},
    {kHome, "Home"},
    {kLeft, "Left"},
    {kUp, "Up"},
    {kRight, "Right"},
    {kDown, "Down"},
    {kPrintScreen, "Print Screen"},
    {kInsert, "Insert"},
    {kDelete, "Delete"},
    {kLeftSuper, "Left Super"},
    {kRightSuper, "Right Super"},
    {kMenu, "Menu"},
    {kPadMultiply, "Num *"},
    {kPadAdd, "Num +"},
    {kPadSubtract, "Num -"},
    {kPadDecimal, "Num Del"},
    {kPadDivide, "Num /"},
    {kNumLock, "Num Lock"},
    {kScrollLock, "Scroll Lock"},
    {kSemicolon, ";"},
    {kEquals, "="},
    {kComma, ","},
    {kMinus, "-"},
    {kPeriod, "."},
    {kSlash, "/"},
    {kBackquote, "`"},
    {kOpenBracket, "["},
    {kBackslash, "\\"},
    {kCloseBracket, "]"},
    {kQuote, "'"},
};

// "A", "7", "F5", "Num 3", "Page Up"; empty for a number no key has.
inline std::string KeyName(std::uint32_t code) {
  if ((code >= kDigit0 && code <= kDigit9) || (code >= kLetterA && code <= kLetterZ))
    return std::string(1, static_cast<char>(code));
  if (code >= kPad0 && code <= kPad9) return "Num " + std::to_string(code - kPad0);
  if (code >= kF1 && code <= kF24) return "F" + std::to_string(code - kF1 + 1);
  for (const SNamedKey& k : kNamedKeys)
    if (k.code == code) return k.name;
  return std::string();
}

}  // namespace qplat::vk
