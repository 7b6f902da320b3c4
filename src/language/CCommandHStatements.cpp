// Statement lists, the control stack, IF/ELSE/FOR/BREAK and the dispatch of one statement.
#include "language/CCommandH.h"

#include <algorithm>
#include <cctype>

using namespace qlang;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsWordDelimiter(char c) { return c == ' ' || c == '(' || c == '{' || c == '\r' || c == '\n' || c == '\t'; }

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The first word at or after `from`: delimiters are skipped first; `next` ends up just after
// the delimiter that ends the word (or at the end).
std::string ReadWord(const std::string& s, std::size_t from, std::size_t& wordStart, std::size_t& next) {
  std::size_t i = std::min(from, s.size());
  while (i < s.size() && IsWordDelimiter(s[i])) ++i;
  wordStart = i;
  while (i < s.size() && !IsWordDelimiter(s[i])) ++i;
  std::string w = s.substr(wordStart, i - wordStart);
  next = i < s.size() ? i + 1 : s.size();
  return w;
}

std::size_t FirstNonBlank(const std::string& s, std::size_t from) {
  while (from < s.size() && IsBlank(s[from])) ++from;
  return from;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The '}' that closes the '{' at open, counting the blocks inside it (braces in quoted texts do
// not count); the end of the text when there is none.
std::size_t ClosingBrace(const std::string& s, std::size_t open) {
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = open; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (quoted) continue;
    if (s[i] == '{') ++depth;
    else if (s[i] == '}' && --depth == 0) return i;
  }
  return s.size();
}

// Where the statement's words begin once leading closing braces and ELSE words are passed.
std::size_t AfterBracesAndElse(const std::string& s, std::size_t from) {
  for (;;) {
    from = FirstNonBlank(s, from);
    if (from < s.size() && s[from] == '}') {
      ++from;
      continue;
    }
    std::size_t ws, next;
    std::string w = ReadWord(s, from, ws, next);
    if (w != "ELSE") return from;
    from = ws + 4;
  }
}

// Whether a statement that is not run opens a block (an IF with a braced body, or an ELSE
// followed by '{'), whose statements must then be passed over up to its closing brace.
bool OpensBlock(const std::string& s, std::size_t from) {
  from = FirstNonBlank(s, from);
  while (true) {
    std::size_t ws, next;
    std::string w = Upper(ReadWord(s, from, ws, next));
    if (w == "ELSE") {
      std::size_t q = FirstNonBlank(s, ws + 4);
      if (q < s.size() && s[q] == '{') return true;
      from = q;
      continue;
    }
    if (w != "IF") return false;
    std::size_t open = s.find('(', ws);
    std::size_t is, il;
    if (open == std::string::npos || !CCommandH::FindBracket(s, 1, open, is, il)) return false;
    std::size_t q = FirstNonBlank(s, is + il + 1);
    return q < s.size() && s[q] == '{';
  }
}

// Whether the statement's first word (after closing braces and ELSE) is FOR.
bool StartsWithFor(const std::string& s) {
  std::size_t ws, next;
  return Upper(ReadWord(s, AfterBracesAndElse(s, 0), ws, next)) == "FOR";
}

}  // namespace

bool CCommandH::ConditionHolds(const SEvalResult& r) const {
  if (r.kind == kTkNumber) return r.number != 0;
  if (r.kind == kTkString) return !r.text.empty();  // a string holds when it is not empty
  return false;
}

bool CCommandH::CheckInterrupt() {
  // Every statement counts, blank ones too, so no loop escapes the bound.
  ++m_StatementCount;
  if (m_StatementBudget != 0 && m_StatementCount > m_StatementBudget) {
    m_Interrupt.store(true);
    m_LastError = "the command ran too many statements. ";
    return true;
  }
  if (Interrupted()) {
    m_LastError = "the command was interrupted. ";
    return true;
  }
  return false;
}

void CCommandH::PopFrame() {
  if (m_Control.empty()) return;
  if (m_Control.back().overFiles == 1 && !m_SavedLists.empty()) m_SavedLists.pop_back();
  m_Control.pop_back();
}

