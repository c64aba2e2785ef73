# What `cmake --install` lays out, and the Debian package `scripts/package`
# makes of it with CPack:
#
#   <prefix>/bin/limsbridge, lb-passwordfile, lb-plantdb
#   <prefix>/help/          the help pages (a home's own help/ wins)
#   <prefix>/db/            the substitute plant database scripts
#   <prefix>/lib/systemd/system/limsbridge.service
#
# The package installs under /opt/limsbridge, the path the unit names, and
# puts the unit where systemd looks for it.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/limsbridge CACHE PATH "Install prefix" FORCE)
endif()

install(TARGETS limsbridge lb-passwordfile lb-plantdb RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION help)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/db/ DESTINATION db)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/limsbridge.service DESTINATION lib/systemd/system)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME limsbridge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "LIMS Bridge developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Moves laboratory results into a plant-data database")
set(CPACK_PACKAGE_DESCRIPTION
    "LIMS Bridge reads laboratory results with a configured SQL query, matches them to plant-data\n"
    "variables by their cross-references and writes values, comments and additional info into the\n"
    "plant-data database. It runs as a desktop program or as the systemd service limsbridge.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/limsbridge)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "LIMS Bridge developers <limsbridge@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; the Qt plugins they
# load at run time (database drivers, the display platforms) and the tools of
# the maintainer scripts are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-psql, libqt6sql6-sqlite, libqt6sql6-odbc, libzip4, passwd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageUnit.cmake)
include(CPack)

# The maintainer scripts run twice in a throwaway root, and the package built
# from this build folder is unpacked and checked.
if(BUILD_TESTING)
  add_test(NAME packaging_maintainer_scripts COMMAND ${CMAKE_SOURCE_DIR}/packaging/test-maintainer-scripts)
  add_test(NAME packaging_package COMMAND ${CMAKE_SOURCE_DIR}/packaging/test-package ${CMAKE_BINARY_DIR})
  set_tests_properties(packaging_maintainer_scripts packaging_package PROPERTIES LABELS packaging)
endif()
