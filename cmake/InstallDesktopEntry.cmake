# Runs at install time, when the prefix is known: the desktop entry starts the
# installed program and makes it the handler of "lanye:" links.
set(LY_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/${LY_BINDIR}/lanye")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${LY_DATADIR}/applications/lanye.desktop")
configure_file("${LY_SOURCE_DIR}/resources/desktop/lanye.desktop.in" "${entry}" @ONLY)
message(STATUS "Installing: ${entry}")
# The desktop learns the new handler from its cache; a staged install leaves
# that to the package.
find_program(LY_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(LY_UPDATE_DESKTOP_DATABASE AND "$ENV{DESTDIR}" STREQUAL "")
  execute_process(COMMAND "${LY_UPDATE_DESKTOP_DATABASE}" -q "${CMAKE_INSTALL_PREFIX}/${LY_DATADIR}/applications")
endif()
