/*
 * Builds what the decision dialog and the command line show for one failed copy record. MakeRow
 * proposes a decision, and AllowedTexts lists the choices. ButtonDecision and DecisionOfText map
 * buttons and texts back to decision numbers. SidesText describes both files as they are on disk
 * now. Every member is static and keeps no state. Texts and numbers meet only through
 * DecisionText, so each decision in kDecOverwrite..kDecBackupFolder needs a text of its own for
 * DecisionOfText to find it.
 */
#include "copyengine/CCopyAskRows.h"

#include "copyengine/CopyConstants.h"
#include "document/CFileInfo.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <cstdio>

using namespace qcopy;

bool CCopyAskRows::IsDriveSide(const SCopyResult& r) { return (r.m_Kind & kKindToDrive) != 0; }

bool CCopyAskRows::IsFolderExists(const SCopyResult& r) {
  return r.m_Error == kErrFolderExists && r.m_Item && r.m_Item->IsFolder();
}

SCopyAskRow CCopyAskRows::MakeRow(const SCopyResult& r) {
  SCopyAskRow row;
  // The low four bits of m_Kind pick the direction. Side 1 names the source ("Copy to Mobile"),
  // sides 2 and 3 name the target ("Copy to PC"), and any other value leaves m_Process empty.
  const int side = r.m_Kind & 0xF;
  if (r.m_Item) {
    if (side == 1) row.m_Process = "Copy to Mobile " + r.m_Item->m_Path;
    else if (side == 2 || side == 3) row.m_Process = "Copy to PC " + r.m_Item->m_SecondPath;
  }
  row.m_Information = r.m_Message;
  if (r.m_Error == qplat::kErrFileExists) {
    row.m_State = DecisionText(kDecOverwrite);
    // An existing file gets Overwrite by default. When the comparison is Older, it proposes Ignore
    // and says the target is newer. When it is Newer on side 3, it proposes the restorable
    // overwrite.
    if (r.m_Compare == kCompareOlder) {
      row.m_State = DecisionText(kDecIgnore);
      row.m_Information = kTextTargetNewer;
    } else if (r.m_Compare == kCompareSame) {
      row.m_Information = kTextTargetSame;
    } else if (r.m_Compare == kCompareNewer) {
      row.m_Information = kTextTargetOlder;
      if (side == 3) row.m_State = DecisionText(kDecOverwriteRestorable);
    }
  } else if (IsFolderExists(r)) {
    // The trailing '/' marks the row as a folder; it is added once and never to an empty process
    // text.
    if (!row.m_Process.empty() && row.m_Process.back() != '/') row.m_Process += '/';
    row.m_State = DecisionText(kDecUpdates);
  } else if (r.m_Error == kErrFolderExists) {
    // A folder-exists error whose item is missing or is not a folder is proposed like a file
    // conflict.
    row.m_State = DecisionText(kDecOverwrite);
  } else {
    row.m_State = DecisionText(kDecRetry);
  }
  return row;
}

std::vector<std::string> CCopyAskRows::AllowedTexts(const SCopyResult& r) {
  std::vector<std::string> out;
  // The restorable overwrite and the folder backup are offered only on the computer side, that is,
  // when the kKindToDrive bit is clear.
  const bool computer = !IsDriveSide(r);
  if (r.m_Error == qplat::kErrFileExists || (r.m_Error == kErrFolderExists && !IsFolderExists(r))) {
    if (computer) out.emplace_back(DecisionText(kDecOverwriteRestorable));
    out.emplace_back(DecisionText(kDecOverwrite));
  } else if (IsFolderExists(r)) {
    out.emplace_back(DecisionText(kDecUpdates));
    if (computer) out.emplace_back(DecisionText(kDecBackupFolder));
  }
  // Retry and Ignore end every list, so a record with any other error gets just these two.
  out.emplace_back(DecisionText(kDecRetry));
  out.emplace_back(DecisionText(kDecIgnore));
  return out;
}

int CCopyAskRows::ButtonDecision(const SCopyResult& r, int decision) {
  // Buttons are shared by files and folders, so a folder that already exists turns Overwrite into
  // Updates and the restorable overwrite into the folder backup.
  if (IsFolderExists(r)) {
    if (decision == kDecOverwrite) return kDecUpdates;
    if (decision == kDecOverwriteRestorable) return kDecBackupFolder;
  }
  return decision;
}

int CCopyAskRows::DecisionOfText(const std::string& text) {
  // Scans every decision from kDecOverwrite to kDecBackupFolder; the value one past the range
  // means the text names no decision.
  for (int d = kDecOverwrite; d <= kDecBackupFolder; ++d)
    if (text == DecisionText(d)) return d;
  return kDecBackupFolder + 1;
}

namespace {

std::string SideText(const std::string& path) {
  qplat::SFileData d;
  // An empty path or a failed lookup both read "missing", so a target not made yet shows as such.
  if (path.empty() || qplat::GetFileData(path, d) != qplat::kErrNone) return "missing";
  const qplat::SLocalTime t = qplat::ToLocalTime(qplat::UnixFromFileTime(d.lastWriteTime));
  // lastWriteTime counts 100 ns ticks, and the remainder of a division by 10,000,000 gives the
  // fraction of a second. Adding 10,000,000 and taking the remainder again keeps it non-negative
  // for times before the epoch: -3 becomes 9,999,997.
  const long long ticks = ((d.lastWriteTime % 10000000) + 10000000) % 10000000;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%07lld", t.year, t.month, t.day, t.hour, t.minute,
                t.second, ticks);
  if (d.IsFolder()) return std::string("folder, ") + buf;
  return std::to_string(d.size) + " bytes, " + buf;
}

}  // namespace

std::string CCopyAskRows::SidesText(const SCopyResult& r) {
  // A record without an item has no sides to show, so the text is empty.
  if (!r.m_Item) return {};
  return "source: " + SideText(r.m_Item->m_Path) + "; target: " + SideText(r.m_Item->m_SecondPath);
}
