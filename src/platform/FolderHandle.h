#pragma once
// A folder held open. Entries below it are reached by their names from there, so a tree of
// any depth can be walked (a whole path longer than the system's limit cannot be used), and a
// folder renamed or replaced meanwhile by a link is not followed somewhere else.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileTypes.h"

namespace qplat {

class CFolderHandle {
 public:
  CFolderHandle() = default;
  ~CFolderHandle();
  CFolderHandle(CFolderHandle&& other) noexcept;
  CFolderHandle& operator=(CFolderHandle&& other) noexcept;
  CFolderHandle(const CFolderHandle&) = delete;
  CFolderHandle& operator=(const CFolderHandle&) = delete;

  // Opens a folder by its path, following links. 0 or an error code.
  int Open(const std::string& path);
  // Opens the folder `name` of `parent`; a link there is never followed (kErrPathNotFound).
  int OpenIn(const CFolderHandle& parent, const std::string& name);
  // Opens the folder `name` of `parent`, following a link there (as Open does for a path).
  int OpenFollowingIn(const CFolderHandle& parent, const std::string& name);
  bool IsOpen() const { return m_Fd >= 0; }
  // The descriptor, for the folder options of CopyFileSafe.
  int Fd() const { return m_Fd; }

  // The entries without "." and ".."; each describes the entry itself (a link is not followed:
  // kAttrSymlink set, no folder bit).
  int List(std::vector<SFileData>& out) const;
  // The entries with their names and types only (folder and link bits, the type bits of
  // `mode`), as the folder's listing gives them: no size, times or permissions. An entry whose
  // type the listing leaves open is looked up.
  int ListTypes(std::vector<SFileData>& out) const;
  // Calls fn for each entry as it is read, described as EnumerateFolder describes it (a link
  // followed, a dangling one by itself); fn returns false to stop early. Nothing is kept, and
  // fn may open and walk folders below this one meanwhile.
  int Enumerate(const std::function<bool(const SFileData&)>& fn) const;
  // One entry, following a final link or not.
  int Stat(const std::string& name, SFileData& out, bool follow) const;
  // The folder itself.
  int StatSelf(SFileData& out) const;
  int MakeFolder(const std::string& name) const;  // kErrAlreadyExists when present
  int ReadLink(const std::string& name, std::string& target) const;
  int MakeLink(const std::string& name, const std::string& target) const;
  // Makes `name` here a named pipe, socket or device node like the entry `from` of `source`.
  int MakeSpecialLike(const std::string& name, const CFolderHandle& source, const std::string& from) const;
  // Renames the entry `name` to `newName` of the folder `to` (which may be this one).
  // Without replace an existing entry there gives kErrAlreadyExists; another volume gives
  // kErrNotSameDevice.
  int RenameTo(const std::string& name, const CFolderHandle& to, const std::string& newName, bool replace) const;
  int Remove(const std::string& name) const;        // a file, link or special file
  int RemoveFolder(const std::string& name) const;  // an empty folder
  // Removes an entry and, for a folder, everything in it, at any depth.
  int RemoveTree(const std::string& name) const;
  // Times (0 keeps one) and permission bits of an entry; a link itself keeps its mode.
  int SetTimes(const std::string& name, FileTime lastAccess, FileTime lastWrite, bool follow) const;
  int SetMode(const std::string& name, std::uint32_t mode) const;

 private:
  int m_Fd = -1;
};

// Whether a mode (SFileData::mode) is a named pipe, socket or device node.
bool IsSpecialMode(std::uint32_t mode);
bool IsLinkMode(std::uint32_t mode);
bool IsRegularMode(std::uint32_t mode);

}  // namespace qplat
