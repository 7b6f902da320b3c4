/*
 * Looks up desktop applications through the GIO calls that detail::Gio() provides; every public
 * function gives false when those calls are unavailable. Each lookup fills an SAppInfo through
 * Fill, which resolves the executable to a full path and counts the lookup as failed when no
 * executable results.
 */
#include "platform/AppInfo.h"

#include <cstring>

#include "platform/linux/Gio.h"

namespace qplat {

namespace {

using detail::SGioCalls;

std::string ResolveProgram(const SGioCalls& gio, const char* exe) {
  if (!exe || !*exe) return {};
  // An absolute path is kept as is; a bare name is searched on PATH and stays bare when not found.
  if (exe[0] == '/') return exe;
  gchar* found = gio.findProgramInPath(exe);
  std::string out = found ? std::string(found) : std::string(exe);
  gio.free(found);
  return out;
}

bool Fill(const SGioCalls& gio, GAppInfo* app, SAppInfo& out) {
  if (!app) return false;
  out.executable = ResolveProgram(gio, gio.appInfoGetExecutable(app));
  const char* name = gio.appInfoGetName(app);
  out.name = name ? name : "";
  out.icon.clear();
  if (GIcon* icon = gio.appInfoGetIcon(app)) {
    if (gchar* s = gio.iconToString(icon)) {
      out.icon = s;
      gio.free(s);
    }
  }
  const char* id = gio.appInfoGetId(app);
  out.desktopId = id ? id : "";
  return !out.executable.empty();
}

}  // namespace

bool DefaultAppForFile(const std::string& path, SAppInfo& out) {
  const SGioCalls* gio = detail::Gio();
  if (!gio) return false;
  gboolean uncertain = FALSE;
  // The type is guessed from the name alone, without reading the file's contents.
  gchar* type = gio->contentTypeGuess(path.c_str(), nullptr, 0, &uncertain);
  if (!type) return false;
  bool ok = false;
  // An unknown name gives the generic binary type, which has no meaningful program.
  if (!gio->contentTypeIsUnknown(type)) {
    GAppInfo* app = gio->appInfoGetDefaultForType(type, FALSE);
    ok = Fill(*gio, app, out);
    if (app) gio->objectUnref(app);
  }
  gio->free(type);
  return ok;
}

bool AppForExecutable(const std::string& executable, SAppInfo& out) {
  if (executable.empty()) return false;
  const SGioCalls* gio = detail::Gio();
  if (!gio) return false;
  std::string wanted = ResolveProgram(*gio, executable.c_str());
  GList* all = gio->appInfoGetAll();
  bool ok = false;
  for (GList* l = all; l && !ok; l = l->next) {
    auto* app = static_cast<GAppInfo*>(l->data);
    const char* exe = gio->appInfoGetExecutable(app);
    if (!exe || !*exe) continue;
    // Stops at the first application whose executable resolves to the same path or is written the
    // same; listFreeFull then drops the reference held for each entry.
    if (ResolveProgram(*gio, exe) == wanted || executable == exe) ok = Fill(*gio, app, out);
  }
  gio->listFreeFull(all, gio->objectUnref);
  return ok;
}

bool DefaultWebBrowser(SAppInfo& out) {
  const SGioCalls* gio = detail::Gio();
  if (!gio) return false;
  // The browser is taken to be the default handler of the http scheme.
  GAppInfo* app = gio->appInfoGetDefaultForUriScheme("http");
  bool ok = Fill(*gio, app, out);
  if (app) gio->objectUnref(app);
  return ok;
}

}  // namespace qplat