int CCommandH::Execute(std::string_view text, int depth) {
  if (depth == 0) {
    // Only the text itself is kept: the records of nested statements have no display line and
    // would make a long loop's log grow without bound.
    Log(kLogExecute + depth, std::string(text));
    m_StatementCount = 0;
    m_LastError.clear();
  }
  if (depth > kMaxDepth) {
    // Reported here: a batch command's caller does not look at the status of its body.
    m_LastError = "the commands are nested too deeply. ";
    Log(kLogFailed, Trim(text));
    Log(kLogError, m_LastError);
    return kStFailed;
  }
  std::string t = Trim(text);
  std::size_t skip = 0;
  while (skip < t.size() && t[skip] == ';') ++skip;
  if (skip > 0) t = Trim(std::string_view(t).substr(skip));
  int status = 0;
  if (!t.empty()) {
    if (t.find(';') == std::string::npos) {
      std::size_t failuresBefore = m_Output.size();
      status = RunStatement(t, depth);
      if (depth == 0 && status == kStFailed) {
        // A lone statement has no list to report its failure: report it here unless the
        // command already did.
        bool reported = false;
        for (std::size_t i = failuresBefore; i < m_Output.size(); ++i)
          if ((m_Output[i].type & kLogCategoryMask) == kLogFailed) reported = true;
        if (!reported) {
          Log(kLogFailed, t);
          Log(kLogError, m_LastError);
        }
      }
    } else {
      status = RunList(t, depth);
    }
  }
  if (depth == 0) {
    // Frames of a text that failed or of a lone IF must not change how the next text runs.
    m_Control.clear();
    m_SavedLists.clear();
  }
  return status;
}

