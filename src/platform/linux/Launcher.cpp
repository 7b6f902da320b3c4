/*
 * Opens files and URLs with the desktop's default programs through the GIO table, and finds or
 * starts plain programs through Qt. Each GIO path finds a GAppInfo by URI scheme, by the file's
 * content type, or for text/html or text/plain, launches it with the one file, and releases the
 * objects it created. The other helpers test whether a file is a program, whether it lies on the
 * root or home device, and split a command line on blanks.
 */
#include "platform/Launcher.h"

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
#include "platform/linux/Gio.h"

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

using detail::SGioCalls;

int Launch(const SGioCalls& gio, GAppInfo* app, GFile* file) {
  // A one-node list on the stack carries the single file without allocating a GList.
  GList list = {file, nullptr, nullptr};
  GError* error = nullptr;
  gboolean ok = gio.appInfoLaunch(app, &list, nullptr, &error);
  if (error) gio.errorFree(error);
  return ok ? kErrNone : kErrGeneric;
}

}  // namespace

int OpenWithDefaultApp(const std::string& pathOrUrl) {
  // URLs are not checked for existence; paths must exist.
  if (pathOrUrl.empty()) return kErrFileNotFound;
  const bool url = LooksLikeUrl(pathOrUrl);
  if (!url && !Exists(pathOrUrl)) return kErrFileNotFound;
  const SGioCalls* gio = detail::Gio();
  if (!gio) return kErrNoAssociation;
  GFile* file = url ? gio->fileNewForUri(pathOrUrl.c_str()) : gio->fileNewForPath(pathOrUrl.c_str());
  GAppInfo* app = nullptr;
  if (url) {
    char* scheme = gio->fileGetUriScheme(file);
    if (scheme) app = gio->appInfoGetDefaultForUriScheme(scheme);
    gio->free(scheme);
  } else {
    GFileInfo* info =
        gio->fileQueryInfo(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    const char* type = info ? gio->fileInfoGetContentType(info) : nullptr;
    // When the content type cannot be read, no program is looked up and the result is
    // kErrNoAssociation.
    if (type) app = gio->appInfoGetDefaultForType(type, FALSE);
    if (info) gio->objectUnref(info);
  }
  int rc = app ? Launch(*gio, app, file) : kErrNoAssociation;
  if (app) gio->objectUnref(app);
  gio->objectUnref(file);
  return rc;
}

int OpenWithBrowser(const std::string& path) {
  const SGioCalls* gio = detail::Gio();
  if (!gio) return kErrNoAssociation;
  GAppInfo* app = gio->appInfoGetDefaultForType("text/html", FALSE);
  // Without a default for HTML, the handler for http URLs is tried.
  if (!app) app = gio->appInfoGetDefaultForUriScheme("http");
  if (!app) return kErrNoAssociation;
  GFile* file = LooksLikeUrl(path) ? gio->fileNewForUri(path.c_str()) : gio->fileNewForPath(path.c_str());
  int rc = Launch(*gio, app, file);
  gio->objectUnref(file);
  gio->objectUnref(app);
  return rc;
}

bool IsProgramFile(const std::string& path) {
  struct stat st;
  // stat follows links; the target must be a regular file that this process may execute.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[4] = {0, 0, 0, 0};
  std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // An ELF header or a "#!" line counts; files shorter than these checks fail.
  return (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
         (n >= 2 && head[0] == '#' && head[1] == '!');
}

bool InProgramPlace(const std::string& path) {
  struct stat st, root, home;
  if (stat(path.c_str(), &st) != 0) return false;
  // A file on a drive mounted elsewhere, such as under /media, has a different st_dev and fails
  // both tests.
  if (stat("/", &root) == 0 && st.st_dev == root.st_dev) return true;
  const char* h = std::getenv("HOME");
  return h && *h && stat(h, &home) == 0 && st.st_dev == home.st_dev;
}

int OpenAsText(const std::string& path) {
  if (!Exists(path)) return kErrFileNotFound;
  const SGioCalls* gio = detail::Gio();
  if (!gio) return kErrNoAssociation;
  GAppInfo* app = gio->appInfoGetDefaultForType("text/plain", FALSE);
  if (!app) return kErrNoAssociation;
  GFile* file = gio->fileNewForPath(path.c_str());
  int rc = Launch(*gio, app, file);
  gio->objectUnref(file);
  gio->objectUnref(app);
  return rc;
}

std::string FindProgram(const std::string& word) {
  if (word.empty()) return {};
  // A word with a slash is taken as a path; otherwise the PATH is searched.
  if (word.find('/') != std::string::npos) return IsProgramFile(word) ? word : std::string();
  QString found = QStandardPaths::findExecutable(QString::fromStdString(word));
  return found.isEmpty() ? std::string() : found.toStdString();
}

int StartProgram(const std::string& program, const std::vector<std::string>& args) {
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  // Every failure of startDetached is reported as kErrFileNotFound.
  return QProcess::startDetached(QString::fromStdString(program), list) ? kErrNone : kErrFileNotFound;
}

std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, have = false;
  // Quotes toggle quoting and are dropped, and an empty pair still yields an argument: a "b c" ""
  // gives a, b c and an empty one. No escapes are read.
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
