/*
 * Reads one line from a terminal with echo turned off, then restores the terminal's settings.
 */
#include "platform/Terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qplat {

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool ReadHiddenLine(const std::string& prompt, std::string& line) {
  line.clear();
  if (!InputIsTerminal()) return false;
  // Echo goes off before the prompt shows, so nothing typed after it is ever echoed.
  struct termios old {};
  // If the settings cannot be read, echo is left on and the line is still read.
  const bool saved = tcgetattr(STDIN_FILENO, &old) == 0;
  if (saved) {
    struct termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // ECHONL still echoes the newline, so the cursor moves past the prompt.
    quiet.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  bool got = false;
  for (;;) {
    char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    // A read broken by a signal is retried; end of input or an error ends the line.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got = true;
    if (c == '\n') break;
    line.push_back(c);
  }
  if (saved) tcsetattr(STDIN_FILENO, TCSANOW, &old);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // True when any byte came in, so a bare Enter returns true with an empty line; false when input
  // ends at once.
  return got;
}

}  // namespace qplat
