// Batch commands (aliases): the table, its file "twrestory.log", the built-in scripts and the
// binding of parameters %1 to %9.
#include "document/CKORDEXDoc.h"
#include "language/CCommandH.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

using namespace qlang;

namespace {

bool IsNameDelimiter(char c) { return c == ' ' || c == '(' || c == '{' || c == '\r' || c == '\n' || c == '\t'; }

std::string TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// A script is one line of the file: line breaks inside it would split it into a new pair.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& CCommandH::BuiltInAliases() {
  static const std::vector<std::pair<std::string, std::string>> kBuiltIn = {
      {"MYDOC", "L1 %MYDOCUMENTS; R1 %MYPICTURES;"},
      {"BACKUP",
       "%D1 = DATE(\".BAK%Y%m%d\"); %D2 = NAME(%1); IF( %2 == NULL ) %2 = PATH(%1); "
       "%D3 = %2+\"/\"+%D2+%D1; IF(EXISTS( %D3 )) %D3 += \"_01\"; "
       "FOR(;;){ IF(!EXISTS( %D3 )) BREAK; %D3++; } COPY %1 %D3;"},
      {"ZIPBACKUP",
       "%D1 = DATE(\".BAK%Y%m%d\"); %D2 = NAME(%1); IF(%D2 == \"*\"){%D2 = PATH(%1); %D2 = NAME(%D2);} "
       "IF( %2 == NULL ) %2 = PATH(%1); %D3 = %2+\"/\"+%D2+%D1; %D4 = %D3 + \".zip\"; "
       "IF(EXISTS( %D4 )){ %D3 += \"_01\"; %D4 = %D3 + \".zip\";} "
       "FOR(;;){ IF(!EXISTS( %D4 )) BREAK; %D3++; %D4 = %D3 + \".zip\";} ZIP %1 %D4;"},
  };
  return kBuiltIn;
}

std::map<std::string, std::string> CCommandH::Aliases() const {
  std::lock_guard lock(m_AliasLock);
  return m_Aliases;
}

std::vector<std::pair<std::string, std::string>> CCommandH::ParseAliasText(std::string_view data) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t nl = data.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? data.size() : nl;
    std::size_t e = end;
    while (e > start && (data[e - 1] == '\r' || data[e - 1] == '\n')) --e;
    lines.emplace_back(data.substr(start, e - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (lines[i].empty()) continue;  // a nameless entry could never be called
    pairs.emplace_back(std::move(lines[i]), std::move(lines[i + 1]));
  }
  return pairs;
}

std::string CCommandH::AliasFileText(const std::map<std::string, std::string>& table) {
  std::string data;
  for (const auto& [name, script] : table) {
    // Lines end with CR CR LF, as a text-mode writer leaves a CR LF on disk.
    data += name;
    data += "\r\r\n";
    data += script;
    data += "\r\r\n";
  }
  return data;
}

int CCommandH::LoadAliases() {
  std::lock_guard lock(m_AliasLock);
  const std::string& path = m_Doc.m_AliasFilePath;
  if (path.empty()) return 0;
  std::string data;
  if (const int rc = qplat::ReadWholeFile(path, data, kMaxAliasFileBytes); rc != 0) {
    // There but unreadable (too large, no permission): the next save would replace it with
    // the table alone, so it goes aside first.
    if (rc != qplat::kErrFileNotFound && rc != qplat::kErrPathNotFound && qplat::IsFile(path)) {
      const std::string kept = qplat::KeepAsideDamaged(path);
      m_Doc.AddNotice(kept.empty()
                          ? "The alias file " + path + " cannot be read."
                          : "The alias file " + path + " could not be read whole; it was kept as " + kept + ".");
    }
    return 0;
  }
  int added = 0;
  for (auto& [name, script] : ParseAliasText(data))
    if (m_Aliases.emplace(std::move(name), std::move(script)).second) ++added;  // the first one wins
  return added;
}

int CCommandH::SaveAliases() {
  std::map<std::string, std::string> table = Aliases();
  const std::string& path = m_Doc.m_AliasFilePath;
  if (path.empty() || qplat::WriteFileAtomic(path, AliasFileText(table)) != 0) return 0;
  return int(table.size());
}

int CCommandH::SetAlias(const std::optional<std::string>& name, const std::optional<std::string>& script) {
  std::string n;
  std::optional<std::string> body;
  if (name) {
    n = *name;
    body = script;
  } else if (script) {
    std::string line = TrimBlanks(*script);
    std::size_t end = 0;
    while (end < line.size() && !IsNameDelimiter(line[end])) ++end;
    n = line.substr(0, end);
    std::string rest = end < line.size() ? TrimBlanks(std::string_view(line).substr(end + 1)) : std::string();
    if (!rest.empty()) body = rest;
  } else {
    return -1;
  }
  if (n.empty()) return -1;
  {
    std::lock_guard lock(m_AliasLock);
    if (body && !body->empty()) {
      m_Aliases[n] = OneLine(*body);
    } else if (m_Aliases.erase(n) == 0) {
      return -1;
    }
  }
  SaveAliases();
  return int(Aliases().size());
}

int CCommandH::RunAlias(const std::string& name, const std::string& statement, std::optional<std::size_t> r,
                        int depth) {
  std::string script;
  {
    std::lock_guard lock(m_AliasLock);
    auto it = m_Aliases.find(name);
    if (it == m_Aliases.end()) return 0;
    script = it->second;
  }
  Log(kLogAlias + depth, name + "   " + script);
  if (r) {
    std::size_t p = *r;
    bool more = true;
    for (int k = 1; k <= 9; ++k) {
      std::string prefix = "%" + std::to_string(k) + " = ";
      if (p >= statement.size() || !more) {
        Evaluate(prefix + "NULL");
        break;
      }
      SEvalResult v = Evaluate(prefix + statement.substr(p));
      if (v.ok && v.kind == kTkString) {
        std::size_t at = statement.find(v.text, p);
        if (at == std::string::npos) {
          more = false;
          --k;  // the same parameter is bound to NULL, and binding stops
          continue;
        }
        p = at + v.text.size() + 1;
        Log(kLogParameter + depth, prefix + v.text);
      } else if (!v.ok) {
        // An argument that is no valid expression must not leave the value of an earlier call
        // in its parameter: it becomes NULL and binding stops.
        more = false;
        --k;
        continue;
      } else if (v.kind == kTkNumber) {
        std::size_t q = statement.find_first_not_of(" ,", p);
        std::size_t end = q == std::string::npos ? std::string::npos : statement.find_first_of(" ,", q);
        if (end != std::string::npos) {
          p = end + 1;
        } else {
          p = statement.size();
          more = false;
        }
        Log(kLogParameter + depth, prefix + std::to_string(v.number));
      }
    }
  }
  // The body's statement list would empty the shared control stack when it ends; the caller's
  // open IF and FOR frames are kept aside so that a batch command can be called inside a loop.
  std::vector<SControlFrame> control;
  std::vector<CPatternFileList> saved;
  control.swap(m_Control);
  saved.swap(m_SavedLists);
  const int failedBefore = m_FileFailures;
  const int status = Execute(script, depth + 1);
  m_Control.swap(control);
  m_SavedLists.swap(saved);
  return status == kStFailed && m_FileFailures > failedBefore ? kStFailed : 0;
}