int CCommandH::RunList(const std::string& T, int depth) {
  const std::size_t len = T.size();
  std::size_t p = 0;
  std::size_t e = T.find(';');
  int last = 0;
  auto fail = [&](const std::string& statement) {
    Log(kLogFailed, statement);
    Log(kLogError, m_LastError);
    return kStFailed;
  };
  while (true) {
    if (e == std::string::npos) e = len;
    std::string statement = T.substr(p, e - p);
    if (statement.empty()) {
      if (p + 2 >= len) break;
    } else {
      if (CheckInterrupt()) return fail(statement);
      // Where the statement's text starts in the whole text (Execute trims it).
      const std::size_t statementAt = FirstNonBlank(T, p);
      int s = Execute(statement, depth + 1);
      last = s;
      if (s == kStFailed) return fail(statement);
      if (s == kStFor && !EnterFor(T, p, e)) return fail(statement);
      if (s == kStSkipped && StartsWithFor(statement)) {
        // A loop in a branch that is not taken is passed over whole, header and body.
        SControlFrame loop;
        std::string header;
        if (ForExtent(T, p, loop, header)) {
          e = loop.body == kBodyBlock ? loop.after - 1 : loop.lastSemicolon;
          // It was the whole else-statement of its IF.
          if (!m_Control.empty() && m_Control.back().body == kBodyStatement && m_Control.back().phase == kFrIfFailed)
            m_Control.back().phase = kFrFinished;
        }
      }
      // Unwind the control stack after the statement.
      while (!m_Control.empty()) {
        const std::size_t top = m_Control.size() - 1;
        SControlFrame& f = m_Control[top];
        if (f.status == kFrLoopRuns) {
          if (e >= f.lastSemicolon) {
            if (ForRepeat(f) == kStFailed) return fail(statement);
            SControlFrame& g = m_Control[top];
            if (g.status == kFrLoopRuns) {
              e = g.bodyStart - 1;
              break;
            }
            e = g.after - 1;
            PopFrame();
            continue;
          }
          break;
        }
        if (f.status == kFrIfHeld) {
          if (f.phase == kFrIfHeld && s == kStIf) {
            std::string thenPart = f.thenText;
            const std::size_t thenAt = statementAt + f.start;
            const std::size_t frames = m_Control.size();
            const int failedBefore = m_FileFailures;
            s = Execute(thenPart, depth + 1);
            // A file command that failed as the IF's statement ends the list.
            if (s == kStFailed && m_FileFailures > failedBefore) return fail(thenPart);
            if (s == kStBreak) {
              if (m_Control.empty()) break;
              e = m_Control.back().after - 1;
              PopFrame();
              continue;
            }
            if (top < m_Control.size() && m_Control[top].body == kBodyStatement) m_Control[top].phase = kFrThenDone;
            // The then-part is itself an IF: its frame is on top now and runs its own then-part.
            if (s == kStIf && m_Control.size() > frames) continue;
            // Or a FOR, entered as one met as a statement, from where it stands in the text.
            if (s == kStFor) {
              if (!EnterFor(T, thenAt, e)) return fail(statement);
              continue;
            }
          }
          break;
        }
        if (f.status == kFrIfFailed) {
          if (f.phase == kFrIfHeld && s == kStIf) {
            // A then-part that is not run may open blocks of its own: they are passed over whole.
            const std::size_t thenAt = statementAt + f.start;
            if (StartsWithFor(f.thenText)) {
              SControlFrame loop;
              std::string header;
              if (ForExtent(T, thenAt, loop, header)) e = loop.body == kBodyBlock ? loop.after - 1 : loop.lastSemicolon;
            } else if (OpensBlock(f.thenText, 0)) {
              if (f.body == kBodyStatement) f.phase = kFrThenDone;
              PushPassOver();
              break;
            }
          }
          if (f.body == kBodyStatement && f.phase == kFrIfHeld) f.phase = kFrThenDone;
          else if (f.body == kBodyStatement && f.phase == kFrIfFailed) f.phase = kFrFinished;
          break;
        }
        if (f.status == kFrFinished) {
          if (f.body == kBodyStatement) PopFrame();
          break;
        }
        if (f.status == kFrBroken) {
          e = f.after - 1;
          PopFrame();
          continue;
        }
        if (f.body == kBodyStatement && (f.phase == kFrThenDone || f.phase == kFrFinished)) PopFrame();
        else if (f.phase == 11 || f.phase == kFrIfHeld) ++f.phase;
        break;
      }
    }
    // The next statement.
    p = e + 1;
    if (p > len) break;
    e = T.find(';', p);
    if (e == std::string::npos) {
      if (len - p < 2) break;  // a last single character (such as a closing '}') is dropped
      e = len;
    }
  }
  m_Control.clear();
  m_SavedLists.clear();
  return last;
}

bool CCommandH::EnterFor(const std::string& T, std::size_t p, std::size_t& e) {
  if (ForEntry(T, p) == kStFailed || m_Control.empty()) {
    if (m_LastError.empty()) m_LastError = "The 'for' Syntax error;";
    return false;
  }
  SControlFrame& f = m_Control.back();
  if (f.status == kFrLoopRuns) {
    e = f.bodyStart - 1;
  } else {
    e = f.after - 1;
    PopFrame();
  }
  return true;
}

void CCommandH::PushPassOver() {
  // A block of a branch not taken: its statements are passed over (the phase is not the
  // status), an ELSE after it is passed over too, and its '}' pops it.
  SControlFrame f;
  f.status = kFrFinished;
  f.phase = kFrIfHeld;
  f.body = kBodyBlock;
  m_Control.push_back(std::move(f));
}

bool CCommandH::ForExtent(const std::string& T, std::size_t p, SControlFrame& frame, std::string& header) {
  std::string upper = Upper(T);
  std::size_t f = upper.find("FOR", p);
  if (f == std::string::npos) return false;
  std::size_t q = FirstNonBlank(T, f + 3);
  if (q >= T.size() || T[q] != '(') return false;
  std::size_t hs, hl;
  if (!FindBracket(T, 1, q, hs, hl)) return false;
  header = T.substr(hs, hl);
  q = FirstNonBlank(T, hs + hl + 1);
  if (q >= T.size()) return false;
  frame.phase = kFrLoopRuns;
  frame.start = p;
  if (T[q] == '{') {
    frame.body = kBodyBlock;
    frame.bodyStart = q + 1;
    // The body's own closing brace, also when it holds several blocks.
    frame.after = std::min(ClosingBrace(T, q) + 1, T.size());
    std::size_t semi = T.rfind(';', frame.after);
    frame.lastSemicolon = semi == std::string::npos ? 0 : semi;
  } else {
    frame.body = kBodyStatement;
    frame.bodyStart = q;
    std::size_t semi = T.find(';', q);
    frame.lastSemicolon = semi == std::string::npos ? T.size() : semi;
    frame.after = frame.lastSemicolon + 1;
  }
  return true;
}

