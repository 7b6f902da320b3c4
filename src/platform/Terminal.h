#pragma once
// Questions on the terminal the program was started from.
#include <string>

namespace qplat {

// Whether standard input is a terminal.
bool InputIsTerminal();
// Shows the prompt on standard error and reads one line from the terminal on standard input
// with echo off (for a password). False when standard input is no terminal or nothing could be
// read; the line comes without its line end.
bool ReadHiddenLine(const std::string& prompt, std::string& line);

}  // namespace qplat
