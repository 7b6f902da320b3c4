#pragma once
// A collected or queued file: its find data, paths, group, tag and listed flag.
#include <cstdint>
#include <string>

#include "platform/FileTypes.h"

class CFileInfo {
 public:
  std::uint32_t m_Attributes = 0;
  qplat::FileTime m_Created = 0;
  qplat::FileTime m_Accessed = 0;
  qplat::FileTime m_Written = 0;
  std::uint32_t m_SizeHigh = 0;
  std::uint32_t m_SizeLow = 0;
  std::int32_t m_Group = 0;        // first group (index into m_Groups)
  std::int32_t m_FolderIndex = 0;  // index of the folder within that group's strings
  std::int32_t m_Membership = 0;   // 1-based index into m_Memberships, 0 when none
  std::int32_t m_Listed = 0;       // 1 when ticked in the current pass
  std::int32_t m_Tag = 0;          // selection tag; in results 0, or 2 for a path from the tree
  std::string m_Path;
  std::string m_SecondPath;  // a shortcut's own path, a registry key, or empty

  std::uint64_t Size() const { return (std::uint64_t{m_SizeHigh} << 32) | m_SizeLow; }
  void SetSize(std::uint64_t size) {
    m_SizeHigh = static_cast<std::uint32_t>(size >> 32);
    m_SizeLow = static_cast<std::uint32_t>(size);
  }
  bool IsFolder() const { return (m_Attributes & qplat::kAttrDirectory) != 0; }
  // Takes attributes, times and size from a file's find data.
  void SetFindData(const qplat::SFileData& d) {
    m_Attributes = d.attributes;
    m_Created = d.creationTime;
    m_Accessed = d.lastAccessTime;
    m_Written = d.lastWriteTime;
    SetSize(d.size);
  }
};
