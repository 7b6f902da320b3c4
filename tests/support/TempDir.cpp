/*
 * Creates a unique folder under the system temporary directory, hands out paths inside it, and on
 * destruction gives the owner full rights on every folder so remove_all can delete the tree. Free
 * helpers read and write whole files in binary mode and set a file's time; ScopedEnv saves a
 * variable's prior state and restores it when it ends.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qtest {

TempDir::TempDir() {
  // mkdtemp replaces XXXXXX in place, so the buffer must be writable.
  std::string base = fs::temp_directory_path().string() + "/quillet-test-XXXXXX";
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  m_Path = base;
}

TempDir::~TempDir() {
  std::error_code ec;
  // make read-only folders left by a test removable again
  for (auto it = fs::recursive_directory_iterator(m_Path, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinks are skipped so rights outside the tree are never changed; rights are added before
    // increment descends, so a locked folder becomes enterable in time.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // The iterator never yields the root itself.
  fs::permissions(m_Path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(m_Path, ec);
}

// No normalizing: "f.txt" gives m_Path + "/f.txt".
std::string TempDir::operator/(std::string_view name) const { return m_Path + "/" + std::string(name); }

std::string TempDir::Write(std::string_view relative, std::string_view content) const {
  std::string p = *this / relative;
  // create_directories throws on failure, while WriteFile reports nothing.
  fs::create_directories(fs::path(p).parent_path());
  WriteFile(p, content);
  return p;
}

std::string TempDir::Read(std::string_view relative) const { return ReadFile(*this / relative); }

std::string TempDir::MakeDir(std::string_view relative) const {
  std::string p = *this / relative;
  fs::create_directories(p);
  return p;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, std::string_view content) {
  // trunc replaces any earlier content; write errors are not reported.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
}

void SetMtime(const std::string& path, std::int64_t seconds) {
  // Seconds since 1970 go through the system clock into file_clock; last_write_time throws
  // filesystem_error on failure.
  auto tp = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
  fs::last_write_time(path, tp);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_Name(name) {
  // Remembering whether it existed lets the destructor unset it rather than leave it empty.
  if (const char* old = std::getenv(name)) {
    m_Had = true;
    m_Old = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  // Nested objects for one name must end in reverse order to leave the original value.
  if (m_Had) setenv(m_Name.c_str(), m_Old.c_str(), 1);
  else unsetenv(m_Name.c_str());
}

}  // namespace qtest
