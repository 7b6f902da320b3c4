// The command words, the argument reader, and the statement whose first word is no command
// (a folder goes to a pane, anything else is opened or started).
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "copyengine/ArchiveCodes.h"
#include "copyengine/CShellFileOp.h"
#include "copyengine/CZipTool.h"
#include "language/CCommandH.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/PathStyle.h"

using namespace qlang;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::size_t SkipBlanks(const std::string& s, std::size_t pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  return pos;
}

// Exact, case-sensitive match against upper-case names; EXIST and ISDIRCTORY give the same codes
// as EXISTS and ISDIR, and 0 means the word is no function.
std::int32_t FunctionCode(const std::string& word) {
  static const std::pair<const char*, std::int32_t> kFunctions[] = {
      {"EXISTS", kFnExists}, {"EXIST", kFnExists},     {"SUBSTR", kFnSubstr}, {"NAME", kFnName},
      {"PATH", kFnPath},     {"RECENT", kFnRecent},    {"NEAR", kFnNear},     {"FIND", kFnFind},
      {"DATE", kFnDate},     {"ISDIRCTORY", kFnIsDir}, {"ISDIR", kFnIsDir}};
  for (const auto& [name, code] : kFunctions)
    if (word == name) return code;
  return 0;
}

// Written with '/' as the separator: "/a/b/" gives "/a", "/a" gives "/", and a bare "name" gives
// an empty string.
std::string ParentOf(const std::string& path) {
  std::string p = qplat::StripTrailingSeparator(path);
  std::size_t slash = p.rfind(qplat::kSeparator);
  if (slash == std::string::npos) return {};
  if (slash == 0) return p.substr(0, 1);
  return p.substr(0, slash);
}

}  // namespace

// Reads one element at pos and moves pos past it; the text (and the number, except for quoted
// text) is also left in m_ArgText and m_ArgNumber.
CCommandH::SArg CCommandH::ReadElement(const std::string& s, std::size_t& pos) {
  SArg a;
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '+' || s[pos] == '-')) ++pos;
  if (pos >= s.size()) return a;
  const char c = s[pos];
  const char before = pos > 0 ? s[pos - 1] : '\0';
  // A quoted text ends at the first single quote; a doubled quote stays doubled in the text, and
  // an unclosed quote takes the rest of the statement.
  if (c == '"') {
    std::size_t from = pos + 1;
    while (true) {
      std::size_t q = s.find('"', from);
      if (q == std::string::npos) {
        a.text = s.substr(pos + 1);
        pos = s.size();
        break;
      }
      if (q + 1 < s.size() && s[q + 1] == '"') {  // two quotes in a row do not end it
        from = q + 2;
        continue;
      }
      a.text = s.substr(pos + 1, q - pos - 1);
      pos = SkipBlanks(s, q + 1);
      break;
    }
    a.kind = kTkString;
    m_ArgText = a.text;
    return a;
  }
  // A variable name ends at a blank, '+', '-', '(' or a quote; a name with no value falls through
  // and is read as a plain word below.
  if (c == '%') {
    std::size_t end = s.find_first_of(" +-(\"", pos);
    if (end == std::string::npos) end = s.size();
    CVariables::SValue v = m_Variables->Get(s.substr(pos, end - pos));
    if (v.kind != CVariables::kNull) {
      pos = end;
      a.kind = v.kind;
      a.number = v.number;
      a.text = v.kind == kTkNumber ? std::to_string(v.number) : std::move(v.text);
      m_ArgText = a.text;
      m_ArgNumber = a.number;
      return a;
    }
  }
  // L1 or r2 names a pane's folder only when the two characters stand alone; the digit picks
  // nothing. The left pane falls back to the right pane's folder, and the result ends with a
  // separator, or is empty.
  if ((c == 'L' || c == 'l' || c == 'R' || c == 'r') && pos + 1 < s.size() &&
      std::isdigit(static_cast<unsigned char>(s[pos + 1])) &&
      (pos + 2 == s.size() || s[pos + 2] == ' ' || s[pos + 2] == '+' || s[pos + 2] == '-' || s[pos + 2] == '"')) {
    bool left = c == 'L' || c == 'l';
    std::string folder = PaneFolder(left ? kPaneLeft : kPaneRight);
    if (left && folder.empty()) folder = PaneFolder(kPaneRight);
    a.kind = kTkString;
    a.text = folder.empty() ? std::string() : qplat::WithTrailingSeparator(folder);
    pos += 2;
    m_ArgText = a.text;
    return a;
  }
  // The raw text up to the first ')', or to the end when none follows; pos moves past that ')'.
  if (c == '(') {
    std::size_t close = s.find(')', pos);
    std::string inner = s.substr(pos + 1, close == std::string::npos ? std::string::npos : close - pos - 1);
    pos = close == std::string::npos ? s.size() : close + 1;
    a.kind = kTkString;
    a.text = inner;  // the raw text: a function evaluates its own arguments
    return a;
  }
  // A '-' inside a word is part of it (file names hold them); only before a word is it skipped.
  std::size_t end = s.find_first_of(" ,+(\"", pos);
  if (end == std::string::npos) end = s.size();
  std::string w = s.substr(pos, end - pos);
  pos = end;
  a.text = w;
  std::size_t digits = 0;
  while (digits < w.size() && std::isdigit(static_cast<unsigned char>(w[digits]))) ++digits;
  long long lead = 0;
  // At most twelve leading digits are taken, and the cast below keeps the low 32 bits, so a longer
  // value wraps.
  for (std::size_t i = 0; i < digits && i < 12; ++i) lead = lead * 10 + (w[i] - '0');
  std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(lead)));
  // Examples: "12.5" reads as the number 12, "5x" as no value, and "007" as 7; a word without
  // leading digits goes on to the tests below.
  if (v != 0) {
    if (w.find_first_not_of("0123456789.") == std::string::npos) {
      a.kind = kTkNumber;
      // A '-' directly before the word makes it negative: "-3" gives -3, while "- 3" skips both
      // characters and gives 3.
      a.number = before == '-' ? -v : v;
    } else {
      a.kind = kTkNone;  // a number with a tail has no usable value
    }
  } else if (!w.empty() && w[0] == '0' && w.find_first_not_of("0, ") == std::string::npos) {
    a.kind = kTkNumber;
  } else if (w == "NULL") {
    a.kind = kTkNull;
    a.text.clear();
  } else {
    a.kind = w.empty() ? kTkNone : kTkString;
  }
  m_ArgText = a.text;
  m_ArgNumber = a.number;
  return a;
}

