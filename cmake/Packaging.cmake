# The Debian package: `cpack --config build/CPackConfig.cmake` (or the target
# `package`) makes brisvane_<version>_<arch>.deb installing to /usr. The
# program's Qt libraries come from shlibdeps; the Firebird client, engine and
# gbak, which it loads or runs by path, and the fonts it names are listed here.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

install(FILES "${PROJECT_SOURCE_DIR}/packaging/brisvane.metainfo.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME org.brisvane.Brisvane.metainfo.xml)

# Debian wants the manual page and the changelog compressed, without a time
# stamp in the gzip header so the package builds the same every time.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_packaging_out "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${_packaging_out}")
add_custom_command(OUTPUT "${_packaging_out}/brisvane.1.gz"
  COMMAND "${GZIP_PROGRAM}" -9nc "${PROJECT_SOURCE_DIR}/docs/brisvane.1" > "${_packaging_out}/brisvane.1.gz"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/brisvane.1" VERBATIM)
add_custom_command(OUTPUT "${_packaging_out}/changelog.gz"
  COMMAND "${GZIP_PROGRAM}" -9nc "${PROJECT_SOURCE_DIR}/packaging/changelog" > "${_packaging_out}/changelog.gz"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog" VERBATIM)
add_custom_target(brisvane_packaging_files ALL
  DEPENDS "${_packaging_out}/brisvane.1.gz" "${_packaging_out}/changelog.gz")
install(FILES "${_packaging_out}/brisvane.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${_packaging_out}/changelog.gz" "${PROJECT_SOURCE_DIR}/packaging/copyright"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brisvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisvane)
set(CPACK_PACKAGE_VENDOR "The Brisvane developers")
set(CPACK_PACKAGE_CONTACT "The Brisvane developers <brisvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "address book on an embedded Firebird database")
set(CPACK_PACKAGE_DESCRIPTION
  "Brisvane shows addresses and the contacts of the current address in two
linked grids, kept in an embedded Firebird database that the program creates
on its first start. It backs the database up and restores it with gbak.
Installed system-wide, every user gets a database of their own in their home
folder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brisvane.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libfbclient2, firebird3.0-server-core, firebird3.0-utils, qt6-qpa-plugins, fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
