#include "platform/Launcher.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/Errors.h"
#include "platform/FileSystem.h"

namespace qplat {

namespace {

bool LooksLikeUrl(const std::string& s) {
  std::size_t colon = s.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = s[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}

int Launch(GAppInfo* app, GFile* file) {
  GList list = {file, nullptr, nullptr};
  GError* error = nullptr;
  gboolean ok = g_app_info_launch(app, &list, nullptr, &error);
  if (error) g_error_free(error);
  return ok ? kErrNone : kErrGeneric;
}

}  // namespace

int OpenWithDefaultApp(const std::string& pathOrUrl) {
  if (pathOrUrl.empty()) return kErrFileNotFound;
  const bool url = LooksLikeUrl(pathOrUrl);
  if (!url && !Exists(pathOrUrl)) return kErrFileNotFound;
  GFile* file = url ? g_file_new_for_uri(pathOrUrl.c_str()) : g_file_new_for_path(pathOrUrl.c_str());
  GAppInfo* app = nullptr;
  if (url) {
    char* scheme = g_file_get_uri_scheme(file);
    if (scheme) app = g_app_info_get_default_for_uri_scheme(scheme);
    g_free(scheme);
  } else {
    GFileInfo* info =
        g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    const char* type = info ? g_file_info_get_content_type(info) : nullptr;
    if (type) app = g_app_info_get_default_for_type(type, FALSE);
    if (info) g_object_unref(info);
  }
  int rc = app ? Launch(app, file) : kErrNoAssociation;
  if (app) g_object_unref(app);
  g_object_unref(file);
  return rc;
}

int OpenWithBrowser(const std::string& path) {
  GAppInfo* app = g_app_info_get_default_for_type("text/html", FALSE);
  if (!app) app = g_app_info_get_default_for_uri_scheme("http");
  if (!app) return kErrNoAssociation;
  GFile* file = LooksLikeUrl(path) ? g_file_new_for_uri(path.c_str()) : g_file_new_for_path(path.c_str());
  int rc = Launch(app, file);
  g_object_unref(file);
  g_object_unref(app);
  return rc;
}

bool IsProgramFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[4] = {0, 0, 0, 0};
  std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
         (n >= 2 && head[0] == '#' && head[1] == '!');
}

bool InProgramPlace(const std::string& path) {
  struct stat st, root, home;
  if (stat(path.c_str(), &st) != 0) return false;
  if (stat("/", &root) == 0 && st.st_dev == root.st_dev) return true;
  const char* h = std::getenv("HOME");
  return h && *h && stat(h, &home) == 0 && st.st_dev == home.st_dev;
}

int OpenAsText(const std::string& path) {
  if (!Exists(path)) return kErrFileNotFound;
  GAppInfo* app = g_app_info_get_default_for_type("text/plain", FALSE);
  if (!app) return kErrNoAssociation;
  GFile* file = g_file_new_for_path(path.c_str());
  int rc = Launch(app, file);
  g_object_unref(file);
  g_object_unref(app);
  return rc;
}

std::string FindProgram(const std::string& word) {
  if (word.empty()) return {};
  if (word.find('/') != std::string::npos) return IsProgramFile(word) ? word : std::string();
  QString found = QStandardPaths::findExecutable(QString::fromStdString(word));
  return found.isEmpty() ? std::string() : found.toStdString();
}

int StartProgram(const std::string& program, const std::vector<std::string>& args) {
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), list) ? kErrNone : kErrFileNotFound;
}

std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, have = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      have = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur.push_back(c);
      have = true;
    }
  }
  if (have) out.push_back(cur);
  return out;
}

}  // namespace qplat