// Joins elements linked by '+' into one path and replaces a function word followed by '(' with the
// function's result. Example: %D3 + ".zip" gives the variable's text with ".zip" after it. A first
// element that is no text returns false and leaves out empty.
bool CCommandH::ReadPathArgument(const std::string& s, std::size_t& pos, std::string& out) {
  out.clear();
  SArg first = ReadElement(s, pos);
  if (first.kind != kTkString) return false;
  std::string done;
  std::string current = first.text;
  while (true) {
    std::size_t q = SkipBlanks(s, pos);
    if (q < s.size() && s[q] == '+') {
      pos = q + 1;
      SArg next = ReadElement(s, pos);
      done += current;
      // A number adds its digits; NULL or an empty element adds nothing.
      current = next.kind == kTkString || next.kind == kTkNumber ? next.text : std::string();
      continue;
    }
    if (q < s.size() && s[q] == '(') {
      std::int32_t code = FunctionCode(current);
      // A word that is no function ends the argument before the '(' and leaves pos there.
      if (code == 0) break;
      pos = q;
      SArg inner = ReadElement(s, pos);
      // The function evaluates its raw argument text itself; a failing call fails the whole
      // argument.
      SEvalResult r = CallFunction(code, inner.text);
      if (!r.ok) return false;
      current = r.kind == kTkString || r.kind == kTkNumber ? r.text : std::string();
      continue;
    }
    break;
  }
  out = done + current;
  return true;
}

