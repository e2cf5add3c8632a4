# Installing the game as Linux games are: the binary, its assets in
# share/tamberlo, a desktop entry, icons, AppStream metadata and a manual
# page. GNUInstallDirs, so CMAKE_INSTALL_PREFIX, DESTDIR and the packager's
# folders are honoured.
include(GNUInstallDirs)

set(TAMBERLO_DATADIR ${CMAKE_INSTALL_DATADIR}/tamberlo)
set(TAMBERLO_ASSETS_INSTALLED ${CMAKE_INSTALL_FULL_DATADIR}/tamberlo)

# The game looks for its assets relative to its own executable, so the
# installed tree can be moved; an executable inside this build tree uses the
# source tree's.
file(RELATIVE_PATH TAMBERLO_ASSETS_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${TAMBERLO_ASSETS_INSTALLED})
target_compile_definitions(tamberlo_app PRIVATE
  TAMBERLO_ASSETS_FROM_BIN="${TAMBERLO_ASSETS_FROM_BIN}" TAMBERLO_BUILD_DIR="${CMAKE_BINARY_DIR}")

# PNG icons made from the SVG one, by SDL_image as the game itself does.
add_executable(tamberlo_icon_png dist/icon_png.cpp)
target_link_libraries(tamberlo_icon_png PRIVATE tamberlo_warnings SDL2::SDL2 SDL2_image::SDL2_image)
set(TAMBERLO_ICON_SVG ${CMAKE_SOURCE_DIR}/assets/icon.svg)
set(icon_pngs)
foreach(size 48 128 256)
  set(dir ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps)
  add_custom_command(OUTPUT ${dir}/tamberlo.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND tamberlo_icon_png ${TAMBERLO_ICON_SVG} ${size} ${dir}/tamberlo.png
    DEPENDS tamberlo_icon_png ${TAMBERLO_ICON_SVG}
    COMMENT "Making the ${size} px icon" VERBATIM)
  list(APPEND icon_pngs ${dir}/tamberlo.png)
  install(FILES ${dir}/tamberlo.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tamberlo_icons ALL DEPENDS ${icon_pngs})

set(TAMBERLO_METAINFO ${CMAKE_BINARY_DIR}/dist/com.example.tamberlo.metainfo.xml)
set(TAMBERLO_MANPAGE ${CMAKE_BINARY_DIR}/dist/tamberlo.6)
configure_file(dist/com.example.tamberlo.metainfo.xml.in ${TAMBERLO_METAINFO} @ONLY)
configure_file(dist/tamberlo.6.in ${TAMBERLO_MANPAGE} @ONLY)

install(TARGETS tamberlo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY assets/ DESTINATION ${TAMBERLO_DATADIR})
install(FILES dist/tamberlo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TAMBERLO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME tamberlo.svg)
install(FILES ${TAMBERLO_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TAMBERLO_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

if(TAMBERLO_TESTS)
  # The installed files against their validators (scripts/install-deps
  # brings them). A warning fails too: stores and software centres drop
  # entries they warn about.
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(APPSTREAMCLI appstreamcli)
  find_program(MANDOC mandoc)
  add_test(NAME desktop_entry_validates COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_SOURCE_DIR}/dist/tamberlo.desktop)
  set_tests_properties(desktop_entry_validates PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning|hint")
  add_test(NAME appstream_metadata_validates COMMAND ${APPSTREAMCLI} validate --no-net --explain ${TAMBERLO_METAINFO})
  set_tests_properties(appstream_metadata_validates PROPERTIES FAIL_REGULAR_EXPRESSION "(^|\n)[EW]: ")
  add_test(NAME manual_page_validates COMMAND ${MANDOC} -T lint -W warning ${TAMBERLO_MANPAGE})

  # The install test installs this build tree, icons and all.
  add_dependencies(install_test tamberlo_icons)
  target_compile_definitions(install_test PRIVATE
    TAMBERLO_BUILD_DIR="${CMAKE_BINARY_DIR}" TAMBERLO_CMAKE="${CMAKE_COMMAND}")
endif()
