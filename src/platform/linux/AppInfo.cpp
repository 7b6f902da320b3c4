#include "platform/AppInfo.h"

#include <gio/gio.h>

#include <cstring>

namespace qplat {

namespace {

std::string ResolveProgram(const char* exe) {
  if (!exe || !*exe) return {};
  if (exe[0] == '/') return exe;
  gchar* found = g_find_program_in_path(exe);
  std::string out = found ? std::string(found) : std::string(exe);
  g_free(found);
  return out;
}

bool Fill(GAppInfo* app, SAppInfo& out) {
  if (!app) return false;
  out.executable = ResolveProgram(g_app_info_get_executable(app));
  const char* name = g_app_info_get_name(app);
  out.name = name ? name : "";
  out.icon.clear();
  if (GIcon* icon = g_app_info_get_icon(app)) {
    if (gchar* s = g_icon_to_string(icon)) {
      out.icon = s;
      g_free(s);
    }
  }
  const char* id = g_app_info_get_id(app);
  out.desktopId = id ? id : "";
  return !out.executable.empty();
}

}  // namespace

bool DefaultAppForFile(const std::string& path, SAppInfo& out) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  if (!type) return false;
  bool ok = false;
  // An unknown name gives the generic binary type, which has no meaningful program.
  if (!g_content_type_is_unknown(type)) {
    GAppInfo* app = g_app_info_get_default_for_type(type, FALSE);
    ok = Fill(app, out);
    if (app) g_object_unref(app);
  }
  g_free(type);
  return ok;
}

bool AppForExecutable(const std::string& executable, SAppInfo& out) {
  if (executable.empty()) return false;
  std::string wanted = ResolveProgram(executable.c_str());
  GList* all = g_app_info_get_all();
  bool ok = false;
  for (GList* l = all; l && !ok; l = l->next) {
    GAppInfo* app = G_APP_INFO(l->data);
    const char* exe = g_app_info_get_executable(app);
    if (!exe || !*exe) continue;
    if (ResolveProgram(exe) == wanted || executable == exe) ok = Fill(app, out);
  }
  g_list_free_full(all, g_object_unref);
  return ok;
}

bool DefaultWebBrowser(SAppInfo& out) {
  GAppInfo* app = g_app_info_get_default_for_uri_scheme("http");
  bool ok = Fill(app, out);
  if (app) g_object_unref(app);
  return ok;
}

}  // namespace qplat