// A pattern is expanded only when no list is filled yet, expansion is asked for and the source has
// wildcards. A list that already holds entries is used as it stands. Without entries the source is
// returned alone, as one literal path.
std::vector<std::string> CCommandH::Sources(const std::string& source, bool expand) {
  if (m_FileList.Count() == 0 && expand && CWildcardPattern::HasWildcardChars(source)) FillList(m_FileList, source);
  std::vector<std::string> out;
  if (m_FileList.Count() > 0) {
    // a pattern at the root gives "/name", never a name taken relative to the current folder
    for (const SFoundEntry& e : m_FileList.Entries()) out.push_back(m_FileList.EntryPath(e.name));
  } else {
    out.push_back(source);
  }
  return out;
}

// Logs the command, then the source (the single found name, or "source...( 3 files )" for three),
// then the target when asked. On success each found entry follows; on failure m_LastError follows.
void CCommandH::ResultLine(int status, bool withTarget) {
  std::string part;
  const auto& entries = m_FileList.Entries();
  if (entries.empty()) part = m_Source;
  else if (entries.size() == 1) part = entries.front().name;
  else part = m_Source + "...( " + std::to_string(entries.size()) + " files )";
  std::string line = m_Command + " " + part;
  if (withTarget) line += " " + m_Target;
  if (status == 0) {
    Log(kLogCompleted, line);
    for (const SFoundEntry& e : entries) Log(kLogEntry, e.name);
  } else {
    Log(kLogFailed, line);
    Log(kLogError, m_LastError);
  }
}

int CCommandH::RunCommand(int index, const std::string& s, std::size_t r, int depth) {
  (void)depth;
  switch (index) {
    case kCmdCopy:
    case kCmdMove:
    case kCmdRename:
    case kCmdDelete:
    case kCmdDel:
    case kCmdMkdir:
      // A file command that did not do its work fails its statement, so that a list stops
      // there: "COPY a b; DELETE a" never deletes what was not copied.
      if (ShellCommand(index, s, r) == 0) return 0;
      ++m_FileFailures;
      return kStFailed;
    case kCmdSearch: return SearchCommand(s, r);
    // Evaluates the condition in the first parentheses and pushes a frame holding the test's
    // outcome and the text after the condition; nothing of the body runs here.
    case kCmdIf: {
      std::size_t cs, cl;
      if (!FindBracket(s, 1, 0, cs, cl)) return kStFailed;
      SEvalResult cond = Evaluate(std::string_view(s).substr(cs, cl));
      if (!cond.ok) return kStFailed;
      std::size_t q = SkipBlanks(s, cs + cl + 1);
      // A condition with nothing after it is a syntax error, and no frame is pushed.
      if (q >= s.size()) {
        m_LastError = "The 'if' Syntax error;";
        return kStFailed;
      }
      SControlFrame f;
      f.status = ConditionHolds(cond) ? kFrIfHeld : kFrIfFailed;
      f.phase = kFrIfHeld;
      f.body = s[q] == '{' ? kBodyBlock : kBodyStatement;
      f.start = s[q] == '{' ? q + 1 : q;
      f.thenText = s.substr(f.start);
      m_Control.push_back(std::move(f));
      return kStIf;
    }
    case kCmdElse: {
      // An ELSE with no IF to pair with does nothing; a loop's frame is left alone.
      if (m_Control.empty() || m_Control.back().phase == kFrLoopRuns) return 0;
      SControlFrame& f = m_Control.back();
      f.phase = kFrIfFailed;
      std::size_t q = SkipBlanks(s, r);
      if (q < s.size() && s[q] == '{') {
        f.body = kBodyBlock;
        f.bodyStart = q + 1;
      } else {
        f.body = kBodyStatement;
        f.bodyStart = q;
      }
      return kStElse;
    }
    // FOR is only reported here; its header and body are read elsewhere from the statement text.
    case kCmdFor: return kStFor;
    case kCmdZip:
    case kCmdUnzip:
      if (ZipCommand(index == kCmdZip, s, r) == 0) return 0;
      ++m_FileFailures;
      return kStFailed;
    case kCmdEcho: return EchoCommand(s, r);
    case kCmdSleep: return SleepCommand(s, r);
    // Any other index fails the statement.
    default: return kStFailed;
  }
}

