# SPDX-License-Identifier: GPL-3.0-or-later
# program_translations(<target> <ts file>)
#
# Compiles a program's English texts (translations/<program>_en.ts) with
# lrelease and embeds them into <target> as ":/i18n/<program>_en.qm", so the
# program and its tests load the same ones. `cmake --build build --target
# update_translations` brings the .ts file up to date with the texts of the
# calling folder.
function(program_translations target ts_file)
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  qt_add_translations(${target} TS_FILES ${ts_file} SOURCES ${texts}
                      LUPDATE_OPTIONS -locations none -no-obsolete OUTPUT_TARGETS resources)
  # The resource that embeds the .qm file builds after lrelease: under make
  # both would otherwise run lrelease, and rcc could read the file half
  # written.
  foreach(resource IN LISTS resources)
    add_dependencies(${resource} ${target}_lrelease)
  endforeach()
endfunction()
