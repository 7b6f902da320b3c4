// Entry point: a command-line verb runs without any window; otherwise the windowed program starts.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/CliVerbs.h"
#include "app/StartUp.h"

namespace {

constexpr const char* kVersion = "0.1.0";

void PrintHelp() {
  std::printf("Quillet %s - a dual-pane file manager\n\n", kVersion);
  std::printf("Usage:\n  quillet [/a | /o]        start the program (/a collects the clipboard's files, /o shows them)\n");
  std::printf("  quillet --help           this text\n  quillet --version        the version\n");
  for (const SCliVerb& v : CliVerbs()) std::printf("  quillet %-24s %s\n", v.usage, v.help);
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
        std::vector<std::string> args(argv + 2, argv + argc);
        return v.run(args);
      }
    }
    std::fprintf(stderr, "quillet: unknown option %s (try --help)\n", argv[1]);
    return 2;
  }

  return RunWindowed(argc, argv);
}