// Serves COPY, MOVE, RENAME, DELETE, DEL and MKDIR. The paths are read before any check, so even a
// refused command's result line names them. Every result also leaves a line through ResultLine.
int CCommandH::ShellCommand(int index, const std::string& s, std::size_t r) {
  const bool twoPaths = index == kCmdCopy || index == kCmdMove || index == kCmdRename;
  std::size_t pos = r;
  ReadPathArgument(s, pos, m_Source);
  m_Target.clear();
  if (twoPaths) ReadPathArgument(s, pos, m_Target);
  // RENAME's result line shows only the source.
  const bool withTarget = index == kCmdCopy || index == kCmdMove;
  auto fail = [&](const char* message) {
    m_LastError = message;
    ResultLine(kStFailed, withTarget);
    return kStFailed;
  };
  if (m_Source.empty() || (twoPaths && m_Target.empty())) return fail("the command parameter is invalid. ");
  // A zero inside a path would split it in the operation's zero-separated lists.
  if (m_Source.find('\0') != std::string::npos || m_Target.find('\0') != std::string::npos)
    return fail("the command parameter is invalid. ");
  // Checked after the paths are read, so a switched-off command still logs what it would have
  // done.
  if (!m_FileCommands) return fail("the file commands are switched off. ");
  // MKDIR creates the whole folder tree of the source, with no pattern expansion and no file
  // operation.
  if (index == kCmdMkdir) {
    int rc = qplat::CreateFolderTree(m_Source);
    if (rc != 0) m_LastError = qplat::ErrorText(rc);
    ResultLine(rc, false);
    return rc;
  }
  // RENAME is not expanded, so a wildcard name goes to the operation literally unless a list is
  // already filled.
  std::vector<std::string> sources = Sources(m_Source, index != kCmdRename);
  // The operation gets the pane sink's owner window when there is a sink, else none.
  CShellFileOp op(m_PaneSink ? m_PaneSink->ShellOwner() : nullptr);
  for (const std::string& src : sources) op.Add(CShellFileOp::kSourceList, src);
  int rc;
  switch (index) {
    case kCmdCopy:
    case kCmdMove:
      op.SetFlags(kCopyMoveFlags);
      op.Add(CShellFileOp::kTargetList, m_Target);
      rc = index == kCmdCopy ? op.Copy() : op.Move();
      break;
    case kCmdRename: {
      // A bare new name stays in the item's own folder.
      std::string target = m_Target;
      // A target with no separator is joined to the source's parent: "/d/a.txt" renamed to "b.txt"
      // becomes "/d/b.txt".
      if (target.find(qplat::kSeparator) == std::string::npos) {
        std::string parent = ParentOf(m_Source);
        if (!parent.empty()) target = qplat::JoinPath(parent, target);
      }
      op.SetFlags(kRenameFlags);
      op.Add(CShellFileOp::kTargetList, target);
      rc = op.Rename();
      break;
    }
    default:
      op.SetFlags(kDeleteFlags);
      rc = op.Delete();
      break;
  }
  if (rc != 0) {
    // The operation's own text for the code comes first; the platform's text fills in when it has
    // none.
    m_LastError = op.TextFor(rc);
    if (m_LastError.empty()) m_LastError = qplat::ErrorText(rc);
  }
  ResultLine(rc, withTarget);
  return rc;
}

namespace {

// The archive layer's questions during ZIP and UNZIP: the password from the interpreter's
// source, and a stop when the text is interrupted.
class CCommandArchiveCallback : public IArchiveCallback {
 public:
  explicit CCommandArchiveCallback(CCommandH& interpreter) : m_Interpreter(interpreter) {}
  bool AskPassword(const std::string& prompt, std::string& password) override {
    return m_Interpreter.AskZipPassword(prompt, false, password);
  }
  // Each progress call passes the interrupt flag back to the archive layer.
  bool Progress(std::uint64_t) override { return m_Interpreter.Interrupted(); }

 private:
  CCommandH& m_Interpreter;
};

// The characters are overwritten in place before the clear, so the secret does not stay in the
// string's buffer.
void Wipe(std::string& secret) {
  secret.assign(secret.size(), '\0');
  secret.clear();
}

}  // namespace

