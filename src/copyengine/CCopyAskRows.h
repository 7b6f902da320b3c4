#pragma once
// What the decision dialog shows for a failed record and which decisions it allows:
// logic shared by the dialog and the command line.
#include <string>
#include <vector>

#include "copyengine/SCopyResult.h"

struct SCopyAskRow {
  std::string m_Process;      // "Copy to PC <target>" / "Copy to Mobile <source>"
  std::string m_State;        // the proposed decision's text
  std::string m_Information;  // the record's message, or the comparison's text
};

class CCopyAskRows {
 public:
  static SCopyAskRow MakeRow(const SCopyResult& result);
  // Decision texts offered for a record, in the drop-down's order.
  static std::vector<std::string> AllowedTexts(const SCopyResult& result);
  // The decision a button sets for a record (1100 becomes 1104 and 1101 becomes 1105
  // for a folder that failed with 183).
  static int ButtonDecision(const SCopyResult& result, int decision);
  // The decision number of a text, or 1106 when it names none.
  static int DecisionOfText(const std::string& text);
  static bool IsFolderExists(const SCopyResult& result);
  // Both sides of a conflict as they are now: "source: 5 bytes, 2024-03-05 12:00:00.1234567;
  // target: 3 bytes, 2024-03-04 09:30:00.0000000" (local time, to the file system's 100 ns).
  static std::string SidesText(const SCopyResult& result);
  static bool IsDriveSide(const SCopyResult& result);
};
