/*
 * Runs outside zip checkers through a shell and returns what they print, with stderr merged into
 * stdout, together with their exit status. Quote wraps each argument in single quotes so the shell
 * takes it as it stands. UnzipTest, BsdtarList and PythonTest each build one checker's command
 * line and hand it to Shell.
 */
#pragma once
// Running other zip tools from the archive tests.
#include <cstdio>
#include <string>

namespace ziptest {

struct SRun {
  // Stays -1 when popen fails; otherwise it holds what pclose returned.
  int status = -1;
  std::string output;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // An embedded quote closes the quoted run, adds an escaped quote and opens a new run, so a'b
    // becomes 'a'\''b'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

inline SRun Shell(const std::string& command) {
  SRun r;
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  r.status = pclose(p);
  return r;
}

inline SRun UnzipTest(const std::string& archive, const std::string& password = {}) {
  return Shell("unzip " + (password.empty() ? std::string() : "-P " + Quote(password) + " ") + "-t " + Quote(archive));
}
inline SRun BsdtarList(const std::string& archive) { return Shell("bsdtar -tf " + Quote(archive)); }
inline SRun PythonTest(const std::string& archive, const std::string& password = {}) {
  return Shell(
      "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
      "z.setpassword(sys.argv[2].encode() if len(sys.argv) > 2 else None); r=z.testzip(); "
      "print('bad', r) if r else print('ok'); sys.exit(1 if r else 0)\" " +
      Quote(archive) + (password.empty() ? std::string() : " " + Quote(password)));
}

}  // namespace ziptest
