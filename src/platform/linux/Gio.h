#pragma once
// GIO, loaded on first use. The terminal verbs that never open a file with its program should
// not pay for loading GIO and the dozen libraries it brings, so the program does not link it:
// the few calls the launcher and the program lookup make go through this table, filled from
// libgio-2.0 the first time one of them is needed. The GIO headers give the types only.
// (Qt's "signals" keyword would break a GIO header included after Qt's.)
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace qplat::detail {

struct SGioCalls {
  decltype(&::g_free) free;
  decltype(&::g_find_program_in_path) findProgramInPath;
  decltype(&::g_list_free_full) listFreeFull;
  decltype(&::g_error_free) errorFree;
  decltype(&::g_object_unref) objectUnref;
  decltype(&::g_icon_to_string) iconToString;
  decltype(&::g_content_type_guess) contentTypeGuess;
  decltype(&::g_content_type_is_unknown) contentTypeIsUnknown;
  decltype(&::g_app_info_get_all) appInfoGetAll;
  decltype(&::g_app_info_get_default_for_type) appInfoGetDefaultForType;
  decltype(&::g_app_info_get_default_for_uri_scheme) appInfoGetDefaultForUriScheme;
  decltype(&::g_app_info_get_executable) appInfoGetExecutable;
  decltype(&::g_app_info_get_name) appInfoGetName;
  decltype(&::g_app_info_get_icon) appInfoGetIcon;
  decltype(&::g_app_info_get_id) appInfoGetId;
  decltype(&::g_app_info_launch) appInfoLaunch;
  decltype(&::g_file_new_for_path) fileNewForPath;
  decltype(&::g_file_new_for_uri) fileNewForUri;
  decltype(&::g_file_get_uri_scheme) fileGetUriScheme;
  decltype(&::g_file_query_info) fileQueryInfo;
  decltype(&::g_file_info_get_content_type) fileInfoGetContentType;
};

// The calls, loaded once (safe from any thread); nullptr when GIO cannot be loaded, in which
// case the callers behave as when GIO knows no program for the file.
const SGioCalls* Gio();

}  // namespace qplat::detail
