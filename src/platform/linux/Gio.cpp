/*
 * Fills one table of GIO function pointers at run time with dlopen and dlsym, built on the first
 * call to Gio(). If the library or any single symbol is missing, Gio() returns nullptr from then
 * on, and the load is not tried again.
 */
#include "platform/linux/Gio.h"

#include <dlfcn.h>

namespace qplat::detail {

namespace {

// Casts the void* from dlsym to the exact pointer type that decltype gives the table field.
template <typename F>
bool Find(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  return out != nullptr;
}

// RTLD_NOW resolves all of the library's references during dlopen, so a broken install fails here,
// not at a later call. RTLD_LOCAL keeps its symbols out of global lookup.
SGioCalls* Load(SGioCalls& c) {
  // Kept loaded for the life of the process: GIO keeps its own threads and caches.
  void* lib = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  bool ok = Find(lib, "g_free", c.free) && Find(lib, "g_find_program_in_path", c.findProgramInPath) &&
            Find(lib, "g_list_free_full", c.listFreeFull) && Find(lib, "g_error_free", c.errorFree) &&
            Find(lib, "g_object_unref", c.objectUnref) && Find(lib, "g_icon_to_string", c.iconToString) &&
            Find(lib, "g_content_type_guess", c.contentTypeGuess) &&
            Find(lib, "g_content_type_is_unknown", c.contentTypeIsUnknown) &&
            Find(lib, "g_app_info_get_all", c.appInfoGetAll) &&
            Find(lib, "g_app_info_get_default_for_type", c.appInfoGetDefaultForType) &&
            Find(lib, "g_app_info_get_default_for_uri_scheme", c.appInfoGetDefaultForUriScheme) &&
            Find(lib, "g_app_info_get_executable", c.appInfoGetExecutable) &&
            Find(lib, "g_app_info_get_name", c.appInfoGetName) && Find(lib, "g_app_info_get_icon", c.appInfoGetIcon) &&
            Find(lib, "g_app_info_get_id", c.appInfoGetId) && Find(lib, "g_app_info_launch", c.appInfoLaunch) &&
            Find(lib, "g_file_new_for_path", c.fileNewForPath) && Find(lib, "g_file_new_for_uri", c.fileNewForUri) &&
            Find(lib, "g_file_get_uri_scheme", c.fileGetUriScheme) && Find(lib, "g_file_query_info", c.fileQueryInfo) &&
            Find(lib, "g_file_info_get_content_type", c.fileInfoGetContentType);
  // The && chain stops at the first missing symbol, and a partly filled table is never returned.
  return ok ? &c : nullptr;
}

}  // namespace

const SGioCalls* Gio() {
  static SGioCalls calls{};
  // Function-local statics are initialised once even under concurrent first calls, so Load runs a
  // single time.
  static const SGioCalls* const loaded = Load(calls);
  return loaded;
}

}  // namespace qplat::detail