// The password starts wiped, so any false return leaves it empty. With the environment file set,
// the file's first line is the password and the source function is not asked. A prompt that starts
// with "Incorrect" then gives up at once.
bool CCommandH::AskZipPassword(const std::string& prompt, bool confirm, std::string& password) {
  Wipe(password);
  if (const char* file = std::getenv(kPasswordFileVariable); file && *file) {
    // The same file gives the same password: asking again after a wrong one is useless.
    if (prompt.rfind("Incorrect", 0) == 0) return false;
    std::string data;
    // The file is read only up to 64 KiB; a read error or a larger file gives no password.
    if (qplat::ReadWholeFile(file, data, 64 * 1024) != qplat::kErrNone) return false;
    std::size_t end = data.find_first_of("\r\n");
    password.assign(data, 0, end);
    Wipe(data);
    return !password.empty();
  }
  // No source, or a source that refuses, gives false with the password wiped again.
  if (!m_PasswordSource || !m_PasswordSource(prompt, confirm, password)) {
    Wipe(password);
    return false;
  }
  return !password.empty();
}

int CCommandH::ZipCommand(bool zip, const std::string& s, std::size_t r) {
  std::size_t pos = SkipBlanks(s, r);
  // "/P" before the source: the new entries are encrypted with a password that is asked for
  // (or read from the file QUILLET_ZIP_PASSWORD_FILE names), never given in the text.
  bool encrypt = false;
  // "/P" counts only for ZIP and only when a blank or the end follows it; "/Px" is read as part of
  // the source.
  if (zip && pos + 1 < s.size() && s[pos] == '/' && (s[pos + 1] == 'P' || s[pos + 1] == 'p') &&
      (pos + 2 == s.size() || IsBlank(s[pos + 2]))) {
    encrypt = true;
    pos += 2;
  }
  ReadPathArgument(s, pos, m_Source);
  std::string second;
  // The second argument is the archive for ZIP and the destination folder for UNZIP; it may be
  // empty.
  ReadPathArgument(s, pos, second);
  m_Target = second;
  auto fail = [&](const std::string& message) {
    m_LastError = message;
    ResultLine(kStFailed, true);
    return kStFailed;
  };
  if (m_Source.empty()) return fail("the command parameter is invalid. ");
  if (!m_FileCommands) return fail("the file commands are switched off. ");
  CCommandArchiveCallback questions(*this);
  CZipTool tool(&questions);
  // Once the tool has started, every path below stops it again, including the failure when no
  // password is had.
  if (!tool.Start()) return fail("the archive tool could not be started. ");
  std::vector<std::string> sources = Sources(m_Source, true);
  const bool fromList = m_FileList.Count() > 0;
  int rc = 0;
  bool writeError = false;  // code 133, told with the archive layer's reason
  if (zip) {
    std::string source = qplat::StripTrailingSeparator(m_Source);
    std::string archive;
    // The archive name: an existing folder as second argument gets "<source name>.zip" inside it,
    // so "ZIP /d/docs /backup" gives "/backup/docs.zip". Any other second argument is used as
    // given, and none gives "/d/docs.zip".
    if (!second.empty() && qplat::IsFolder(second))
      archive = qplat::JoinPath(second, std::string(qplat::FileNameOf(source)) + ".zip");
    else if (!second.empty()) archive = second;
    else archive = source + ".zip";
    m_Target = archive;
    if (encrypt) {
      std::string password;
      if (!AskZipPassword("Enter password for " + archive + ": ", true, password)) {
        tool.Stop();
        return fail(std::string("no password for ") + archive + ": type it at the prompt or name a file in " +
                    kPasswordFileVariable + ". ");
      }
      tool.SetZipPassword(password);
      Wipe(password);
    }
    // The root is the expanded list's base folder, or the source's parent when no pattern was
    // expanded.
    tool.SetRootFolder(fromList ? m_FileList.Base() : ParentOf(source));
    rc = tool.Zip(archive, sources);
    // The password is cleared from the tool right after the archive is written.
    tool.SetZipPassword({});
    writeError = rc == kZipWriteError;
    // Two archive codes are mapped to codes whose text CShellFileOp::ResultText gives; any other
    // code is kept.
    if (rc == kZipNothingToDo) rc = 2;
    else if (writeError) rc = 133;
  } else {
    std::string folder = second.empty() ? ParentOf(m_Source) : second;
    m_Target = folder;
    for (const std::string& archive : sources) {
      // Each archive is extracted into the same folder; the first failure stops the loop, and its
      // code is the result.
      rc = tool.Unzip(CZipTool::kUnzipAll, archive, folder);
      if (rc != 0) break;
    }
    writeError = rc == kZipWriteError;
    if (rc == kZipArchiveNotFound) rc = 2;
    else if (writeError) rc = 133;
  }
  tool.Stop();
  // A stop is told as an interruption only when the text was interrupted; any other stop gets the
  // usual texts.
  if (rc == kZipStopped && Interrupted()) {
    m_LastError = "the command was interrupted. ";
  } else if (rc != 0) {
    // For a write error the generic text is skipped, so the archive layer's text and its last
    // message are shown instead.
    m_LastError = writeError ? std::string() : CShellFileOp::ResultText(rc);
    if (m_LastError.empty()) {
      m_LastError = ZipResultText(writeError ? kZipWriteError : rc);
      if (!tool.LastMessage().empty()) m_LastError += " " + tool.LastMessage();
    }
  }
  ResultLine(rc, true);
  // The archive layer's codes must not pass for a statement's control codes (13 would be taken
  // for an IF met, 17 for a BREAK): a failed ZIP or UNZIP is a failed statement.
  return rc == 0 ? 0 : kStFailed;
}

