#pragma once
// A real temporary folder for a test, removed with everything in it at the end.
#include <cstdint>
#include <string>
#include <string_view>

namespace qtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return m_Path; }
  // Path of a name inside the folder.
  std::string operator/(std::string_view name) const;
  // Writes a file (creating folders on the way) and returns its path.
  std::string Write(std::string_view relative, std::string_view content) const;
  std::string Read(std::string_view relative) const;
  std::string MakeDir(std::string_view relative) const;

 private:
  std::string m_Path;
};

// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view content);
// Sets a file's last-write (and access) time to the given seconds since 1970.
void SetMtime(const std::string& path, std::int64_t seconds);

// Sets an environment variable for the life of the object and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_Name, m_Old;
  bool m_Had = false;
};

}  // namespace qtest
