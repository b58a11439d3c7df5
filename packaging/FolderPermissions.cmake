# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack on its staging folder, before it packs it. CMake creates the
# installed folders through the umask, so a packager's umask 077 would ship
# folders that only root can enter; Debian's folders are 0755.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
  endif()
endforeach()