int CCommandH::ForEntry(const std::string& T, std::size_t p) {
  SControlFrame frame;
  std::string header;
  if (!ForExtent(T, p, frame, header)) return kStFailed;
  std::size_t s1 = header.find(';');
  if (s1 != std::string::npos) {
    std::size_t s2 = header.find(';', s1 + 1);
    if (s2 == std::string::npos) return kStFailed;
    std::string init = header.substr(0, s1);
    frame.condition = header.substr(s1 + 1, s2 - s1 - 1);
    frame.step = header.substr(s2 + 1);
    frame.overFiles = 0;
    m_Control.push_back(frame);
    if (!EvaluateForEffect(init)) return kStFailed;
    if (Trim(frame.condition).empty()) {
      m_Control.back().status = kFrLoopRuns;  // an empty condition never ends the loop
    } else {
      SEvalResult r = Evaluate(frame.condition);
      if (!r.ok) return kStFailed;
      m_Control.back().status = ConditionHolds(r) ? kFrLoopRuns : kFrLoopEnded;
    }
    return 0;
  }
  if (header.find(" IN ") == std::string::npos) return kStFailed;
  std::size_t ws, next;
  frame.variable = ReadWord(header, 0, ws, next);
  frame.overFiles = 1;
  m_Control.push_back(frame);
  SEvalResult r = Evaluate(header);
  m_SavedLists.push_back(m_FileList);
  if (!r.ok) return kStFailed;
  m_Control.back().status = r.number != 0 ? kFrLoopRuns : kFrLoopEnded;
  return 0;
}

int CCommandH::ForRepeat(SControlFrame& frame) {
  if (frame.overFiles == 0) {
    if (!Trim(frame.step).empty() && !EvaluateForEffect(frame.step)) return kStFailed;
    if (Trim(frame.condition).empty()) {
      frame.status = kFrLoopRuns;
      return 0;
    }
    SEvalResult r = Evaluate(frame.condition);
    if (!r.ok) return kStFailed;
    // Evaluate does not touch the control stack, so the frame is still valid here.
    frame.status = ConditionHolds(r) ? kFrLoopRuns : kFrLoopEnded;
    return 0;
  }
  std::string entry = m_SavedLists.empty() ? std::string() : m_SavedLists.back().NextEntry();
  // Assigned directly: an entry name may hold a double quote.
  if (!entry.empty() && !SetVariable(frame.variable, kTkString, 0, entry)) return kStFailed;
  frame.status = entry.empty() ? kFrLoopEnded : kFrLoopRuns;
  return 0;
}

