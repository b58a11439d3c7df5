# SPDX-License-Identifier: GPL-3.0-or-later
# Modules, resources and the system folder.
include(${CMAKE_SOURCE_DIR}/platform/win32/win32_resource.cmake)

add_library(win32_test_module MODULE test_module.cpp)
set_target_properties(win32_test_module PROPERTIES PREFIX "" SUFFIX ".so")
add_library(win32_other_test_module MODULE test_module.cpp)
target_compile_definitions(win32_other_test_module PRIVATE TEST_MODULE_ANSWER=43)
set_target_properties(win32_other_test_module PROPERTIES PREFIX "" SUFFIX ".so")

# Resources of the test program: its own source, an empty file and a file
# under a text type, each compared with the file on disk.
set(empty_fixture ${CMAKE_CURRENT_BINARY_DIR}/empty_resource.bin)
file(TOUCH ${empty_fixture})
add_library(win32_test_resources OBJECT)
win32_embed_resource(win32_test_resources TYPE BIN ID 1016
                     FILE ${CMAKE_CURRENT_SOURCE_DIR}/resource_test.cpp)
win32_embed_resource(win32_test_resources TYPE BIN ID 7 FILE ${empty_fixture})
win32_embed_resource(win32_test_resources TYPE Icons ID 1014
                     FILE $<TARGET_FILE:win32_test_module> DEPENDS win32_test_module)

module_test(NAME win32_loader_tests MODULE win32
            SOURCES module_test.cpp resource_test.cpp sysdir_test.cpp
            LIBS win32 win32_test_resources test_support)
target_compile_definitions(win32_loader_tests PRIVATE
  TEST_MODULE_FILE="$<TARGET_FILE:win32_test_module>"
  OTHER_TEST_MODULE_FILE="$<TARGET_FILE:win32_other_test_module>"
  EMPTY_RESOURCE_FILE="${empty_fixture}")
add_dependencies(win32_loader_tests win32_test_module win32_other_test_module)
