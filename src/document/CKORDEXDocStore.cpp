// The document store "data.sur": its byte layout, loading rules, start-up and saving.
#include "document/CKORDEXDoc.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"

using namespace qdoc;

namespace {

// Writes the six fields of an item state in a fixed order, four 32-bit values then two 64-bit
// dates, which ReadItemState reads back in the same order.
void WriteItemState(CArchiveWriter& ar, const SItemState& s) {
  ar.WriteI32(s.m_Id);
  ar.WriteI32(s.m_Period);
  ar.WriteI32(s.m_Flag);
  ar.WriteI32(s.m_TimeBasis);
  ar.WriteI64(s.m_FirstDate);
  ar.WriteI64(s.m_SecondDate);
}

bool ReadItemState(CArchiveReader& ar, SItemState& s) {
  // Reads into a temporary so that a short read leaves the caller's state exactly as it was.
  SItemState t;
  if (!ar.ReadI32(t.m_Id) || !ar.ReadI32(t.m_Period) || !ar.ReadI32(t.m_Flag) || !ar.ReadI32(t.m_TimeBasis) ||
      !ar.ReadI64(t.m_FirstDate) || !ar.ReadI64(t.m_SecondDate))
    return false;
  s = t;
  return true;
}

// A history is written as its entry count, then for each entry its string count followed by the
// strings, so an empty history is a single zero.
void WriteHistory(CArchiveWriter& ar, const CPathHistory& h) {
  ar.WriteU32(static_cast<std::uint32_t>(h.Entries().size()));
  for (const auto& entry : h.Entries()) {
    ar.WriteU32(static_cast<std::uint32_t>(entry.size()));
    for (const auto& s : entry) ar.WriteString(s);
  }
}

bool ReadHistory(CArchiveReader& ar, CPathHistory& h) {
  // Entries are appended only once all their strings are read, so a failure keeps the complete
  // entries read so far and drops the partial one.
  h.Clear();
  std::uint32_t count;
  if (!ar.ReadU32(count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t strings;
    if (!ar.ReadU32(strings)) return false;
    CPathHistory::Entry entry;
    for (std::uint32_t k = 0; k < strings; ++k) {
      std::string s;
      if (!ar.ReadString(s)) return false;
      entry.push_back(std::move(s));
    }
    h.Entries().push_back(std::move(entry));
  }
  return true;
}

}  // namespace

void CKORDEXDoc::Serialize(CArchiveWriter& ar) {
  std::lock_guard lock(m_Lock);
  // The header counts are refreshed from the containers before writing, because the reader loops
  // on these counts for sections that carry no count of their own.
  m_StoreHeader.m_ItemStateCount = static_cast<std::uint32_t>(m_ItemStates.size());
  m_StoreHeader.m_ItemCount = static_cast<std::uint32_t>(m_Items.size());
  m_StoreHeader.m_Version = kStoreVersion;
  m_StoreHeader.m_RecentCount = static_cast<std::uint32_t>(m_RecentFiles.size());
  m_StoreHeader.m_BackupCount = static_cast<std::uint32_t>(m_BackupItems.size());

  const SStoreHeader& h = m_StoreHeader;
  ar.WriteU32(h.m_Magic);
  // The reserved bytes are written back as they were held, which keeps whatever a loaded store had
  // in them.
  ar.WriteBytes(h.m_Reserved1.data(), h.m_Reserved1.size());
  ar.WriteU32(h.m_ItemStateCount);
  ar.WriteU32(h.m_ItemCount);
  ar.WriteU32(h.m_Version);
  ar.WriteU32(h.m_RecentCount);
  ar.WriteU32(h.m_BackupCount);
  ar.WriteBytes(h.m_Reserved2.data(), h.m_Reserved2.size());

  // Each section starts with its tag, in the fixed order that the reader checks one by one.
  ar.WriteU32(kTagDriveBar);
  ar.WriteI32(m_DriveBarState);

  ar.WriteU32(kTagPanePaths);
  ar.WriteString(m_LeftPath);
  ar.WriteString(m_RightPath);

  ar.WriteU32(kTagItemStates);
  // No count precedes the states; the reader takes it from the header's m_ItemStateCount.
  for (const SItemState& s : m_ItemStates) WriteItemState(ar, s);

  ar.WriteU32(kTagItems);
  for (const auto& item : m_Items) {
    ar.WriteU32(item->m_StoredIconHandle);
    ar.WriteU32(item->m_Kind);
    WriteItemState(ar, item->m_Criterion);
    ar.WriteI32(item->m_Group);
    // The icon length comes before the stored pointer, and the icon bytes follow the pointer, only
    // when there are any.
    ar.WriteU32(static_cast<std::uint32_t>(item->m_IconData.size()));
    ar.WriteU32(item->m_StoredIconPointer);
    if (!item->m_IconData.empty()) ar.WriteBytes(item->m_IconData.data(), item->m_IconData.size());
    ar.WriteU32(static_cast<std::uint32_t>(item->m_Lines.size()));
    for (const auto& line : item->m_Lines) ar.WriteString(line);
  }

  ar.WriteU32(kTagTransfer);
  // The transfer count is set from the records just before it is written, so header and records
  // agree.
  m_TransferHeader.m_Count = static_cast<std::uint32_t>(m_ChangeRecords.size());
  ar.WriteU32(m_TransferHeader.m_Magic);
  ar.WriteU32(m_TransferHeader.m_TransferId);
  ar.WriteU32(m_TransferHeader.m_Reserved);
  ar.WriteU32(m_TransferHeader.m_Count);
  ar.WriteI64(m_TransferHeader.m_Time);
  m_ChangeRecords.ForEach([&ar](std::string_view s, const SChangeStamp*) {
    ar.WriteString(s);
    return true;
  });

  ar.WriteU32(kTagRecentFiles);
  for (const auto& s : m_RecentFiles) ar.WriteString(s);

  ar.WriteU32(kTagBackups);
  for (const auto& b : m_BackupItems) {
    ar.WriteU32(b->m_Transfer);
    ar.WriteI64(b->m_Time);
    ar.WriteString(b->m_Path);
  }

  ar.WriteU32(kTagDataFolder);
  ar.WriteString(m_DataFolder);

  ar.WriteU32(kTagDestinations);
  // Destinations, histories and marked folders carry their own counts, unlike the recent files and
  // backups above, which rely on the header.
  ar.WriteU32(static_cast<std::uint32_t>(m_RecentDestinations.size()));
  for (const auto& s : m_RecentDestinations) ar.WriteString(s);

  ar.WriteU32(kTagLeftHistory);
  WriteHistory(ar, m_LeftHistory);
  ar.WriteU32(kTagRightHistory);
  WriteHistory(ar, m_RightHistory);

  ar.WriteU32(kTagMarkedDirs);
  ar.WriteU32(static_cast<std::uint32_t>(m_MarkedDirs.size()));
  for (const auto& s : m_MarkedDirs) ar.WriteString(s);

  // The stamps of the records, in the records' order; counted first, so that nothing per
  // record is held beside the image.
  auto stamped = [](std::string_view r, const SChangeStamp* stamp) {
    // A record is stamped only when it has a stamp, is longer than kChangePathOffset and begins
    // with the five characters of kChangePrefix.
    return stamp && r.size() > kChangePathOffset && r.compare(0, 5, kChangePrefix) == 0;
  };
  std::uint32_t count = 0;
  m_ChangeRecords.ForEach([&](std::string_view r, const SChangeStamp* stamp) {
    count += stamped(r, stamp);
    return true;
  });
  // Without stamped records no tag is written, so the reader finds the end of data where it looks
  // for the optional section.
  if (count == 0) return;  // the store ends as it always did
  ar.WriteU32(kTagChangeStamps);
  ar.WriteU32(count);
  m_ChangeRecords.ForEach([&](std::string_view r, const SChangeStamp* stamp) {
    if (!stamped(r, stamp)) return true;
    // Only the path after the prefix is written, and the reader matches stamps to records by that
    // path.
    ar.WriteString(r.substr(kChangePathOffset));
    ar.WriteU64(stamp->m_Size);
    ar.WriteI64(stamp->m_Time);
    return true;
  });
}

int CKORDEXDoc::Serialize(CArchiveReader& ar) {
  std::lock_guard lock(m_Lock);
  // Everything is reset before reading, so whatever is taken comes from this image alone, even
  // when loading stops early.
  ResetStore();

  SStoreHeader h;
  if (!ar.ReadU32(h.m_Magic) || !ar.ReadBytes(h.m_Reserved1.data(), h.m_Reserved1.size()) ||
      !ar.ReadU32(h.m_ItemStateCount) || !ar.ReadU32(h.m_ItemCount) || !ar.ReadU32(h.m_Version) ||
      !ar.ReadU32(h.m_RecentCount) || !ar.ReadU32(h.m_BackupCount) ||
      !ar.ReadBytes(h.m_Reserved2.data(), h.m_Reserved2.size())) {
    // Too short even for a header: nothing of it is taken.
    return kLoadTruncated;
  }
  // A foreign header is not taken over: saving it back would make the next start
  // ignore the whole store.
  if (h.m_Magic != kStoreMagic) return kLoadBadMagic;
  // The header is taken only after its magic matches; a header that is too short or foreign leaves
  // the reset values in place.
  m_StoreHeader = h;

  // Reads a section's tag: 0 when it matches, else the outcome that ends loading.
  auto tag = [&ar](std::uint32_t expected) -> int {
    std::uint32_t t;
    if (!ar.ReadU32(t)) return kLoadTruncated;
    return t == expected ? kLoadOk : kLoadTagMismatch;
  };

  std::uint32_t first;
  if (!ar.ReadU32(first)) return kLoadTruncated;
  if (first != kTagDriveBar) {
    // The store is reset again before the mismatch is reported.
    ResetStore();
    return kLoadBadFirstTag;
  }
  if (!ar.ReadI32(m_DriveBarState)) return kLoadTruncated;

  if (int r = tag(kTagPanePaths)) return r;
  {
    std::string left, right;
    if (!ar.ReadString(left)) return kLoadTruncated;
    // The left path is kept before the right one is read, so a store cut off between them keeps
    // its new left path.
    m_LeftPath = std::move(left);
    if (!ar.ReadString(right)) return kLoadTruncated;
    m_RightPath = std::move(right);
  }

  if (int r = tag(kTagItemStates)) return r;
  for (std::uint32_t i = 0; i < h.m_ItemStateCount; ++i) {
    SItemState s;
    if (!ReadItemState(ar, s)) return kLoadTruncated;
    // Existing slots are overwritten and further ones appended; with 5 held and a header count of
    // 3, the first three are replaced and the trim below drops the other two.
    if (i < m_ItemStates.size()) m_ItemStates[i] = s;
    else m_ItemStates.push_back(s);
  }
  // A failed read returns before this trim, so older states beyond the last one read are kept.
  if (m_ItemStates.size() > h.m_ItemStateCount) m_ItemStates.resize(h.m_ItemStateCount);

  if (int r = tag(kTagItems)) return r;
  for (std::uint32_t i = 0; i < h.m_ItemCount; ++i) {
    auto item = std::make_unique<SItem>();
    std::int32_t group, iconLength;
    // The group stored in the file is read only to move past it; every loaded item gets group -2
    // instead.
    if (!ar.ReadU32(item->m_StoredIconHandle) || !ar.ReadU32(item->m_Kind) || !ReadItemState(ar, item->m_Criterion) ||
        !ar.ReadI32(group) || !ar.ReadI32(iconLength) || !ar.ReadU32(item->m_StoredIconPointer))
      return kLoadTruncated;
    // A zero or negative length means the item has no icon bytes.
    if (iconLength > 0) {
      // Checked before allocating: a hostile length must not allocate more than the file holds.
      if (static_cast<std::uint32_t>(iconLength) > ar.Remaining()) return kLoadTruncated;
      item->m_IconData.resize(static_cast<std::size_t>(iconLength));
      ar.ReadBytes(item->m_IconData.data(), item->m_IconData.size());
    }
    std::uint32_t lines;
    if (!ar.ReadU32(lines)) return kLoadTruncated;
    for (std::uint32_t k = 0; k < lines; ++k) {
      std::string line;
      if (!ar.ReadString(line)) return kLoadTruncated;
      item->m_Lines.push_back(std::move(line));
    }
    item->m_Group = -2;
    // An item is added only once all its fields and lines are read.
    m_Items.push_back(std::move(item));
  }

  if (int r = tag(kTagTransfer)) return r;
  {
    STransferHeader t;
    if (!ar.ReadU32(t.m_Magic) || !ar.ReadU32(t.m_TransferId) || !ar.ReadU32(t.m_Reserved) || !ar.ReadU32(t.m_Count) ||
        !ar.ReadI64(t.m_Time))
      return kLoadTruncated;
    m_TransferHeader = t;
    for (std::uint32_t i = 0; i < t.m_Count; ++i) {
      std::string s;
      if (!ar.ReadString(s)) return kLoadTruncated;
      // Records are added in file order, which is the order the stamp section relies on.
      m_ChangeRecords.push_back(s);
    }
  }

  if (int r = tag(kTagRecentFiles)) return r;
  for (std::uint32_t i = 0; i < h.m_RecentCount; ++i) {
    std::string s;
    if (!ar.ReadString(s)) return kLoadTruncated;
    m_RecentFiles.push_back(std::move(s));
  }

  if (int r = tag(kTagBackups)) return r;
  for (std::uint32_t i = 0; i < h.m_BackupCount; ++i) {
    auto b = std::make_unique<SBackupItem>();
    if (!ar.ReadU32(b->m_Transfer) || !ar.ReadI64(b->m_Time) || !ar.ReadString(b->m_Path)) return kLoadTruncated;
    m_BackupItems.push_back(std::move(b));
  }

  if (int r = tag(kTagDataFolder)) return r;
  {
    std::string folder;
    if (!ar.ReadString(folder)) return kLoadTruncated;
    m_DataFolder = std::move(folder);
  }

  if (int r = tag(kTagDestinations)) return r;
  {
    std::uint32_t count;
    if (!ar.ReadU32(count)) return kLoadTruncated;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string s;
      if (!ar.ReadString(s)) return kLoadTruncated;
      m_RecentDestinations.push_back(std::move(s));
    }
  }

