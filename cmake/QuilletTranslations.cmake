# Translations of the window. translations/quillet.ts is the template: every text the window
# shows, in English, refreshed from the sources by scripts/update-translations (the target
# update_translations runs it; scripts/check-translations fails while it is stale). A
# translation is a translations/quillet_<language>.ts beside it; each is compiled to a .qm
# next to the program and installed under share/quillet/translations. The template needs no
# .qm, and without lrelease the program builds and shows its English texts.
include(GNUInstallDirs)

set(QUILLET_QT_BIN_HINTS /usr/lib/qt6/bin /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qt6/bin)
if(QT6_INSTALL_PREFIX AND QT6_INSTALL_BINS)
  list(PREPEND QUILLET_QT_BIN_HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
endif()
find_program(QUILLET_LRELEASE NAMES lrelease-qt6 lrelease HINTS ${QUILLET_QT_BIN_HINTS} NO_DEFAULT_PATH)
find_program(QUILLET_LUPDATE NAMES lupdate-qt6 lupdate HINTS ${QUILLET_QT_BIN_HINTS} NO_DEFAULT_PATH)

set(QUILLET_TRANSLATIONS_DIR ${CMAKE_INSTALL_DATADIR}/quillet/translations)
set(QUILLET_QM_DIR ${CMAKE_BINARY_DIR}/translations)

# quillet_qm(target ts...): compiles translation sources into QUILLET_QM_DIR (or the folder
# given after OUTPUT_DIR) when building target.
function(quillet_qm target)
  cmake_parse_arguments(_q "" "OUTPUT_DIR" "" ${ARGN})
  if(NOT _q_OUTPUT_DIR)
    set(_q_OUTPUT_DIR ${QUILLET_QM_DIR})
  endif()
  set(_qms)
  foreach(_ts IN LISTS _q_UNPARSED_ARGUMENTS)
    get_filename_component(_name ${_ts} NAME_WE)
    set(_qm ${_q_OUTPUT_DIR}/${_name}.qm)
    add_custom_command(OUTPUT ${_qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_q_OUTPUT_DIR}
      COMMAND ${QUILLET_LRELEASE} -silent ${_ts} -qm ${_qm}
      DEPENDS ${_ts} COMMENT "Compiling ${_name}.qm" VERBATIM)
    list(APPEND _qms ${_qm})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${_qms})
  set_property(TARGET ${target} PROPERTY QUILLET_QM_FILES ${_qms})
endfunction()

file(GLOB QUILLET_TS_TRANSLATIONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/translations/quillet_*.ts)
if(QUILLET_TS_TRANSLATIONS)
  if(QUILLET_LRELEASE)
    quillet_qm(quillet_translations ${QUILLET_TS_TRANSLATIONS})
    get_property(_qms TARGET quillet_translations PROPERTY QUILLET_QM_FILES)
    install(FILES ${_qms} DESTINATION ${QUILLET_TRANSLATIONS_DIR})
  else()
    message(WARNING "lrelease (qt6-l10n-tools) not found: the window is built without its translations")
  endif()
endif()

if(QUILLET_LUPDATE)
  set(_lupdate_env QUILLET_LUPDATE=${QUILLET_LUPDATE})
endif()
add_custom_target(update_translations
  COMMAND ${CMAKE_COMMAND} -E env ${_lupdate_env} ${CMAKE_SOURCE_DIR}/scripts/update-translations
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Refreshing translations/quillet.ts from the sources" VERBATIM)

# where the windowed program looks for them: relative to itself when installed (a tree
# installed under another prefix still finds them), and the configured install folder
file(RELATIVE_PATH _relative ${CMAKE_INSTALL_FULL_LIBEXECDIR}/quillet ${CMAKE_INSTALL_FULL_DATADIR}/quillet/translations)
target_compile_definitions(quillet_app PRIVATE QUILLET_TRANSLATIONS_RELATIVE="${_relative}"
  QUILLET_TRANSLATIONS_INSTALLED="${CMAKE_INSTALL_FULL_DATADIR}/quillet/translations")
