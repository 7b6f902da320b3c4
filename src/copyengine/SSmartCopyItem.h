#pragma once
// One row of the smart copy list: a source and the target it would be copied to, with how
// the two compare. Times are whole seconds since 1970.
#include <cstdint>
#include <string>

struct SSmartCopyItem {
  enum : int { kNoTarget = 0, kSourceNewer = 1, kSameMinute = 2, kTargetNewer = 3 };

  std::uint32_t m_SourceAttributes = 0;  // 0x800 / 0x810: a file / folder entry of an archive
  std::uint64_t m_SourceSize = 0;
  std::int64_t m_SourceTime = 0;
  std::string m_SourcePath;
  std::uint32_t m_TargetAttributes = 0;  // 0 when the target does not exist
  std::uint64_t m_TargetSize = 0;
  std::int64_t m_TargetTime = 0;
  std::string m_TargetPath;
  int m_State = kNoTarget;
  int m_FirstEntry = -1;  // a folder entry of an archive: the index of its first and last entries
  int m_LastEntry = -1;

  // Takes the source's attributes, size and time from the file system; false when it is missing.
  bool SetSource(const std::string& path);
  // Sets the target and compares it with the source.
  void SetTarget(const std::string& path);
  // The comparison: the source later gives 1; a target within the source's clock minute 2;
  // a target from a later minute 3.
  static int Compare(std::int64_t sourceTime, std::int64_t targetTime);
  // Copy-newer takes rows whose target is missing or older.
  bool IsNewer() const { return m_State <= kSourceNewer; }
};