  if (int r = tag(kTagLeftHistory)) return r;
  if (!ReadHistory(ar, m_LeftHistory)) return kLoadTruncated;
  if (int r = tag(kTagRightHistory)) return r;
  if (!ReadHistory(ar, m_RightHistory)) return kLoadTruncated;

  if (int r = tag(kTagMarkedDirs)) return r;
  m_MarkedDirs.clear();
  {
    std::uint32_t count;
    if (!ar.ReadU32(count)) return kLoadTruncated;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string s;
      if (!ar.ReadString(s)) return kLoadTruncated;
      m_MarkedDirs.push_back(std::move(s));
    }
  }

  // Stores of before end here; anything after them that is not this section is left alone, as
  // it always was.
  std::uint32_t stampsTag;
  // Any other four bytes here count as the end of an older store; they have already been consumed
  // but are otherwise ignored.
  if (ar.Remaining() == 0 || !ar.ReadU32(stampsTag) || stampsTag != kTagChangeStamps) return kLoadOk;
  {
    std::uint32_t count;
    if (!ar.ReadU32(count)) return kLoadTruncated;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string path;
      SChangeStamp stamp;
      if (!ar.ReadString(path) || !ar.ReadU64(stamp.m_Size) || !ar.ReadI64(stamp.m_Time)) return kLoadTruncated;
      // Stamps are matched to records by path, with letter case compared according to the
      // document's path style.
      m_ChangeRecords.SetStamps(path, m_PathStyle.ignoreCase, stamp);
    }
  }
  return kLoadOk;
}

