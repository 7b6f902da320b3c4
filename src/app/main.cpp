// Entry point: a command-line verb runs without any window; otherwise the windowed program starts.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QuilletVersion.h"
#include "app/CliDocs.h"
#include "app/CliVerbs.h"
#include "app/StartUp.h"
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

  return RunWindowed(argc, argv);
}
