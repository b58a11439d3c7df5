# SPDX-License-Identifier: GPL-3.0-or-later
module_test(NAME dshow_core_tests MODULE dshow
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/media_type_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wave_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/graph_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestFilters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestFiles.cpp
  LIBS dshow_system test_support)
target_include_directories(dshow_core_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
