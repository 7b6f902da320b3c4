#pragma once
// Wildcard patterns: '*' any run of characters, '?' one character, '#' one digit, "<#>" one or
// more digits. A pattern is compiled once and matched by a forward pass that lets '*' float,
// followed by a backward pass that re-anchors the tail at the end of the text.
#include <string>
#include <string_view>
#include <vector>

class CWildcardPattern {
 public:
  enum : int { kCodeStar = 1, kCodeOne = 2, kCodeDigit = 3, kCodeDigits = 4, kCodePiece = 16 };

  explicit CWildcardPattern(bool caseSensitive = false) : m_CaseSensitive(caseSensitive) {}

  void SetCaseSensitive(bool caseSensitive) { m_CaseSensitive = caseSensitive; }
  bool CaseSensitive() const { return m_CaseSensitive; }

  void Compile(std::string_view pattern);
  // An empty text matches only a pattern made of '*' alone (or an empty pattern).
  bool Match(std::string_view text) const;
  void Clear();

  const std::string& Pattern() const { return m_Pattern; }
  const std::vector<std::string>& Pieces() const { return m_Pieces; }
  const std::vector<int>& Program() const { return m_Program; }
  bool HasWildcards() const;

  // True when the text holds '*', '?' or '#'.
  static bool HasWildcardChars(std::string_view text);

 private:
  bool m_CaseSensitive;
  std::string m_Pattern;
  std::vector<std::string> m_Pieces;
  std::vector<int> m_Program;
};
