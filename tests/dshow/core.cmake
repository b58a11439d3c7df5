# SPDX-License-Identifier: GPL-3.0-or-later
# Filters and files of the graph's tests, which wavdest's tests use too.
add_library(dshow_test_filters STATIC ${CMAKE_CURRENT_LIST_DIR}/TestFilters.cpp ${CMAKE_CURRENT_LIST_DIR}/TestFiles.cpp)
target_link_libraries(dshow_test_filters PUBLIC dshow_system test_support)
target_include_directories(dshow_test_filters PUBLIC ${CMAKE_CURRENT_LIST_DIR})

module_test(NAME dshow_core_tests MODULE dshow
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/media_type_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wave_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/graph_test.cpp
  LIBS dshow_test_filters)
