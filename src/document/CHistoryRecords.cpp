#include "document/CHistoryRecords.h"

#include "document/DocConstants.h"
#include "platform/PathStyle.h"

CHistoryRecords::CHistoryRecords(const std::string& dataFolder) : m_File(m_ByPath, m_ByTime) {
  if (!dataFolder.empty()) Open(dataFolder);
}

CHistoryRecords::~CHistoryRecords() {
  if (!m_File.Path().empty()) m_File.Save();
}

void CHistoryRecords::Open(const std::string& dataFolder) {
  m_File.SetPath(qplat::JoinPath(dataFolder, qdoc::kHistoryFileName));
  m_File.Load();
}