int CCommandH::RunStatement(std::string s, int depth) {
  if (m_StatementBudget != 0 && ++m_StatementCount > m_StatementBudget) {
    m_Interrupt.store(true);
    m_LastError = "the command ran too many statements. ";
    return kStFailed;
  }
  std::size_t ws = 0, r = 0;
  std::string w = ReadWord(s, 0, ws, r);
  std::size_t passFrom = 0;  // where the statement's own text starts, past a '}' and its ELSE
  while (!m_Control.empty()) {
    SControlFrame& f = m_Control.back();
    if (!w.empty() && w[0] == '}') {
      r = ws + 1;
      while (!m_Control.empty() && m_Control.back().body != kBodyBlock) PopFrame();
      if (m_Control.empty()) return 0;
      SControlFrame& g = m_Control.back();
      if (g.phase == kFrLoopRuns) return kStForClose;
      if (g.phase == kFrIfHeld) {
        w = ReadWord(s, r, ws, r);
        if (w != "ELSE") {
          g.phase = kFrFinished;
          PopFrame();
          continue;
        }
        g.phase = kFrIfFailed;
        std::size_t q = FirstNonBlank(s, ws + 4);
        if (q >= s.size()) {
          g.body = kBodyStatement;
          return 0;
        }
        if (s[q] == '{') {
          g.body = kBodyBlock;
          ++q;
        } else {
          g.body = kBodyStatement;
        }
        if (g.status == kFrIfFailed) {
          s = Trim(std::string_view(s).substr(q));
          w = ReadWord(s, 0, ws, r);
        } else {
          g.status = kFrFinished;
          passFrom = q;
        }
        continue;
      }
      if (g.phase == kFrIfFailed) {
        w = ReadWord(s, r, ws, r);
        g.phase = kFrFinished;
        continue;
      }
      PopFrame();
      continue;
    }
    if (f.phase == f.status) break;
    if (f.phase == kFrIfHeld || f.phase == kFrIfFailed) {
      if (OpensBlock(s, std::max(ws, passFrom))) {
        // It was the whole else-statement of its IF.
        if (f.body == kBodyStatement && f.phase == kFrIfFailed) f.phase = kFrFinished;
        PushPassOver();
      }
      return kStSkipped;
    }
    if (f.phase == kFrThenDone) {
      if (w != "ELSE") {
        PopFrame();
        continue;
      }
      f.phase = kFrIfFailed;
      std::size_t q = FirstNonBlank(s, ws + 4);
      if (q >= s.size()) {
        f.body = kBodyStatement;
        return kStFailed;
      }
      if (s[q] == '{') {
        f.body = kBodyBlock;
        ++q;
      } else {
        f.body = kBodyStatement;
      }
      int status = f.status;
      if (f.body == kBodyStatement) PopFrame();
      if (status == kFrIfFailed) return Execute(std::string_view(s).substr(q), depth + 1);
      // The ELSE part is not run: a block its first statement opens is passed over.
      if (OpensBlock(s, q)) PushPassOver();
      return kStSkipped;
    }
    if (f.phase == kFrFinished) {
      PopFrame();
      break;
    }
    break;
  }
  if (w.empty()) return 0;
  if (w[0] == '}') {
    // Closing braces left over once every open block is closed: nothing more to do when they
    // end the statement, but text after a brace that closes nothing is an error, not a command.
    std::size_t rest = ws;
    while (rest < s.size() && (s[rest] == '}' || IsBlank(s[rest]))) ++rest;
    if (rest >= s.size()) return 0;
    m_LastError = "Syntax error: '}' closes no block. ";
    return kStFailed;
  }

  // A batch command of that exact name comes before everything else.
  {
    std::unique_lock lock(m_AliasLock);
    if (m_Aliases.count(w) != 0) {
      lock.unlock();
      // A file command that failed in the script fails its caller's statement too:
      // "BACKUP a; DELETE a" stops when the backup copy failed.
      return RunAlias(w, s, ws + w.size() < s.size() ? std::optional<std::size_t>(r) : std::nullopt, depth);
    }
  }

  m_FileList.Clear();
  // No command word starts with '%': a statement on a variable goes straight to the evaluator.
  if (w[0] == '%') return EvaluateForEffect(s) ? 0 : kStFailed;
  auto kw = m_Keywords.find(Upper(w));
  if (kw != m_Keywords.end()) {
    if (kw->second == kCmdBreak) {
      while (!m_Control.empty() && !(m_Control.back().phase == kFrLoopRuns && m_Control.back().status == kFrLoopRuns))
        PopFrame();
      if (m_Control.empty()) {
        m_LastError = "the command 'break' is invalid. ";
        return kStFailed;
      }
      m_Control.back().status = kFrBroken;
      return kStBreak;
    }
    m_Command = w;
    m_LastError.clear();
    int status = RunCommand(kw->second, s, r, depth);
    if (status == kStFailed && m_LastError.empty()) m_LastError = "the command parameter is invalid. ";
    return status;
  }
  return OpenOrShow(w, s, r, depth);
}
