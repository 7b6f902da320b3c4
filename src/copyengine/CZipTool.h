#pragma once
// The zip and unzip services for one operation, as the ZIP and UNZIP commands, the file list
// and the copy-to-computer view use them: pack files and whole folders, extract all, some or
// one entry, and list entries. Passwords are asked through the callback and remembered for
// the life of the tool only (never written anywhere).
#include <cstdint>
#include <string>
#include <vector>

#include "copyengine/ArchiveCodes.h"
#include "copyengine/IArchiveCallback.h"

class CZipReader;

class CZipTool {
 public:
  enum : int { kUnzipAll = 0, kUnzipNamed = 1, kUnzipList = 2 };

  explicit CZipTool(IArchiveCallback* callback = nullptr);

  // Prepares the tool; true on success (the zip code is built in, so this does not fail).
  bool Start();
  // Forgets the remembered password.
  void Stop();

  // Names are stored relative to this folder; without one, files are stored without folder names.
  void SetRootFolder(const std::string& root) { m_Root = root; }
  // Password for the entries written by Zip (empty: none).
  void SetZipPassword(const std::string& password) { m_ZipPassword = password; }
  // Whether Unzip replaces existing files (default: no; an existing file is kept and reported).
  void SetOverwrite(bool overwrite) { m_Overwrite = overwrite; }

  // Packs files and folders (each folder with all its files and its subfolders whose names do
  // not begin with '.'). Adds to an archive already at the path, replacing entries of equal name.
  // kZipNothingToDo when no path exists.
  int Zip(const std::string& archive, const std::vector<std::string>& paths);
  // mode kUnzipAll extracts everything into targetFolder, kUnzipNamed the named entries
  // (names compared ignoring case; a folder name takes everything below it), kUnzipList sends
  // each entry to the callback's Entry. Unsafe names are skipped and reported (kZipWarning
  // when nothing else failed). An entry that cannot be written is reported with its reason
  // and the others are still extracted; the first failure's code is returned, and the message
  // says how many failed. A full volume, a stop or a refused password end the run.
  int Unzip(int mode, const std::string& archive, const std::string& targetFolder,
            const std::vector<std::string>& names = {});
  // Extracts one entry to the target path; an entry ending in '/' extracts everything below it
  // into the target's folder.
  int ExtractEntry(const std::string& archive, const std::string& entry, const std::string& target);

  // Details of the last failure, and the number of entries skipped as unsafe.
  const std::string& LastMessage() const { return m_LastMessage; }
  int SkippedCount() const { return m_Skipped; }
  // The number of entries of the last Unzip or ExtractEntry that failed.
  int FailedCount() const { return m_Failed; }

 private:
  class CPasswordBridge;
  // Opens an archive with the remembered password and the password question; the message on failure.
  int OpenReader(CZipReader& reader, CPasswordBridge& bridge, const std::string& archive);
  // The result of an extraction: the first failure (with the count in the message), else
  // kZipWarning for skipped entries, else kZipOk.
  int Finish(int firstError, std::size_t tried);
  IArchiveCallback* m_Callback;
  std::string m_Root;
  std::string m_ZipPassword;
  std::string m_RememberedPassword;
  bool m_Overwrite = false;
  bool m_Started = false;
  int m_Skipped = 0;
  int m_Failed = 0;
  std::string m_LastMessage;
};
