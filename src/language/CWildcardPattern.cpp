/*
 * Compile turns a pattern into a program of codes. Literal runs are stored in m_Pieces and
 * referred to by kCodePiece plus their index. Match runs the program over a text, backtracking
 * only on the most recent '*'. Case folding uppercases the pattern once in Compile and each text
 * character in Match, so the case setting must be made before Compile. Fill does that, and
 * changing it afterwards leaves the stored pieces out of step.
 */
#include "language/CWildcardPattern.h"

#include <string>

namespace {

// Folds ASCII letters only, with no locale.
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool CWildcardPattern::HasWildcardChars(std::string_view text) {
  return text.find_first_of("*?#") != std::string_view::npos;
}

void CWildcardPattern::Clear() {
  m_Pattern.clear();
  m_Pieces.clear();
  m_Program.clear();
}

bool CWildcardPattern::HasWildcards() const {
  // Every wildcard code lies below kCodePiece (16), and every piece code at or above it.
  for (int c : m_Program)
    if (c < kCodePiece) return true;
  return false;
}

void CWildcardPattern::Compile(std::string_view pattern) {
  Clear();
  m_Pattern.assign(pattern);
  if (!m_CaseSensitive)
    for (char& c : m_Pattern) c = Upper(c);
  std::string run;
  auto flush = [&]() {
    if (run.empty()) return;
    // Case-sensitive "a*b?.txt" gives the pieces "a", "b" and ".txt", and the program [16, 1, 17,
    // 2, 18].
    m_Program.push_back(kCodePiece + int(m_Pieces.size()));
    m_Pieces.push_back(run);
    run.clear();
  };
  const std::string& p = m_Pattern;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '*' || c == '?' || c == '#') {
      flush();
      m_Program.push_back(c == '*' ? kCodeStar : c == '?' ? kCodeOne : kCodeDigit);
    } else if (c == '<') {
      flush();
      // "<#>" becomes kCodeDigits. A lone '<', as in "<x", is dropped, and the 'x' goes into the
      // literal run.
      if (p.compare(i, 3, "<#>") == 0) {
        m_Program.push_back(kCodeDigits);
        i += 2;
      }
      // any other '<' is dropped
    } else {
      run.push_back(c);
    }
  }
  flush();
}

bool CWildcardPattern::Match(std::string_view text) const {
  const std::size_t n = text.size(), np = m_Program.size();
  const bool fold = !m_CaseSensitive;
  auto pieceAt = [&](const std::string& piece, std::size_t pos) {
    // Also keeps the compare below inside the text.
    if (pos + piece.size() > n) return false;
    if (!fold) return text.compare(pos, piece.size(), piece) == 0;
    for (std::size_t k = 0; k < piece.size(); ++k)
      if (Upper(text[pos + k]) != piece[k]) return false;
    return true;
  };
  auto element = [&](int code, std::size_t pos, std::size_t& next) {
    switch (code) {
      case kCodeOne:
        if (pos >= n) return false;
        next = pos + 1;
        return true;
      case kCodeDigit:
      case kCodeDigits:
        if (pos >= n || !IsDigit(text[pos])) return false;
        next = pos + 1;
        if (code == kCodeDigits)
          while (next < n && IsDigit(text[next])) ++next;  // a run of digits is taken whole
        return true;
      default: {
        const std::string& piece = m_Pieces[std::size_t(code - kCodePiece)];
        if (!pieceAt(piece, pos)) return false;
        next = pos + piece.size();
        return true;
      }
    }
  };
  // Elements other than '*' match a length fixed by their start, and that end grows with the
  // start, so trying each element at its leftmost place and moving only the last '*' on
  // failure finds a match whenever there is one.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t ci = 0, pos = 0, starCi = kNone, starPos = 0;
  for (;;) {
    // When the program ends but text is left over, control falls through to the backtracking
    // below.
    if (ci == np) {
      if (pos == n) return true;
    } else if (m_Program[ci] == kCodeStar) {
      starCi = ci++;
      starPos = pos;
      continue;
    } else {
      std::size_t next = 0;
      if (element(m_Program[ci], pos, next)) {
        pos = next;
        ++ci;
        continue;
      }
    }
    if (starCi == kNone) return false;
    if (starCi + 1 == np) return true;  // a final '*' takes the rest
    // The last '*' swallows one more character; past the end of the text nothing can match.
    if (++starPos > n) return false;
    int code = m_Program[starCi + 1];
    // Jumps straight to the next place where the element after '*' can start. For "*.txt" on
    // "a.b.txt", positions 1 and 2 fail and ".txt" is found at 3, which ends exactly at 7.
    if (code >= kCodePiece) {
      const std::string& piece = m_Pieces[std::size_t(code - kCodePiece)];
      while (starPos + piece.size() <= n && !pieceAt(piece, starPos)) ++starPos;
      // If the piece fits nowhere further right, no longer span for the '*' can help either.
      if (starPos + piece.size() > n) return false;
    } else if (code == kCodeDigit || code == kCodeDigits) {
      while (starPos < n && !IsDigit(text[starPos])) ++starPos;
      if (starPos >= n) return false;
    }
    pos = starPos;
    ci = starCi + 1;
  }
}
