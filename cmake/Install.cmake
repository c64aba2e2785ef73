# What `cmake --install` lays out, and the Debian package `scripts/package`
# makes of it with CPack:
#
#   <prefix>/bin/limsbridge, lb-passwordfile, lb-plantdb
#   <prefix>/help/          the help pages (a home's own help/ wins)
#   <prefix>/db/            the substitute plant database scripts
#   <prefix>/lib/systemd/system/limsbridge.service
#   <prefix>/share/applications/limsbridge.desktop      the menu entry
#   <prefix>/share/icons/hicolor/scalable/apps/limsbridge.svg
#   <prefix>/share/polkit-1/rules.d/50-limsbridge.rules  the group limsbridge controls the service
#   <prefix>/share/man/man1/limsbridge.1.gz
#   <prefix>/share/doc/limsbridge/copyright, changelog.gz
#   <prefix>/share/lintian/overrides/limsbridge
#
# The package installs under /opt/limsbridge, the path the unit names; its
# pre-build script (cmake/PackageUnit.cmake) puts the unit where systemd looks
# for it, share/ into /usr/share, and adds the link /usr/bin/limsbridge.
# The prefix itself is set at the top of CMakeLists.txt, before the program
# is built: the program compares its own folder with it.

install(TARGETS limsbridge lb-passwordfile lb-plantdb RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION help)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/db/ DESTINATION db)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/limsbridge.service DESTINATION lib/systemd/system)

# The manual page carries the version; it and the changelog are compressed as
# Debian wants them: the most, without name and time, so the same sources give
# the same bytes.
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/limsbridge.1.in ${packaging_out}/limsbridge.1 @ONLY)
add_custom_command(
  OUTPUT ${packaging_out}/gz/limsbridge.1.gz ${packaging_out}/gz/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging_out}/limsbridge.1 ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
          ${packaging_out}/gz/
  COMMAND gzip -9nf ${packaging_out}/gz/limsbridge.1 ${packaging_out}/gz/changelog
  DEPENDS ${packaging_out}/limsbridge.1 ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(packaging_docs ALL DEPENDS ${packaging_out}/gz/limsbridge.1.gz ${packaging_out}/gz/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/limsbridge.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/limsbridge.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/50-limsbridge.rules DESTINATION share/polkit-1/rules.d)
install(FILES ${packaging_out}/gz/limsbridge.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${packaging_out}/gz/changelog.gz
        DESTINATION share/doc/limsbridge)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides DESTINATION share/lintian/overrides
        RENAME limsbridge)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME limsbridge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "LIMS Bridge developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Moves laboratory results into a plant-data database")
set(CPACK_PACKAGE_DESCRIPTION
    "LIMS Bridge reads laboratory results with a configured SQL query, matches\n"
    "them to plant-data variables by their cross-references and writes values,\n"
    "comments and additional info into the plant-data database. It runs as a\n"
    "desktop program or as the systemd service limsbridge.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# The control file's Description: CPack puts the summary first and this text
# after it; lintian wants no line longer than 80 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/limsbridge)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "LIMS Bridge developers <support@limsbridge.example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; the Qt plugins they
# load at run time (database drivers, the display platforms) and the tools of
# the maintainer scripts are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-psql, libqt6sql6-sqlite, libqt6sql6-odbc, libzip4, passwd")
# The polkit rule needs polkitd to be read at all.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS polkitd)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageUnit.cmake)
include(CPack)

# The maintainer scripts run twice in a throwaway root; the polkit rule answers
# a table of requests; the package built from this build folder is unpacked
# and checked, and lintian finds nothing in it. The two that build the package
# run one at a time: CPack brings the build folder up to date first.
if(BUILD_TESTING)
  add_test(NAME packaging_maintainer_scripts COMMAND ${CMAKE_SOURCE_DIR}/packaging/test-maintainer-scripts)
  add_test(NAME packaging_polkit_rule COMMAND node ${CMAKE_SOURCE_DIR}/packaging/test-polkit-rule
                                              ${CMAKE_SOURCE_DIR}/packaging/50-limsbridge.rules)
  add_test(NAME packaging_package COMMAND ${CMAKE_SOURCE_DIR}/packaging/test-package ${CMAKE_BINARY_DIR})
  add_test(NAME packaging_lintian COMMAND ${CMAKE_SOURCE_DIR}/packaging/test-lintian ${CMAKE_BINARY_DIR})
  set_tests_properties(packaging_maintainer_scripts packaging_polkit_rule packaging_package packaging_lintian
                       PROPERTIES LABELS packaging)
  set_tests_properties(packaging_package packaging_lintian PROPERTIES RESOURCE_LOCK limsbridge_cpack)
  set_tests_properties(packaging_maintainer_scripts PROPERTIES SKIP_RETURN_CODE 77)
  # The same rule as the real polkitd runs it, in a throwaway root (an overlay
  # over /, in its own mount and PID namespace); skipped where the machine
  # cannot make that root.
  add_test(NAME packaging_polkitd COMMAND ${CMAKE_SOURCE_DIR}/packaging/test-polkitd
                                          ${CMAKE_SOURCE_DIR}/packaging/50-limsbridge.rules)
  set_tests_properties(packaging_polkitd PROPERTIES LABELS packaging SKIP_RETURN_CODE 77 TIMEOUT 120)
  # The package installed in a throwaway root (an overlay over /, in its own
  # mount and PID namespace) and used at an Xvfb display by a member of the
  # group limsbridge, by the service and by a user outside the group; skipped
  # where the machine cannot make that root.
  add_test(NAME packaging_installed COMMAND ${CMAKE_SOURCE_DIR}/packaging/test-installed ${CMAKE_BINARY_DIR})
  set_tests_properties(packaging_installed PROPERTIES LABELS packaging SKIP_RETURN_CODE 77 TIMEOUT 240
                                                      RESOURCE_LOCK limsbridge_cpack)
  # The unit's sandbox as systemd-analyze rates it (an exposure of at most
  # 2.0), every line of it understood, and the home writable in it.
  add_test(NAME packaging_unit_security COMMAND ${CMAKE_SOURCE_DIR}/packaging/test-unit-security
                                                ${CMAKE_SOURCE_DIR}/packaging/limsbridge.service)
  set_tests_properties(packaging_unit_security PROPERTIES LABELS packaging)
endif()