// Builds the whole image in memory, unlike WriteStore, which streams it.
std::string CKORDEXDoc::StoreBytes() {
  CArchiveWriter ar;
  Serialize(ar);
  return ar.Take();
}

// Unlike LoadStore, this leaves m_LastLoadStatus and the current contents untouched before
// loading.
int CKORDEXDoc::LoadStoreBytes(std::string_view data) {
  CArchiveReader ar(data);
  return Serialize(ar);
}

int CKORDEXDoc::LoadStore(const std::string& path) {
  // Serialize and DeleteContents lock m_Lock again on this same thread, so the lock must allow
  // recursive locking.
  std::lock_guard lock(m_Lock);
  std::string data;
  if (path.empty()) {
    // An empty path leaves the current contents untouched and reports that no store file exists.
    m_LastLoadStatus = kLoadNoFile;
    return m_LastLoadStatus;
  }
  if (const int rc = qplat::ReadWholeFile(path, data); rc != 0) {
    // There but unreadable counts as damaged: the next save must not replace it unseen.
    m_LastLoadStatus = rc == qplat::kErrFileNotFound || rc == qplat::kErrPathNotFound ? kLoadNoFile : kLoadTruncated;
    return m_LastLoadStatus;
  }
  // Contents are cleared only after the file has been read in full, so a read failure keeps the
  // document as it was.
  DeleteContents();
  m_LastLoadStatus = LoadStoreBytes(data);
  return m_LastLoadStatus;
}

