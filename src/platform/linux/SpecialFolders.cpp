/*
 * Works out the user's standard folders on Linux. The home comes from $HOME; the config, data and
 * cache homes come from the XDG variables, falling back to the usual dot-folders under home. The
 * temporary folder comes from $TMPDIR, and the media folders from Qt's writable locations. Every
 * result has its trailing separator removed, and an unset or empty variable counts as absent.
 */
#include "platform/SpecialFolders.h"

#include <QStandardPaths>
#include <QString>
#include <cstdlib>

#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

namespace qplat {

namespace {
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string();
}
// Without a usable $HOME the root folder "/" is returned.
std::string Home() {
  std::string h = Env("HOME");
  return h.empty() ? std::string("/") : StripTrailingSeparator(h);
}
std::string XdgBase(const char* var, const char* fallback) {
  std::string v = Env(var);
  // A relative value is ignored, as the XDG base directory rules require, and the fallback under
  // home is used instead.
  if (!v.empty() && v[0] == '/') return StripTrailingSeparator(v);
  return Home() + fallback;
}
std::string FromQt(QStandardPaths::StandardLocation loc) {
  QString p = QStandardPaths::writableLocation(loc);
  // Empty when Qt knows no such location.
  return p.isEmpty() ? std::string() : StripTrailingSeparator(p.toStdString());
}
}  // namespace

std::string GetSpecialFolder(SpecialFolder which) {
  switch (which) {
    case SpecialFolder::Home: return Home();
    case SpecialFolder::Desktop: return FromQt(QStandardPaths::DesktopLocation);
    case SpecialFolder::Documents: return FromQt(QStandardPaths::DocumentsLocation);
    case SpecialFolder::Music: return FromQt(QStandardPaths::MusicLocation);
    case SpecialFolder::Pictures: return FromQt(QStandardPaths::PicturesLocation);
    case SpecialFolder::Videos: return FromQt(QStandardPaths::MoviesLocation);
    case SpecialFolder::Downloads: return FromQt(QStandardPaths::DownloadLocation);
    case SpecialFolder::Templates: return FromQt(QStandardPaths::TemplatesLocation);
    case SpecialFolder::PublicShare: return FromQt(QStandardPaths::PublicShareLocation);
    case SpecialFolder::ConfigHome: return XdgBase("XDG_CONFIG_HOME", "/.config");
    case SpecialFolder::DataHome: return XdgBase("XDG_DATA_HOME", "/.local/share");
    case SpecialFolder::CacheHome: return XdgBase("XDG_CACHE_HOME", "/.cache");
    case SpecialFolder::Temp: {
      std::string t = Env("TMPDIR");
      return t.empty() ? std::string("/tmp") : StripTrailingSeparator(t);
    }
  }
  // Reached only for a value outside the enumeration.
  return {};
}

std::string DataFolder() {
  std::string folder = JoinPath(GetSpecialFolder(SpecialFolder::DataHome), "Quillet");
  // The folder and its parents are created. Any failure gives an empty string rather than a path
  // that cannot be used.
  if (CreateFolderTree(folder) != 0) return {};
  return folder;
}

}  // namespace qplat
