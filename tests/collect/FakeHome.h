#pragma once
// A user's home for collect tests: HOME and the XDG folders point into a temporary
// folder, with helpers to write the lists the sources read and files of known times.
#include <sys/stat.h>
#include <fcntl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Text.h"
#include "support/TempDir.h"

// A fixed moment the tests date their files from (2024-03-10 12:00:00 UTC).
inline constexpr std::int64_t kNow = 1710072000;
inline constexpr std::int64_t kDay = 86400;

// Sets a file's access and write times (seconds since 1970).
inline void SetTimes(const std::string& path, std::int64_t written, std::int64_t accessed = -1) {
  struct timespec ts[2];
  ts[0].tv_sec = accessed < 0 ? written : accessed;
  ts[0].tv_nsec = 0;
  ts[1].tv_sec = written;
  ts[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

inline std::string IsoUtc(std::int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  gmtime_r(&tt, &tm);
  char buf[40];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

class FakeHome {
 public:
  FakeHome()
      : m_Home(m_Dir.MakeDir("home")),
        m_Data(m_Dir.MakeDir("home/.local/share")),
        m_Config(m_Dir.MakeDir("home/.config")),
        m_EnvHome("HOME", m_Home),
        m_EnvData("XDG_DATA_HOME", m_Data),
        m_EnvConfig("XDG_CONFIG_HOME", m_Config) {}

  const std::string& Home() const { return m_Home; }
  const std::string& Data() const { return m_Data; }
  const std::string& Config() const { return m_Config; }
  std::string operator/(std::string_view rel) const { return m_Home + "/" + std::string(rel); }

  // A file in the home with the given write time.
  std::string File(std::string_view rel, std::int64_t written, std::string_view content = "x") const {
    std::string p = m_Dir.Write("home/" + std::string(rel), content);
    SetTimes(p, written);
    return p;
  }

  // The recently-used list with one bookmark per (target, modified time).
  // `where`: the list's path relative to the home (the desktop's own list by default).
  void Xbel(const std::vector<std::pair<std::string, std::int64_t>>& entries,
            const std::string& where = ".local/share/recently-used.xbel") const {
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
        " xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n";
    for (auto& [path, t] : entries)
      x += "  <bookmark href=\"" + qplat::PathToFileUrl(path) + "\" added=\"" + IsoUtc(t) + "\" modified=\"" +
           IsoUtc(t) + "\" visited=\"" + IsoUtc(t) + "\">\n    <info/>\n  </bookmark>\n";
    x += "</xbel>\n";
    m_Dir.Write("home/" + where, x);
  }

  void Bookmarks(const std::vector<std::string>& paths) const {
    std::string b;
    for (auto& p : paths) b += qplat::PathToFileUrl(p) + " label\n";
    m_Dir.Write("home/.config/gtk-3.0/bookmarks", b);
  }

  void OfficeRecent(const std::vector<std::string>& paths) const {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items>\n";
    for (auto& p : paths)
      x += "<item oor:path=\"/org.openoffice.Office.Histories/Histories/"
           "org.openoffice.Office.Histories:HistoryInfo['PickList']/ItemList/"
           "org.openoffice.Office.Histories:HistoryItem['" +
           qplat::PathToFileUrl(p) + "']\"><prop oor:name=\"Title\" oor:op=\"fuse\"><value>t</value></prop></item>\n";
    x += "</oor:items>\n";
    m_Dir.Write("home/.config/libreoffice/4/user/registrymodifications.xcu", x);
  }

  qtest::TempDir& Dir() { return m_Dir; }

 private:
  qtest::TempDir m_Dir;
  std::string m_Home, m_Data, m_Config;
  qtest::ScopedEnv m_EnvHome, m_EnvData, m_EnvConfig;
};
