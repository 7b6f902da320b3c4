/*
 * Sets up and serves the command interpreter's shared pieces. The constructor builds the keyword
 * table and loads the alias file. It then puts the folder variables into the document's variable
 * table and adds the built-in batch commands. Variables are read and written only through that
 * table. Output records pile up in m_Output until TakeOutput hands them over, and the interrupt
 * flag set by Log or Interrupt is what a running text and a sleeping SLEEP watch. FindBracket and
 * IncrementText are static text helpers used by the evaluator and the scripts.
 */
#include "language/CCommandH.h"

#include "document/CKORDEXDoc.h"
#include "platform/PathStyle.h"
#include "platform/SpecialFolders.h"

using namespace qlang;

CCommandH::CCommandH(CKORDEXDoc& doc) : m_Doc(doc), m_Variables(&doc.m_Variables) {
  // Each word's number is its position in kKeywordList: for "A,B" A gets 0 and B gets 1; a
  // repeated word keeps its first number, as emplace does not overwrite.
  std::string_view words = kKeywordList;
  int index = 0;
  while (!words.empty()) {
    std::size_t comma = words.find(',');
    m_Keywords.emplace(std::string(words.substr(0, comma)), index++);
    // The last word has no comma after it; substr(0, npos) has already taken it whole.
    if (comma == std::string_view::npos) break;
    words.remove_prefix(comma + 1);
  }
  // The file is read before the built-ins are added, and emplace keeps an existing name, so a file
  // definition of MYDOC, BACKUP or ZIPBACKUP wins over the built-in one.
  LoadAliases();
  m_Output.clear();
  SetVariable("%DESKTOP", kTkString, 0, qplat::GetSpecialFolder(qplat::SpecialFolder::Desktop));
  SetVariable("%MYDOCUMENTS", kTkString, 0, qplat::GetSpecialFolder(qplat::SpecialFolder::Documents));
  SetVariable("%MYPICTURES", kTkString, 0, qplat::GetSpecialFolder(qplat::SpecialFolder::Pictures));
  for (const auto& [name, script] : BuiltInAliases()) m_Aliases.emplace(name, script);
}

CVariables::SValue CCommandH::GetVariable(std::string_view name) const { return m_Variables->Get(name); }

bool CCommandH::SetVariable(std::string_view name, int kind, std::int32_t number, std::string_view text) {
  // A refused name leaves the table unchanged and records the reason in m_LastError for the
  // statement's error line.
  if (!m_Variables->Set(name, kind, number, text)) {
    m_LastError = CVariables::kRefusedNameMessage;
    return false;
  }
  return true;
}

void CCommandH::Log(int type, std::string text) {
  // A runaway text must not eat the memory: past the limit records are dropped and the text is
  // stopped before its next statement.
  if (m_Output.size() >= kMaxOutputRecords) {
    m_Interrupt.store(true);
    return;
  }
  m_Output.push_back(SOutputLine{type, std::move(text)});
}

std::vector<SOutputLine> CCommandH::TakeOutput() {
  std::vector<SOutputLine> out;
  // Swapping hands over the records without copying and leaves m_Output empty, so each record is
  // taken once.
  out.swap(m_Output);
  return out;
}

void CCommandH::Interrupt() {
  // The flag is set before the lock is taken, so a SleepCommand cannot check its predicate, miss
  // the flag and then wait out the whole period.
  m_Interrupt.store(true);
  std::lock_guard lock(m_SleepLock);
  m_SleepWake.notify_all();
}

void CCommandH::ResetInterrupt() { m_Interrupt.store(false); }

std::string CCommandH::PaneFolder(int pane) const {
  std::optional<std::string> path;
  {
    // The history is read under the document's lock; the stripping below runs after the lock is
    // released.
    std::lock_guard lock(m_Doc.Lock());
    path = (pane == kPaneLeft ? m_Doc.m_LeftHistory : m_Doc.m_RightHistory).PathAt(0);
  }
  if (!path || path->empty()) return {};
  return qplat::StripTrailingSeparator(*path);
}

