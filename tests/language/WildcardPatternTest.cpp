/*
 * Checks the wildcard matcher and the file lister driven by patterns. Compile turns a pattern into
 * a list of operation codes plus the literal runs between them, and Match runs that program
 * against a text. The tests pin down both the compiled form and the match results; a
 * default-constructed pattern stores its literals in upper case and ignores case. The file-list
 * tests build a temporary tree and set modification times so that time ordering is fixed. They
 * then call Fill with option prefixes and read the results through NextEntry until it returns an
 * empty string.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "language/CPatternFileList.h"
#include "language/CWildcardPattern.h"
#include "support/TempDir.h"

using qtest::TempDir;

namespace {
// Compiles and matches in one step. caseSensitive defaults to false, so text and pattern are
// compared without regard to case unless a caller passes true, as the last two match checks do.
bool Like(const char* text, const char* pattern, bool caseSensitive = false) {
  CWildcardPattern p(caseSensitive);
  p.Compile(pattern);
  return p.Match(text);
}
}  // namespace

TEST(WildcardPattern, CompilesToPiecesAndCodes) {
  // As these cases show, a literal run compiles to 16 plus its index in Pieces, so the first piece
  // is 16 and the second 17. '*' compiles to 1, '?' to 2, '#' to 3 and '<#>' to 4. A lone '<'
  // emits no code of its own but still ends a piece, and an empty pattern gives an empty program
  // and no pieces.
  struct {
    const char* pattern;
    std::vector<int> program;
    std::vector<std::string> pieces;
  } cases[] = {
      {"*.txt", {1, 16}, {".TXT"}},
      {"A?B#", {16, 2, 17, 3}, {"A", "B"}},
      {"LOG<#>.TXT", {16, 4, 17}, {"LOG", ".TXT"}},
      {"a<b", {16, 17}, {"A", "B"}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    CWildcardPattern p;
    p.Compile(c.pattern);
    // Streaming the pattern after each expectation names the failing case in the test output.
    EXPECT_EQ(p.Program(), c.program) << c.pattern;
    EXPECT_EQ(p.Pieces(), c.pieces) << c.pattern;
  }
}

TEST(WildcardPattern, MatchesLikeTheLanguageExpects) {
  // In these cases '#' is exactly one digit and '<#>' one or more digits, so "ab" fails against
  // a<#>b while "a12b" passes. '?' is exactly one character and '*' may be empty. The whole text
  // must be consumed, which is why "ABAB" does not match "AB". An empty pattern matches only the
  // empty text, and "AxBAyB" needs '*' to give back characters after a first try at A.
  struct {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"report.txt", "*.TXT", true},
      {"a1b", "a#b", true},
      {"log123.txt", "log<#>.txt", true},
      {"logx.txt", "log<#>.txt", false},
      {"abc", "a*", true},
      {"abcc", "a?c", false},
      {"A.TXT.TXT", "*.TXT", true},
      {"ABAB", "AB", false},
      {"AB", "AB", true},
      {"AxBAyB", "*A?B", true},
      {"x", "", false},
      {"", "", true},
      {"", "*", true},
      {"", "?", false},
      {"abc", "*b*", true},
      {"abc", "*d*", false},
      {"a12b", "a<#>b", true},
      {"ab", "a<#>b", false},
      {"file7.log", "*#.log", true},
      {"file.log", "*#.log", false},
      {"x.tar.gz", "*.*.gz", true},
      {"aaa", "*a*a*a*", true},
      {"aa", "*a*a*a*", false},
      {"B", "?", true},
      {"Grüße.TXT", "grüße.*", true},
  };
  // Each case runs without regard to case through Like, and the message carries both text and
  // pattern.
  for (const auto& c : cases) EXPECT_EQ(Like(c.text, c.pattern), c.match) << c.text << " LIKE " << c.pattern;
  // With case sensitivity on, the upper-case literal of the pattern must appear exactly, so the
  // lower-case extension fails and the upper-case one passes.
  EXPECT_FALSE(Like("report.txt", "*.TXT", true));
  EXPECT_TRUE(Like("report.TXT", "*.TXT", true));
}

namespace {
// Collects entries until NextEntry returns the empty string that marks the end of the list.
std::vector<std::string> All(CPatternFileList& list) {
  std::vector<std::string> v;
  for (std::string s = list.NextEntry(); !s.empty(); s = list.NextEntry()) v.push_back(s);
  return v;
}
}  // namespace

// Fill returns how many entries matched, and Base reports the folder part of the spec. Leading
// options change what is kept and how NextEntry orders it.
TEST(PatternFileList, FillsFromOptionedPatterns) {
  TempDir d;
  d.Write("logs/a.txt", "1");
  d.Write("logs/A.TXT", "22");
  d.Write("logs/b.log", "333");
  d.Write("logs/sub/b.txt", "4444");
  d.MakeDir("logs/old.txt");
  // The four times differ so that ordering by time is fixed: newest to oldest, old.txt, then
  // A.TXT, then sub, then a.txt.
  qtest::SetMtime(d / "logs/a.txt", 1000000);
  qtest::SetMtime(d / "logs/A.TXT", 3000000);
  qtest::SetMtime(d / "logs/sub", 2000000);
  qtest::SetMtime(d / "logs/old.txt", 4000000);

  CPatternFileList list;
  EXPECT_EQ(list.Fill(d / "logs/*.txt"), 2);  // exact case: a.txt and the folder old.txt
  EXPECT_EQ(list.Base(), d / "logs");
  // Setting the sort mode before the second Fill makes NextEntry yield entries in name order; the
  // count stays 2 although the same spec is filled twice.
  list.m_SortMode = CPatternFileList::kSortName;
  EXPECT_EQ(list.Fill(d / "logs/*.txt"), 2);
  EXPECT_EQ(All(list), (std::vector<std::string>{"a.txt", "old.txt"}));
  // Past the last entry, NextEntry keeps returning an empty string.
  EXPECT_EQ(list.NextEntry(), "");

  list.Clear();
  // /c matches without regard to case, so A.TXT joins a.txt, /f drops the folder old.txt, and /n
  // orders by name with the upper-case name first.
  EXPECT_EQ(list.Fill("/c /n /f " + d / "logs/*.txt"), 2);
  EXPECT_EQ(All(list), (std::vector<std::string>{"A.TXT", "a.txt"}));

  list.Clear();
  // Options work in upper case too. /S descends into subfolders and reports their matches relative
  // to the base, here sub/b.txt.
  EXPECT_EQ(list.Fill("/S /N " + d / "logs/*.txt"), 3);
  EXPECT_EQ(All(list), (std::vector<std::string>{"a.txt", "old.txt", "sub/b.txt"}));

  list.Clear();
  // Only the two folders are left, and they come newest first: old.txt at 4000000 before sub at
  // 2000000.
  EXPECT_EQ(list.Fill("/D /T " + d / "logs/*"), 2);
  EXPECT_EQ(All(list), (std::vector<std::string>{"old.txt", "sub"}));

  list.Clear();
  EXPECT_EQ(list.Fill("/L " + d / "logs"), 5);   // a folder without wildcards lists everything
  EXPECT_EQ(list.Entries().front().Size(), 0u);  // folders count as size 0
  // The last entry is b.log, at three bytes the biggest of the five.
  EXPECT_EQ(list.Entries().back().name, "b.log");

  list.Clear();
  EXPECT_EQ(list.Fill("/S /F " + d / "logs/*"), 3);  // /F keeps folders out, so sub/ is not entered
}

// Each spec in the loop finds nothing and leaves NextEntry empty. The specs are a missing folder,
// an extension nobody has, a bare pattern with no folder, options with no path, an empty string,
// and options followed only by a space.
TEST(PatternFileList, NothingFoundAndOddPatterns) {
  TempDir d;
  d.Write("x/a.txt", "1");
  CPatternFileList list;
  for (std::string spec : {d / "missing/*.txt", d / "x/*.doc", std::string("*.txt"), std::string("/S"), std::string(""),
                           std::string("/S /T ")}) {
    EXPECT_EQ(list.Fill(spec), 0) << spec;
    EXPECT_EQ(list.NextEntry(), "");
  }
  EXPECT_EQ(list.Fill(d / "x/"), 1);  // a trailing separator still names the folder
  CPatternFileList copy = list;       // copies keep their own position
  // Reading from the copy first does not advance the original, which still starts at its first
  // entry.
  EXPECT_EQ(copy.NextEntry(), "a.txt");
  EXPECT_EQ(list.NextEntry(), "a.txt");
}
