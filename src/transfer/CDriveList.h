#pragma once
// The drive bar's buttons: one per removable drive, or one for the data folder when there is
// none; their states as drives arrive, are ejected or are pulled out. Plain logic over the
// platform's drive facility, so that a double can play the drives.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Drives.h"

namespace qtransfer {

struct SDriveButton {
  std::uint64_t total = 0;
  std::uint64_t free = 0;
  int kind = 0;   // kKindDrive, or kKindFolder for the data folder
  int state = 0;  // kButtonPresent, kButtonEjected
  std::string root;
  std::string caption;
  qplat::SDriveInfo info;  // the drive as last seen
};

enum class EDriveEvent { Arrived, Ejected, PulledOut, Removed };

struct SDriveNotice {
  EDriveEvent event;
  std::string root;
  std::string text;
};

class CDriveList {
 public:
  CDriveList(qplat::IDriveFacility& drives, std::string dataFolder);

  // Builds the buttons afresh from the drives present (no notices).
  void Rescan();
  // After a change of volumes or devices: brings the buttons up to date and says what happened.
  std::vector<SDriveNotice> Update();

  const std::vector<SDriveButton>& Buttons() const { return m_Buttons; }
  int Selected() const { return m_Selected; }
  // Selects a button; false for an index out of range.
  bool Select(int index);
  const SDriveButton* SelectedButton() const;
  // Re-reads the space of a button's root (after a transfer, an eject).
  void Refresh(int index);
  // The selected drive's info text ("" when none).
  std::string InfoText() const;
  // Tooltips of "Copy to" and "Safety Eject" for the selected drive.
  std::string CopyTip() const;
  std::string EjectTip() const;

  // The bar ejected this drive itself: when its device goes afterwards, that is no pulling out.
  void NoteEjectedByUs(const std::string& root);

 private:
  void AddOrUpdate(const qplat::SDriveInfo& d, int kind);
  void EnsureFolderButton();

  qplat::IDriveFacility& m_Drives;
  std::string m_DataFolder;
  std::vector<SDriveButton> m_Buttons;
  std::vector<std::string> m_EjectedByUs;
  int m_Selected = 0;
};

}  // namespace qtransfer
