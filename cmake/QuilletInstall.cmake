# The installed tree: the program (and its windowed half under libexec), its desktop entry and AppStream metadata, the icon in
# the hicolor theme, the manual page and the bash completion (both made from the verb
# table), and the licence. Generated files are made by quillet_gen at build time.
include(GNUInstallDirs)

install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# the windowed program, started by quillet when no verb is given
install(TARGETS quillet_window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quillet)
# the drive facility's UDisks2 calls, loaded when a drive is ejected or mounted
install(TARGETS quillet_udisks LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quillet)

set(_linux ${CMAKE_SOURCE_DIR}/resources/linux)
set(_gen ${CMAKE_BINARY_DIR}/install-files)
file(MAKE_DIRECTORY ${_gen})

install(FILES ${_linux}/${QUILLET_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${_linux}/${QUILLET_APP_ID}.metainfo.xml.in ${_gen}/${QUILLET_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_gen}/${QUILLET_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_executable(quillet_gen ${CMAKE_SOURCE_DIR}/src/app/gen/QuilletGen.cpp)
target_link_libraries(quillet_gen PRIVATE quillet_cli quillet_ui Qt6::Gui Qt6::Svg)
# a sanitizer build must not fail over what a short-lived helper leaves behind
set(_run_gen ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:quillet_gen>)

add_custom_command(OUTPUT ${_gen}/quillet.1 ${_gen}/quillet.bash
  COMMAND ${_run_gen} man ${PROJECT_VERSION} ${QUILLET_RELEASE_DATE} ${_gen}/quillet.1
  COMMAND ${_run_gen} completion ${_gen}/quillet.bash
  DEPENDS quillet_gen
  COMMENT "Writing the manual page and the bash completion from the verb table" VERBATIM)

set(_icon_svg ${CMAKE_SOURCE_DIR}/resources/icons/quillet.svg)
set(_icon_outputs ${_gen}/quillet.1 ${_gen}/quillet.bash)
foreach(_size 16 22 24 32 48 64 128 256)
  set(_png ${_gen}/icons/${_size}x${_size}/${QUILLET_APP_ID}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}/icons/${_size}x${_size}
    COMMAND ${_run_gen} icon ${_icon_svg} ${_size} ${_png}
    DEPENDS quillet_gen ${_icon_svg} VERBATIM)
  list(APPEND _icon_outputs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
add_custom_target(quillet_install_files ALL DEPENDS ${_icon_outputs})

install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QUILLET_APP_ID}.svg)
install(FILES ${_gen}/quillet.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_gen}/quillet.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME quillet)
