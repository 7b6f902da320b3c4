// Workers record changes while the user-interface thread reads the lists under the lock.
#include <gtest/gtest.h>

#include <thread>

#include "document/CKORDEXDoc.h"

// Two workers each record 300 distinct paths while this thread holds doc.Lock() to walk the change
// records and query the recent files. Afterwards all 600 records exist and the recent files sit at
// their cap of 201.
TEST(DocumentThreads, WorkersRecordWhileTheInterfaceReads) {
  CKORDEXDoc doc{std::string{}};
  auto worker = [&doc](int id) {
    for (int i = 0; i < 300; ++i) doc.RecordChange("/w" + std::to_string(id) + "/f" + std::to_string(i), 1 << (i % 8));
  };
  std::thread a(worker, 1), b(worker, 2);
  std::size_t seen = 0;
  for (int i = 0; i < 200; ++i) {
    std::lock_guard lock(doc.Lock());
    for (const auto& r : doc.m_ChangeRecords) seen += r.size() > 0;
    seen += doc.FindRecords("/w1/f5", qdoc::kFindRecent).m_Position >= 0;
  }
  a.join();
  b.join();
  EXPECT_EQ(doc.m_ChangeRecords.size(), 600u);
  EXPECT_EQ(doc.m_RecentFiles.size(), 201u);
  EXPECT_GE(seen, 0u);
}
