// The nine built-in functions and the file lookups behind them.
#include <ctime>

#include "language/CCommandH.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

using namespace qlang;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result views the argument's own characters, so it is valid only while they live; all-blank
// input gives an empty view.
std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// '*' and '?' as the platform's find-first-file search knows them.
bool GlobMatch(std::string_view name, std::string_view pattern) {
  // Backtracking match that compares characters exactly. starP holds the last '*' seen and starN
  // the name position where that star began. On a mismatch the star takes one more character and
  // matching resumes after it. Example: "ab.txt" against "*.txt": the star takes "a", then "ab",
  // then ".txt" matches.
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The last component of a path (a trailing separator stays with it).
std::string StripPath(const std::string& path) {
  // Example with '/' as the separator: "/a/b/" gives "b/", "/" gives "/", and "abc" gives "abc".
  if (path.empty()) return {};
  std::size_t end = path.size();
  if (end > 1 && path[end - 1] == qplat::kSeparator) --end;
  // The search starts before any trailing separator, so that separator is kept in the result.
  std::size_t slash = path.rfind(qplat::kSeparator, end - 1);
  if (slash == std::string::npos) return path;
  if (slash + 1 >= path.size()) return path;  // the root itself
  return path.substr(slash + 1);
}

// The path without its last component and the separator before it; the root keeps its separator.
std::string RemoveFileSpec(const std::string& path) {
  // Example: "/a/b" gives "/a", "/a" gives "/", "a" gives "" and "/a/b/" gives "/a/b".
  std::size_t slash = path.rfind(qplat::kSeparator);
  if (slash == std::string::npos) return {};
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

// present tells a given argument from an omitted one. number and text stay 0 and empty when the
// evaluated result is neither a number nor a string.
struct SArgValue {
  std::string text;
  std::int32_t number = 0;
  bool present = false;
};

}  // namespace

// An empty root allows every path. Otherwise any ".." is refused, even inside a name. The path
// must equal the root or continue with a separator right after it, so a root "/box" does not admit
// "/boxes".
bool CCommandH::PathAllowed(std::string_view path) const {
  if (m_SandboxRoot.empty()) return true;
  if (path.find("..") != std::string_view::npos) return false;
  return path == m_SandboxRoot ||
         (path.size() > m_SandboxRoot.size() && path.substr(0, m_SandboxRoot.size()) == m_SandboxRoot &&
          path[m_SandboxRoot.size()] == qplat::kSeparator);
}

// The stop flag is set before every fill, including the refused case.
int CCommandH::FillList(CPatternFileList& list, const std::string& spec) const {
  list.SetStopFlag(&m_Interrupt);
  if (!m_SandboxRoot.empty()) {
    // Options come first ("/S /T path"); only the path is checked.
    std::string_view rest = Trim(spec);
    // Leading two-character options ("/S", "/T") are stripped one by one. "//" and "/." begin a
    // path and are not stripped. Example: "/S /T /box/x" leaves "/box/x" to check.
    while (rest.size() >= 2 && rest[0] == '/' && rest[1] != '/' && (rest.size() == 2 || IsBlank(rest[2])) &&
           rest[1] != '.')
      rest = Trim(rest.substr(2));
    if (!PathAllowed(rest)) {
      list.Fill("");
      return 0;
    }
  }
  return list.Fill(spec);
}

// Returns 0 when nothing is found or the path is refused. Returns 2 when the attributes equal the
// directory value, and 1 otherwise.
int CCommandH::ExistsOf(const std::string& path) const {
  if (path.empty() || !PathAllowed(path)) return 0;
  std::uint32_t attributes = 0;
  std::string_view name = qplat::FileNameOf(path);
  // Only the last component may hold wildcards; the folder part is used as written, and "." when
  // it is empty.
  if (name.find_first_of("*?") != std::string_view::npos) {
    std::string folder = RemoveFileSpec(path);
    if (folder.empty()) folder = ".";
    bool found = false;
    // The callback returns false to stop at the first matching entry and true to keep looking.
    qplat::EnumerateFolder(folder, [&](const qplat::SFileData& d) {
      if (!GlobMatch(d.name, name)) return true;
      attributes = d.attributes;
      found = true;
      return false;
    });
    if (!found) return 0;
  } else {
    qplat::SFileData d;
    if (qplat::GetFileData(path, d) != 0) return 0;
    attributes = d.attributes;
  }
  return attributes == qplat::kAttrDirectory ? 2 : 1;
}

std::string CCommandH::FormatDate(const std::string& format) const {
  qplat::SLocalTime t = qplat::ToLocalTime(qplat::Now());
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_wday = t.dayOfWeek;
  static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  // tm_yday counts from 0. Example: 1 March of a leap year is 59 + 1 - 1 + 1 = 60.
  tm.tm_yday = kDaysBefore[(t.month - 1) % 12] + t.day - 1 + (leap && t.month > 2 ? 1 : 0);
  tm.tm_isdst = -1;
  // The temporary default string lives as long as the reference bound to it.
  const std::string& fmt = format.empty() ? std::string("%Y-%m-%d") : format;
  // strftime gives 0 both for "no room" and for an empty result, so grow a few times only.
  for (std::size_t size = 256; size <= 65536; size *= 4) {
    std::string out(size, '\0');
    std::size_t n = std::strftime(out.data(), out.size(), fmt.c_str(), &tm);
    if (n > 0) {
      out.resize(n);
      return out;
    }
  }
  return {};
}

// Example: for "/a/b/x.txt" it tries "/a/b/x.txt", then "x.txt" in each subfolder of "/a/b", then
// "/a/x.txt" and so on upward. first gets the entry's name, not its path, and m_FileList holds the
// last search.
bool CCommandH::NearSearch(const std::string& pattern, std::string& first) {
  std::string current = pattern;
  // Each round climbs one folder; a path has fewer levels than characters.
  for (std::size_t round = 0; round <= pattern.size() + 1; ++round) {
    if (FillList(m_FileList, current) > 0) {
      first = m_FileList.Entries().front().name;
      return true;
    }
    std::string folder = RemoveFileSpec(current);
    std::string name = StripPath(current);
    if (folder.empty() || !PathAllowed(folder) || !qplat::IsFolder(folder)) return false;
    CPatternFileList subfolders;
    FillList(subfolders, "/D /T " + qplat::JoinPath(folder, "*"));
    for (const SFoundEntry& sub : subfolders.Entries()) {
      if (FillList(m_FileList, qplat::JoinPath(qplat::JoinPath(folder, sub.name), name)) > 0) {
        first = m_FileList.Entries().front().name;
        return true;
      }
    }
    std::string parent = RemoveFileSpec(folder);
    // RemoveFileSpec of the root returns the root, which ends the climb.
    if (parent.empty() || parent == folder) return false;  // the root was searched: nothing near
    current = qplat::JoinPath(parent, name);
  }
  return false;
}

SEvalResult CCommandH::CallFunction(std::int32_t code, std::string_view argumentText) {
  SEvalResult result;
  if (m_Nesting >= kMaxFunctionNesting) {
    m_LastError = "the function calls are nested too deeply. ";
    result.ok = false;
    return result;
  }
  // The guard restores m_Nesting on every return below.
  struct SDepth {
    int& n;
    explicit SDepth(int& v) : n(v) { ++n; }
    ~SDepth() { --n; }
  } depthGuard(m_Nesting);

  std::string_view a = Trim(argumentText);
  SArgValue p1, a2, a3;
  std::size_t rest = std::string_view::npos;
  auto eval = [&](std::string_view text, SArgValue& out) {
    SEvalResult r = Evaluate(text);
    if (!r.ok) return false;
    out.present = true;
    out.number = (r.kind == kTkNumber || r.kind == kTkString) ? r.number : 0;
    out.text = (r.kind == kTkNumber || r.kind == kTkString) ? r.text : std::string();
    return true;
  };
  // A quoted first argument is taken as literal text and is not evaluated; the comma search starts
  // after its closing quote.
  if (!a.empty() && a[0] == '"') {
    std::size_t s, len;
    if (FindBracket(a, 3, 0, s, len)) {
      p1.text = a.substr(s, len);
      std::size_t comma = a.find(',', s + len + 1 <= a.size() ? s + len + 1 : a.size());
      if (comma != std::string_view::npos) rest = comma + 1;
    } else {
      p1.text = a.substr(1);  // no closing quote: the rest is the text
    }
    p1.present = true;
  } else {
    std::size_t comma = a.find(',');
    if (!eval(a.substr(0, comma), p1)) {
      result.ok = false;
      return result;
    }
    // Evaluation also runs on empty text, but that argument counts as absent.
    p1.present = !a.empty();
    if (comma != std::string_view::npos) rest = comma + 1;
  }
  // -1 marks an omitted third argument, and a negative one is treated the same. The third argument
  // takes all remaining text, further commas included.
  a3.number = -1;
  if (rest != std::string_view::npos) {
    std::size_t comma = a.find(',', rest);
    if (!eval(a.substr(rest, comma == std::string_view::npos ? std::string_view::npos : comma - rest), a2)) {
      result.ok = false;
      return result;
    }
    if (comma != std::string_view::npos) {
      if (!eval(a.substr(comma + 1), a3)) {
        result.ok = false;
        return result;
      }
    }
  }

  // Both helpers fill the shared result and return a copy of it.
  auto number = [&](std::int32_t n) {
    result.kind = kTkNumber;
    result.number = n;
    result.text = std::to_string(n);
    return result;
  };
  auto string = [&](std::string s) {
    result.kind = kTkString;
    result.text = std::move(s);
    return result;
  };
  switch (code) {
    case kFnExists: return number(ExistsOf(p1.text));
    case kFnSubstr: {
      // Example: "hello" with 1 and 3 gives "ell". A negative start counts as 0, and a start at or
      // past the end gives "".
      std::int64_t start = a2.present ? std::max<std::int64_t>(0, a2.number) : 0;
      if (start >= std::int64_t(p1.text.size())) return string({});
      std::size_t count = a3.number < 0 ? std::string::npos : std::size_t(a3.number);
      return string(p1.text.substr(std::size_t(start), count));
    }
    case kFnName: return string(StripPath(p1.text));
    case kFnPath: return string(RemoveFileSpec(p1.text));
    case kFnRecent: {
      if (p1.text.empty()) return result;
      CPatternFileList list;
      // Unlike near, this returns the entry's full path through EntryPath.
      if (FillList(list, "/t " + p1.text) <= 0) return result;
      return string(list.EntryPath(list.Entries().front().name));
    }
    case kFnNear: {
      std::string first;
      if (p1.text.empty() || !NearSearch(p1.text, first)) return result;
      return string(first);
    }
    case kFnFind: {
      // Example: "abcabc", "c", 3 gives 5. A missing search text, or a start past the end, gives
      // -1.
      if (!a2.present) return number(-1);
      std::size_t from = a3.number < 0 ? 0 : std::size_t(a3.number);
      if (from > p1.text.size()) return number(-1);
      std::size_t at = p1.text.find(a2.text, from);
      return number(at == std::string::npos ? -1 : std::int32_t(at));
    }
    case kFnDate: return string(FormatDate(p1.text));
    // A folder gives 16, not 1. An empty, refused or non-folder path gives 0.
    case kFnIsDir: return number(!p1.text.empty() && PathAllowed(p1.text) && qplat::IsFolder(p1.text) ? 16 : 0);
    default: return result;
  }
}