bool CCommandH::FindBracket(std::string_view text, int mode, std::size_t start, std::size_t& innerStart,
                            std::size_t& innerLength) {
  const char opener = mode == 1 ? '(' : mode == 2 ? '{' : '"';
  const char closer = mode == 1 ? ')' : mode == 2 ? '}' : '"';
  std::string work;
  if (mode == 3) {
    // An escaped quote must not end the text: its backslash-quote pair is read as two backslashes.
    work.assign(text);
    // Only the first backslash-quote pair is rewritten, and in the copy only, so the positions
    // returned still match the caller's text.
    std::size_t esc = work.find("\\\"");
    if (esc != std::string::npos) work[esc + 1] = '\\';
    text = work;
  }
  if (start >= text.size()) return false;
  std::size_t d = text.find(opener, start);
  if (d == std::string_view::npos) return false;
  // k counts the openers nested before the first closer; each one moves the end to the next
  // closer: "(a(b)c)" gives d=0, c=4, k=1, end=6, inner "a(b)c". For quotes, k is always 0.
  std::size_t c = text.find(closer, d + 1);
  if (c == std::string_view::npos) return false;
  std::size_t k = 0;
  for (std::size_t i = d + 1; i < c; ++i)
    if (text[i] == opener) ++k;
  std::size_t end = c;
  for (std::size_t i = 1; i <= k; ++i) {
    std::size_t found = c + i <= text.size() ? text.find(closer, c + i) : std::string_view::npos;
    if (found == std::string_view::npos) {
      end = std::min(c + i - 1, text.size());
      break;
    }
    end = found;
  }
  innerStart = d + 1;
  innerLength = end >= innerStart ? end - innerStart : 0;
  return true;
}

bool CCommandH::IncrementText(std::string& text, std::int64_t amount) {
  if (amount == 0) return true;
  if (amount < 0) return false;
  std::uint64_t carry = std::uint64_t(amount);
  std::size_t leftmost = std::string::npos;  // the leftmost character that counted
  int leftmostBase = 0;                      // 10 digits, 26 letters
  char leftmostZero = '0';
  // Walks from the right, adding to digits and letters in their own base and case and skipping
  // other characters: "a-9" + 1 makes '9' into '0' with carry 1, skips '-', and gives "b-0".
  for (std::size_t i = text.size(); i-- > 0 && carry != 0;) {
    char& ch = text[i];
    int base;
    char zero;
    if (ch >= '0' && ch <= '9') base = 10, zero = '0';
    else if (ch >= 'A' && ch <= 'Z') base = 26, zero = 'A';
    else if (ch >= 'a' && ch <= 'z') base = 26, zero = 'a';
    else continue;
    // Unsigned arithmetic, so a large amount can be added without overflowing a char.
    std::uint64_t v = std::uint64_t(ch - zero) + carry;
    ch = char(zero + int(v % std::uint64_t(base)));
    carry = v / std::uint64_t(base);
    leftmost = i;
    leftmostBase = base;
    leftmostZero = zero;
  }
  if (carry == 0) return true;
  // The counter ran past its first character: it grows by the carry written in the same base
  // ("99" + 1 gives "100", "zz" + 1 gives "baa"); a text with nothing to count gets the carry
  // in decimal at its end.
  std::string head;
  // "--" + 5 gives "--5".
  if (leftmost == std::string::npos) {
    text += std::to_string(carry);
    return true;
  }
  while (carry != 0) {
    head.insert(head.begin(), char(leftmostZero + int(carry % std::uint64_t(leftmostBase))));
    carry /= std::uint64_t(leftmostBase);
  }
  // The head goes before the leftmost counted character, not at the start: "_9" + 1 gives "_10".
  text.insert(leftmost, head);
  return true;
}
