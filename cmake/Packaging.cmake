# The Debian package (`make package`, or cpack -G DEB in the build folder): the program with its
# runner beside it in /usr/bin, where it finds it first, a menu entry, icons, manual pages and the
# documentation Debian asks for. Linux only.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT TARGET ferrovane-runner)
  return()
endif()

set(_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(_staged ${CMAKE_BINARY_DIR}/packaging)
# A Debian revision makes this a non-native package, which keeps its changelog as
# changelog.Debian.gz.
set(FERROVANE_DEB_RELEASE 1)
set(FERROVANE_DEB_VERSION ${PROJECT_VERSION}-${FERROVANE_DEB_RELEASE})

install(TARGETS Ferrovane ferrovane-runner RUNTIME DESTINATION bin)
install(FILES ${_packaging}/ferrovane.desktop DESTINATION share/applications)
# The PNG sizes are rendered once from the SVG and kept in the repository, so the build needs no
# SVG renderer.
install(DIRECTORY ${_packaging}/icons/hicolor DESTINATION share/icons)
install(FILES ${_packaging}/copyright DESTINATION share/doc/ferrovane)

# Debian wants manual pages and the changelog compressed without a timestamp (-n), so that the
# same sources give the same package. They are compressed at build time: cpack only installs.
configure_file(${_packaging}/changelog.Debian.in ${_staged}/changelog.Debian @ONLY)
set(_compressed ${_staged}/changelog.Debian.gz)
add_custom_command(OUTPUT ${_staged}/changelog.Debian.gz
  COMMAND gzip -9nkf ${_staged}/changelog.Debian
  DEPENDS ${_staged}/changelog.Debian
  VERBATIM)
foreach(page Ferrovane.1 ferrovane-runner.1)
  add_custom_command(OUTPUT ${_staged}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${_packaging}/${page} ${_staged}/${page}
    COMMAND gzip -9nf ${_staged}/${page}
    DEPENDS ${_packaging}/${page}
    VERBATIM)
  list(APPEND _compressed ${_staged}/${page}.gz)
  install(FILES ${_staged}/${page}.gz DESTINATION share/man/man1)
endforeach()
add_custom_target(ferrovane-package-files ALL DEPENDS ${_compressed})
install(FILES ${_staged}/changelog.Debian.gz DESTINATION share/doc/ferrovane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrovane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Ferrovane developers <ferrovane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop front end for SFTP transfers through WinSCP scripts")
# Read here rather than named as CPACK_PACKAGE_DESCRIPTION_FILE, which CPack hands over with its
# apostrophes turned into "&apos;".
file(READ ${_packaging}/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${FERROVANE_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries (Qt, pugixml, libsodium, inih, libssh). Qt loads its platform
# plugins at run time, so no library names them; libqt6gui6 only recommends them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