// The whole rest of the statement, trimmed, is the pattern; it is not evaluated. The entries stay
// in m_FileList, and the statement succeeds even when nothing is found.
int CCommandH::SearchCommand(const std::string& s, std::size_t r) {
  // SEARCH lists what a file pattern finds, options and all, one line per entry.
  m_Source = Trim(r < s.size() ? std::string_view(s).substr(r) : std::string_view());
  if (m_Source.empty()) {
    m_LastError = "the command parameter is invalid. ";
    ResultLine(kStFailed, false);
    return kStFailed;
  }
  int n = FillList(m_FileList, m_Source);
  for (const SFoundEntry& e : m_FileList.Entries()) Log(kLogEcho, m_FileList.EntryPath(e.name));
  Log(kLogCompleted, m_Command + " " + m_Source + "...( " + std::to_string(n) + " files )");
  return 0;
}

int CCommandH::EchoCommand(const std::string& s, std::size_t r) {
  std::string_view rest = r < s.size() ? std::string_view(s).substr(r) : std::string_view();
  SEvalResult v = Evaluate(rest);
  if (!v.ok && Interrupted()) return kStFailed;  // stopped, not a value to show
  m_ArgNumber = v.ok ? v.number : 0;
  // "ECHO *" evaluates to the multiply operator and lists every variable after a blank line.
  if (v.ok && v.kind == kTkOperator && v.number == kOpMultiply) {
    Log(kLogEcho, "");
    for (const auto& [name, value] : m_Variables->All())
      Log(kLogEcho, name + " = " + (value.kind == kTkNumber ? std::to_string(value.number) : value.text));
    return 0;
  }
  // A failed evaluation shows NULL; when the text was interrupted it was returned above instead.
  std::string V = !v.ok                 ? "NULL"
                  : v.kind == kTkNumber ? std::to_string(v.number)
                  : v.kind == kTkString ? v.text
                                        : "NULL";
  std::string E = Trim(rest);
  std::string line;
  // A text equal to its value is shown once ("5"), a quoted text shows what lies inside its first
  // pair of quotes, and anything else shows as "text = value": "%A+1" with %A at 2 gives "%A+1 =
  // 3".
  if (E == V) {
    line = E;
  } else if (!E.empty() && E[0] == '"') {
    std::size_t q = E.find('"', 1);
    line = E.substr(1, q == std::string::npos ? std::string::npos : q - 1);
  } else {
    line = E + " = " + V;
  }
  Log(kLogEcho, line);
  return 0;
}

int CCommandH::SleepCommand(const std::string& s, std::size_t r) {
  std::size_t pos = r;
  m_ArgNumber = 0;
  SArg a = ReadElement(s, pos);
  // Only a number element waits, for that many milliseconds; zero, a negative number or any other
  // element does not wait.
  m_ArgNumber = a.kind == kTkNumber ? a.number : 0;
#ifndef QUILLET_FUZZ_BUILD
  if (m_ArgNumber > 0) {
    // Waits in one piece but wakes at once when the text is interrupted.
    std::unique_lock lock(m_SleepLock);
    m_SleepWake.wait_for(lock, std::chrono::milliseconds(m_ArgNumber), [&] { return Interrupted(); });
  }
#endif
  // The element's kind is returned as the statement's status.
  return a.kind;
}

