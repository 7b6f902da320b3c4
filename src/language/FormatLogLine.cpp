/*
 * FormatLogLine maps a record's category (its type masked with kLogCategoryMask, which drops any
 * depth) to one display line. A record may be shown as is, behind an arrow prefix, with an outcome
 * appended, or not at all. AppendDisplayLines feeds each record the current last line, so one
 * record's line shapes the next one's.
 */
#include "language/FormatLogLine.h"

#include "language/LanguageConstants.h"

using namespace qlang;

namespace {
constexpr const char* kPrefix = "        --> ";
constexpr const char* kErrorPrefix = "                --> Error message: ";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

std::optional<std::string> FormatLogLine(const SOutputLine& record, const std::optional<std::string>& lastLine) {
  const int category = record.type & kLogCategoryMask;
  switch (category) {
    // kLogPending (0x8100) masks to 0x100, so pending lines are shown as they are.
    case 0x100: return record.text;
    case kLogAlias:
    case kLogPane:
    case kLogStarted:
    case kLogEcho: return kPrefix + record.text;
    case kLogCompleted:
    case kLogFailed: {
      const std::string outcome = category == kLogCompleted ? " -> Completed." : " -> Fail!";
      const std::size_t n = record.text.size();
      // Right under the pending line of the typed command the outcome alone is shown.
      if (lastLine && EndsWith(*lastLine, " ...") && lastLine->size() >= n + 4 && lastLine->size() <= n + 6)
        return "  " + outcome;
      return kPrefix + record.text + outcome;
    }
    case kLogError: return kErrorPrefix + record.text;
    // Execute, parameter and entry records, among others, produce no line.
    default: return std::nullopt;
  }
}

void AppendDisplayLines(const std::vector<SOutputLine>& records, std::vector<std::string>& lines) {
  for (const SOutputLine& r : records) {
    // Takes the list's last line as it stands after the previous records of this batch have been
    // appended.
    std::optional<std::string> last;
    if (!lines.empty()) last = lines.back();
    if (auto line = FormatLogLine(r, last)) lines.push_back(std::move(*line));
  }
}
