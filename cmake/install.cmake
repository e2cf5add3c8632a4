# Installing the game as Linux games are. GNUInstallDirs, so
# CMAKE_INSTALL_PREFIX, DESTDIR and the packager's folders are honoured.
include(GNUInstallDirs)

set(TAMBERLO_DATADIR ${CMAKE_INSTALL_DATADIR}/tamberlo)
set(TAMBERLO_ASSETS_INSTALLED ${CMAKE_INSTALL_FULL_DATADIR}/tamberlo)

# The game looks for its assets relative to its own executable, so the
# installed tree can be moved; an executable inside this build tree uses the
# source tree's.
file(RELATIVE_PATH TAMBERLO_ASSETS_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${TAMBERLO_ASSETS_INSTALLED})
target_compile_definitions(tamberlo_content PRIVATE
  TAMBERLO_ASSETS_FROM_BIN="${TAMBERLO_ASSETS_FROM_BIN}" TAMBERLO_BUILD_DIR="${CMAKE_BINARY_DIR}")
