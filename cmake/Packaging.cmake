# The Debian package of both programs, built by CPack:
#
#   cmake --build --preset release --target package
#
# It holds what `cmake --install` installs (the programs, the helper's units
# and polkit action, the desktop entry, icons, metadata and search provider;
# the recipe set is compiled into the programs), under the build's install
# prefix, which is /usr in the release preset. The dependencies are computed
# from the programs' libraries by dpkg-shlibdeps. The maintainer scripts in
# resources/debian/ enable the helper's socket on install and disable it on
# removal; they never touch users' homes.
include(GNUInstallDirs)

set(KORVANE_PACKAGE_MAINTAINER "Korvane maintainers <root@localhost>" CACHE STRING
  "The Debian package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR Korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "see where your storage goes and free up space safely")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "see where your storage goes and free up space safely
 Korvane shows where a disk's storage goes, what changed over time and what
 can safely be cleaned up, keeps a local history, and moves what the user
 removes to the Trash with receipts that can be put back. Its privileged
 helper, started by systemd through a socket, moves applications to the Trash.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(DEFINED KORVANE_BUILD_NUMBER AND NOT "${KORVANE_BUILD_NUMBER}" STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVANE_BUILD_NUMBER})
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The desktop entry's Settings action calls gdbus.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libglib2.0-bin")
# Folders 0755 whatever the umask of whoever builds: the helper trusts the
# application only when no folder above it is writable by others.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

foreach(script postinst prerm postrm)
  configure_file(${PROJECT_SOURCE_DIR}/resources/debian/${script}.in
    ${CMAKE_BINARY_DIR}/debian/${script} @ONLY)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/${script})
endforeach()
# Maintainer scripts 0755, the other control files 0644.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
