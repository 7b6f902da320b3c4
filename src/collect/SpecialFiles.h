#pragma once
// What the "Special files" dialog does to the document's child-selection list, apart
// from its windows: the rows it shows, the row its "Add" makes, and the rewrite on OK.
#include <string>
#include <vector>

class CKORDEXDoc;

namespace qcollect {

struct SSpecialFileRow {
  std::string m_Constraint;  // "Specify" or "Ignore"
  std::string m_Path;
};

// One row per entry of the child-selection list, in its order.
std::vector<SSpecialFileRow> SpecialFileRows(CKORDEXDoc& doc);
// The row "Add" appends for the entry dialog's constraint index (0 "Ignore", else "Specify").
SSpecialFileRow SpecialFileRowFor(int constraintIndex, const std::string& path);
// OK: the list is emptied and rebuilt from the rows through SetSelection, so rows whose
// path does not exist are dropped and overlapping rows merge.
void ApplySpecialFileRows(CKORDEXDoc& doc, const std::vector<SSpecialFileRow>& rows);

}  // namespace qcollect
