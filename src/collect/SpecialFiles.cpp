#include "collect/SpecialFiles.h"

#include "collect/CollectConstants.h"
#include "document/CKORDEXDoc.h"

namespace qcollect {

std::vector<SSpecialFileRow> SpecialFileRows(CKORDEXDoc& doc) {
  std::lock_guard lock(doc.Lock());
  std::vector<SSpecialFileRow> rows;
  for (auto& e : doc.m_Selection) rows.push_back({e->m_Tag != 0 ? kConstraintSpecify : kConstraintIgnore, e->m_Path});
  return rows;
}

SSpecialFileRow SpecialFileRowFor(int constraintIndex, const std::string& path) {
  return {constraintIndex == 0 ? kConstraintIgnore : kConstraintSpecify, path};
}

void ApplySpecialFileRows(CKORDEXDoc& doc, const std::vector<SSpecialFileRow>& rows) {
  // One lock for the whole rewrite, so the copy worker never sees it half done.
  std::lock_guard lock(doc.Lock());
  doc.m_Selection.clear();
  for (auto& row : rows) doc.SetSelection(row.m_Path, row.m_Constraint == kConstraintSpecify ? 1 : 0);
}

}  // namespace qcollect