int CCommandH::Open(const std::string& path, const std::string& parameters) {
  // With file commands off nothing is started, and the platform's not-found code comes back.
  if (!m_FileCommands) return qplat::kErrFileNotFound;
  // A set opener is used in place of the platform's OpenItem.
  if (m_Opener) return m_Opener(path, parameters);
  return OpenItem(m_PaneSink ? m_PaneSink->ShellOwner() : nullptr, path, parameters);
}

// Sends a folder to a pane and opens an existing file; anything else is started as a program with
// parameters. The target pane is the active one, or the left pane when there is no sink.
int CCommandH::OpenOrShow(const std::string& w, const std::string& s, std::size_t r, int depth) {
  int pane = m_PaneSink ? m_PaneSink->ActivePane() : kPaneLeft;
  std::string path;
  bool read = false;
  // An upper-case "L1" or "R2" word picks the pane and reads the path after it; otherwise the
  // whole statement, trimmed, is the path.
  if (w.size() == 2 && (w[0] == 'L' || w[0] == 'R') && std::isdigit(static_cast<unsigned char>(w[1]))) {
    pane = w[0] == 'R' ? kPaneRight : kPaneLeft;
    std::size_t pos = r;
    read = ReadPathArgument(s, pos, path) && !path.empty();
  }
  if (!read) path = Trim(s);
  if (PathAllowed(path) && qplat::IsFolder(path)) {
    std::string folder;
    const std::string up = std::string(1, qplat::kSeparator) + "..";
    // A path ending in a separator and ".." goes to the parent: "/a/b/.." gives "/a/", "/a/.."
    // gives "/", and a text with no separator before ".." gives the root separator.
    if (path.size() >= up.size() && path.compare(path.size() - up.size(), up.size(), up) == 0) {
      std::string inner = path.substr(0, path.size() - up.size());
      std::size_t slash = inner.rfind(qplat::kSeparator);
      folder = slash == std::string::npos ? std::string(1, qplat::kSeparator) : inner.substr(0, slash + 1);
    } else {
      folder = qplat::WithTrailingSeparator(path);
    }
    if (m_PaneSink) m_PaneSink->ShowFolder(pane, folder);
    Log(kLogPane + depth,
        std::string(pane == kPaneLeft ? "Left directory go to " : "Right directory go to ") + "\"" + folder + "\"");
    return 0;
  }
  if (PathAllowed(path) && qplat::Exists(path)) {
    // An existing file that is no folder is opened; the result of Open is not checked here.
    Open(path, {});
    Log(kLogStarted + depth, path);
    return 0;
  }
  std::string text = Trim(s);
  int rc;
  // Only "exe" in lower or upper case, followed by a blank, splits the text: "tool.exe -x a"
  // starts "tool.exe" with "-x a".
  std::size_t exe = text.find(".exe ");
  if (exe == std::string::npos) exe = text.find(".EXE ");
  if (exe != std::string::npos) {
    rc = Open(text.substr(0, exe + 4), Trim(std::string_view(text).substr(exe + 5)));
  } else {
    // A first word that names a program starts it with the rest as its parameters.
    std::size_t end = text.find_first_of(" \t");
    std::string first = text.substr(0, end);
    // Without a blank the whole text is opened as one path, even when it names a program.
    if (end != std::string::npos && !qplat::FindProgram(first).empty())
      rc = Open(first, Trim(std::string_view(text).substr(end)));
    else rc = Open(text, {});
  }
  // Only a result above kOpenItemOk counts as started; anything else logs the platform's text for
  // the code and fails the statement.
  if (rc > kOpenItemOk) {
    Log(kLogStarted + depth, text);
    return 0;
  }
  m_LastError = qplat::ErrorText(rc);
  Log(kLogFailed, text);
  Log(kLogError, m_LastError);
  return kStFailed;
}
