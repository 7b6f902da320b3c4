/*
 * Keeps the list of drive buttons: one for each reported drive whose space can be read, or, when
 * there is none, one for the data folder. Rescan rebuilds the list outright. Update compares it
 * with the drives now reported, keeps ejected volumes whose device is still attached, drops the
 * rest and returns a notice for each change. NoteEjectedByUs records roots ejected from here, so
 * their later disappearance raises no pulled-out warning. The selection is an index kept on the
 * same root across updates and clamped when the list shrinks.
 */
#include "transfer/CDriveList.h"

#include <algorithm>

#include "transfer/DriveTexts.h"
#include "transfer/TransferConstants.h"

namespace qtransfer {

CDriveList::CDriveList(qplat::IDriveFacility& drives, std::string dataFolder)
    : m_Drives(drives), m_DataFolder(std::move(dataFolder)) {}

void CDriveList::AddOrUpdate(const qplat::SDriveInfo& d, int kind) {
  std::uint64_t freeBytes = 0, total = 0;
  // a drive whose space cannot be read gets no button
  if (m_Drives.Space(d.root, freeBytes, total) != 0 || total == 0) return;
  // Buttons are matched by root. A match is overwritten in place and set present, so a button that
  // was ejected becomes usable again.
  auto it = std::find_if(m_Buttons.begin(), m_Buttons.end(), [&](const SDriveButton& b) { return b.root == d.root; });
  if (it == m_Buttons.end()) {
    m_Buttons.push_back({});
    it = m_Buttons.end() - 1;
  }
  it->root = d.root;
  it->kind = kind;
  it->total = total;
  it->free = freeBytes;
  it->state = kButtonPresent;
  it->info = d;
  // Drives are captioned by their label, falling back to the root.
  it->caption = kind == kKindFolder ? kTextFolder : (d.label.empty() ? d.root : d.label);
}

void CDriveList::EnsureFolderButton() {
  const bool anyDrive =
      std::any_of(m_Buttons.begin(), m_Buttons.end(), [](const SDriveButton& b) { return b.kind == kKindDrive; });
  // The folder button goes as soon as any drive exists. It is added only when the list is wholly
  // empty and a data folder is known, and AddOrUpdate still leaves it out if the folder's space
  // cannot be read.
  if (anyDrive) {
    m_Buttons.erase(
        std::remove_if(m_Buttons.begin(), m_Buttons.end(), [](const SDriveButton& b) { return b.kind == kKindFolder; }),
        m_Buttons.end());
  } else if (m_Buttons.empty() && !m_DataFolder.empty()) {
    qplat::SDriveInfo folder;
    folder.root = m_DataFolder;
    folder.label = kTextFolder;
    AddOrUpdate(folder, kKindFolder);
  }
  // An index past the end moves to the last button, or to 0 on an empty list.
  if (m_Selected >= int(m_Buttons.size())) m_Selected = m_Buttons.empty() ? 0 : int(m_Buttons.size()) - 1;
}

void CDriveList::Rescan() {
  m_Buttons.clear();
  for (const qplat::SDriveInfo& d : m_Drives.Drives()) AddOrUpdate(d, kKindDrive);
  EnsureFolderButton();
}

std::vector<SDriveNotice> CDriveList::Update() {
  std::vector<SDriveNotice> notices;
  const std::vector<qplat::SDriveInfo> now = m_Drives.Drives();
  auto present = [&](const std::string& root) {
    return std::any_of(now.begin(), now.end(), [&](const qplat::SDriveInfo& d) { return d.root == root; });
  };
  const std::string selectedRoot = SelectedButton() ? SelectedButton()->root : std::string();
  std::vector<SDriveButton> kept;
  for (SDriveButton& b : m_Buttons) {
    if (b.kind != kKindDrive) {
      kept.push_back(b);
      continue;
    }
    if (present(b.root)) {
      kept.push_back(b);
      continue;
    }
    const bool byUs = std::find(m_EjectedByUs.begin(), m_EjectedByUs.end(), b.root) != m_EjectedByUs.end();
    // A drive whose volume left while its device stayed attached is kept as ejected, and its
    // notice is given only on the first such update.
    if (m_Drives.DeviceAttached(b.info.deviceId)) {
      // the volume is gone, its device is still there: ejected, and can be mounted again
      if (b.state != kButtonEjected)
        notices.push_back({EDriveEvent::Ejected, b.root, b.caption + " can be taken out safely."});
      b.state = kButtonEjected;
      kept.push_back(b);
    } else if (byUs || b.state == kButtonEjected) {
      notices.push_back({EDriveEvent::Removed, b.root, std::string()});
    } else {
      notices.push_back({EDriveEvent::PulledOut, b.root, kTextPulledOut});
    }
  }
  m_Buttons = std::move(kept);
  for (const qplat::SDriveInfo& d : now) {
    auto it = std::find_if(m_Buttons.begin(), m_Buttons.end(), [&](const SDriveButton& b) { return b.root == d.root; });
    // A root not listed before, or one coming back from ejection, counts as arrived and is cleared
    // from the ejected-by-us list.
    const bool isNew = it == m_Buttons.end() || it->state == kButtonEjected;
    AddOrUpdate(d, kKindDrive);
    if (isNew) {
      m_EjectedByUs.erase(std::remove(m_EjectedByUs.begin(), m_EjectedByUs.end(), d.root), m_EjectedByUs.end());
      notices.push_back({EDriveEvent::Arrived, d.root,
                         (d.label.empty() ? d.root : d.label) + " is ready for transfers (" + d.root + ")."});
    }
  }
  EnsureFolderButton();
  // the selection stays with its drive where that drive is still listed
  for (std::size_t i = 0; i < m_Buttons.size(); ++i)
    if (m_Buttons[i].root == selectedRoot) m_Selected = int(i);
  return notices;
}

bool CDriveList::Select(int index) {
  if (index < 0 || index >= int(m_Buttons.size()) || m_Buttons[std::size_t(index)].state == kButtonGone) return false;
  m_Selected = index;
  return true;
}

const SDriveButton* CDriveList::SelectedButton() const {
  if (m_Selected < 0 || m_Selected >= int(m_Buttons.size())) return nullptr;
  return &m_Buttons[std::size_t(m_Selected)];
}

void CDriveList::Refresh(int index) {
  if (index < 0 || index >= int(m_Buttons.size())) return;
  SDriveButton& b = m_Buttons[std::size_t(index)];
  // An ejected volume has no mounted root to measure; a failed read keeps the previous figures.
  if (b.state == kButtonEjected) return;
  std::uint64_t f = 0, t = 0;
  if (m_Drives.Space(b.root, f, t) == 0 && t > 0) {
    b.free = f;
    b.total = t;
  }
}

std::string CDriveList::InfoText() const {
  const SDriveButton* b = SelectedButton();
  if (!b) return {};
  std::string name = b->kind == kKindFolder ? b->root : b->caption + " (" + b->root + ")";
  if (b->state == kButtonEjected) return name + "    ejected: press Safety Eject to mount it again";
  return DriveInfoText(name, b->free, b->total);
}

std::string CDriveList::CopyTip() const {
  const SDriveButton* b = SelectedButton();
  return b ? kTextCopyTo + b->root : std::string();
}

std::string CDriveList::EjectTip() const {
  const SDriveButton* b = SelectedButton();
  return b ? kTextSafelyRemove + b->root : std::string();
}

// Update reads this list when this root's device disappears, and gives a textless Removed notice
// instead of PulledOut.
void CDriveList::NoteEjectedByUs(const std::string& root) { m_EjectedByUs.push_back(root); }

}  // namespace qtransfer