int CKORDEXDoc::WriteStore(const std::string& path) {
  std::lock_guard lock(m_Lock);
  // No temporary file is opened for an empty path, and the existing store is left as it is.
  if (path.empty()) return qplat::kErrPathNotFound;
  // The image goes to the file as it is made: the records of a large transfer are not held
  // a second time.
  qplat::CAtomicFile file;
  if (const int rc = file.Open(path)) return rc;
  int error = qplat::kErrNone;
  // The callback records the first write error, so a failed Flush can report which error stopped
  // the write.
  CArchiveWriter ar([&file, &error](std::string_view piece) { return (error = file.Write(piece)) == qplat::kErrNone; });
  // room for a piece and some at once, so that the buffer does not grow to twice a piece
  ar.Reserve(CArchiveWriter::kPieceBytes + CArchiveWriter::kPieceBytes / 8);
  // Any earlier read error is taken and discarded, so only a failure during this Serialize stops
  // the commit.
  m_ChangeRecords.TakeReadError();
  Serialize(ar);
  if (!ar.Flush()) return error;
  // records that could not be read back would be missing from it: the old store stays
  if (const int rc = m_ChangeRecords.TakeReadError()) return rc;
  // The store file is replaced only here, so every early return above leaves the previous store in
  // place.
  return file.Commit();
}

