// Entry point: a command-line verb runs here, without any window library loaded; otherwise
// this process becomes the windowed program (quillet-window), with the same arguments.
#include <limits.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QuilletVersion.h"
#include "app/CliDocs.h"
#include "app/CliVerbs.h"
#include "document/CKORDEXDoc.h"

namespace {

constexpr const char* kVersion = QUILLET_VERSION;

void PrintHelp() {
  std::printf("Quillet %s - a dual-pane file manager\n\n", kVersion);
  // usage on the left, what it does on the right; a usage too long for its column has the
  // text on the next line
  auto line = [](const char* usage, const char* help) {
    constexpr int kColumn = 24;
    if (std::strlen(usage) <= kColumn) std::printf("  quillet %-*s %s\n", kColumn, usage, help);
    else std::printf("  quillet %s\n  %*s %s\n", usage, kColumn + 8, "", help);
  };
  std::printf("Usage:\n");
  for (const SCliSwitch& s : BuiltinCliSwitches()) line(s.usage, s.help);
  for (const SCliVerb& v : CliVerbs()) line(v.usage, v.help);
}

// The windowed program: installed under libexec (QUILLET_WINDOW_INSTALLED is its path
// relative to this program's folder), or next to this program in a build folder. Only
// these two places are tried, never a search of PATH.
std::string WindowProgram() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string dir(self, static_cast<std::size_t>(n));
  dir.erase(dir.rfind('/') + 1);
  for (const char* place : {QUILLET_WINDOW_INSTALLED, "quillet-window"}) {
    const std::string path = place[0] == '/' ? std::string(place) : dir + place;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

int RunWindowed(char** argv) {
  const std::string program = WindowProgram();
  if (program.empty()) {
    std::fprintf(stderr, "quillet: the windowed program quillet-window is not installed\n");
    return 127;
  }
  // argv[0] stays as it was typed, so the window keeps the program's name
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "quillet: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) {
    std::string verb = argv[1];
    if (verb == "--help" || verb == "-h") {
      PrintHelp();
      return 0;
    }
    if (verb == "--version") {
      std::printf("Quillet %s\n", kVersion);
      return 0;
    }
    for (const SCliVerb& v : CliVerbs()) {
      if (verb == v.name) {
        QCoreApplication core(argc, argv);
        // said once, on the terminal, before the verb's own output
        CKORDEXDoc::NoticeHandler() = [](const std::string& text) {
          std::fprintf(stderr, "quillet: %s\n", text.c_str());
        };
        std::vector<std::string> args(argv + 2, argv + argc);
        return v.run(args);
      }
    }
    std::fprintf(stderr, "quillet: unknown option %s (try --help)\n", argv[1]);
    return 2;
  }

  return RunWindowed(argv);
}
