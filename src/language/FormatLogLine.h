#pragma once
// The display line of one output log record, given the list's last line (none when the list is
// empty). A pure function, so the panel and the command line show exactly the same lines.
#include <optional>
#include <string>
#include <vector>

#include "language/SOutputLine.h"

std::optional<std::string> FormatLogLine(const SOutputLine& record, const std::optional<std::string>& lastLine);

// Appends the display lines of the records to a list of lines, in order.
void AppendDisplayLines(const std::vector<SOutputLine>& records, std::vector<std::string>& lines);