// Clears the document, adds the default sources, then loads the store if its file exists,
// reporting damage by a notice instead of failing.
bool CKORDEXDoc::OnNewDocument() {
  {
    std::lock_guard lock(m_Lock);
    DeleteContents();
    m_Modified = false;
    AddDefaultSources();
    m_LastLoadStatus = kLoadNoFile;
    if (!m_StorePath.empty() && qplat::IsFile(m_StorePath)) {
      LoadStore(m_StorePath);
      // Loading fills the document, but the document still matches its file, so it is marked
      // unmodified.
      m_Modified = false;
      // A store not read whole would lose the rest at the next save: it goes aside first,
      // and what was read stays.
      if (m_LastLoadStatus != kLoadOk && m_LastLoadStatus != kLoadNoFile) {
        m_DamagedStoreCopy = qplat::KeepAsideDamaged(m_StorePath);
        AddNotice(m_DamagedStoreCopy.empty()
                      ? "The store " + m_StorePath + " cannot be read whole, and it cannot be kept aside."
                      : "The store " + m_StorePath + " could not be read whole; it was kept as " + m_DamagedStoreCopy +
                            " and a new one will be written.");
      }
    }
    const std::string& history = m_HistoryRecords.File().KeptAside();
    // The history notice is given only once for each document, even if this runs again.
    if (!history.empty() && !m_HistoryNoticed) {
      m_HistoryNoticed = true;
      AddNotice("The history file could not be read whole; it was kept as " + history + ".");
    }
  }
  // The callback runs outside the locked block, after the store and notices are in place.
  if (m_OnStoreLoaded) m_OnStoreLoaded();
  m_Loaded = 1;
  return true;
}

std::vector<std::string> CKORDEXDoc::TakeNotices() {
  std::lock_guard lock(m_Lock);
  std::vector<std::string> out;
  out.swap(m_Notices);
  return out;
}

void CKORDEXDoc::AddNotice(std::string text) {
  // With a handler set, notices are delivered at once without taking the lock; otherwise they are
  // queued until TakeNotices swaps them out.
  if (NoticeHandler()) {
    NoticeHandler()(text);
    return;
  }
  std::lock_guard lock(m_Lock);
  m_Notices.push_back(std::move(text));
}

std::function<void(const std::string&)>& CKORDEXDoc::NoticeHandler() {
  // A single function-local handler is shared by every document.
  static std::function<void(const std::string&)> handler;
  return handler;
}

bool CKORDEXDoc::SaveModified() {
  std::lock_guard lock(m_Lock);
  // The pane paths are taken from each history's current entry, or left empty when that entry has
  // no value.
  m_LeftPath = m_LeftHistory.Go(0, false).value_or(std::string());
  m_RightPath = m_RightHistory.Go(0, false).value_or(std::string());
  m_Modified = true;
  // On failure m_Modified stays true and the error is kept in m_LastSaveError; the method returns
  // true either way.
  m_LastSaveError = WriteStore(m_StorePath);
  if (m_LastSaveError == 0) m_Modified = false;
  return true;
}

void CKORDEXDoc::DeleteContents() {
  std::lock_guard lock(m_Lock);
  // With no results the method returns before ResetStore, so store data stays until Serialize
  // resets it when loading.
  if (m_Results.empty()) return;
  m_Groups.clear();
  m_Results.clear();
  m_ResultCount = 0;
  m_ResultBytes = 0;
  ForgetResultIndex();
  m_GroupKinds.clear();
  m_Memberships.clear();
  m_IconNames.clear();
  ResetStore();
  m_Selection.clear();
}
