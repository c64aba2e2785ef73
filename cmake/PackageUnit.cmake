# Run by CPack between the install into its staging folder and the packaging:
# moves the systemd unit from under the install prefix to /lib/systemd/system,
# where systemd looks for the units of packages.
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(installed "${staging}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/systemd/system/limsbridge.service")
if(NOT EXISTS "${installed}")
  message(FATAL_ERROR "the unit is not where the install put it: ${installed}")
endif()
file(MAKE_DIRECTORY "${staging}/lib/systemd/system")
file(RENAME "${installed}" "${staging}/lib/systemd/system/limsbridge.service")
file(REMOVE_RECURSE "${staging}${CPACK_PACKAGING_INSTALL_PREFIX}/lib")
