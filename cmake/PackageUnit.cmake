# Run by CPack between the install into its staging folder and the packaging:
# moves what belongs outside /opt/limsbridge out from under the install prefix.
#   <prefix>/lib/systemd/system/limsbridge.service -> /lib/systemd/system/, where
#     systemd looks for the units of packages
#   <prefix>/share/ -> /usr/share/: the menu entry, the icon, the polkit rule,
#     the manual page, copyright and changelog, the lintian overrides
# and adds /usr/bin/limsbridge, a link to the program, so that it is on PATH.
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(prefix "${staging}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(installed lib/systemd/system/limsbridge.service share/applications/limsbridge.desktop
                  share/doc/limsbridge/copyright)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not where the install put it: ${prefix}/${installed}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${staging}/lib/systemd/system")
file(RENAME "${prefix}/lib/systemd/system/limsbridge.service" "${staging}/lib/systemd/system/limsbridge.service")
file(REMOVE_RECURSE "${prefix}/lib")

file(MAKE_DIRECTORY "${staging}/usr")
file(RENAME "${prefix}/share" "${staging}/usr/share")

# Absolute: /usr and /opt are different top-level folders.
file(MAKE_DIRECTORY "${staging}/usr/bin")
file(CREATE_LINK "${CPACK_PACKAGING_INSTALL_PREFIX}/bin/limsbridge" "${staging}/usr/bin/limsbridge" SYMBOLIC)
