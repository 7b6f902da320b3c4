#include "document/CKORDEXDoc.h"

#include <atomic>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"
#include "platform/SpecialFolders.h"

using namespace qdoc;

namespace {

std::atomic<CKORDEXDoc*> g_CurrentDoc{nullptr};

// The kind names shown for the predefined sources (kind 5 has none).
constexpr const char* kKindNameTexts[4] = {"Recent Fields", "Microsoft Office", "Favorites", "Mail"};
constexpr std::int32_t kDefaultKinds[5] = {kKindRecentFiles, kKindOffice, kKindFavorites, kKindMail,
                                           kKindRegistry};

}  // namespace

CKORDEXDoc::CKORDEXDoc() { Init(qplat::DataFolder()); }

CKORDEXDoc::CKORDEXDoc(const std::string& dataFolder) { Init(dataFolder); }

CKORDEXDoc::~CKORDEXDoc() {
  CKORDEXDoc* self = this;
  g_CurrentDoc.compare_exchange_strong(self, nullptr);
}

CKORDEXDoc* CKORDEXDoc::Current() { return g_CurrentDoc.load(); }

void CKORDEXDoc::Init(const std::string& dataFolder) {
  for (int i = 0; i < kHotKeyCount; ++i) m_HotKeys[i] = kDefaultHotKeys[i];
  m_DataFolder = dataFolder;
  if (!dataFolder.empty()) {
    qplat::CreateFolderTree(dataFolder);
    m_StorePath = qplat::JoinPath(dataFolder, kStoreFileName);
    m_AliasFilePath = qplat::JoinPath(dataFolder, kAliasFileName);
    m_ArchivePath = qplat::JoinPath(dataFolder, kArchiveFileName);
    m_HistoryRecords.Open(dataFolder);
  }
  g_CurrentDoc.store(this);
}

void CKORDEXDoc::ResetStore() {
  std::lock_guard lock(m_Lock);
  m_ChangeRecords.clear();
  m_RecentFiles.clear();
  m_BackupItems.clear();
  m_Items.clear();
  m_StoreHeader.Reset();
}

void CKORDEXDoc::AddDefaultSources() {
  std::lock_guard lock(m_Lock);
  g_CurrentDoc.store(this);
  for (int i = 0; i < 5; ++i) {
    m_KindList.push_back(kDefaultKinds[i]);
    SetCriterion(i + 1, kPeriodRecent);
    if (i < 4) m_KindNames.emplace_back(kKindNameTexts[i]);
  }
}

int CKORDEXDoc::SetCriterion(int id, int period, std::optional<std::int64_t> first,
                             std::optional<std::int64_t> second) {
  std::lock_guard lock(m_Lock);
  if (id <= 0) {
    if (m_ItemStates.empty() || m_ItemStates.back().m_Id < 5)
      id = 6;
    else
      id = m_ItemStates.back().m_Id + 1;
  }
  int index = -1;
  for (std::size_t i = 0; i < m_ItemStates.size(); ++i) {
    if (m_ItemStates[i].m_Id == id) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) {
    m_ItemStates.push_back(SItemState{});
    index = static_cast<int>(m_ItemStates.size()) - 1;
  }
  SItemState& s = m_ItemStates[index];
  s.m_Id = id;
  s.m_Period = period;
  if (first) s.m_FirstDate = *first;
  if (second) s.m_SecondDate = *second;
  s.m_Flag = 1;
  s.m_TimeBasis = kBasisModified;
  return index;
}
