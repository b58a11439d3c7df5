# SPDX-License-Identifier: GPL-3.0-or-later
# bench_convert: one file through the conversion graph, run by convert.sh.
add_executable(bench_convert_tool ${CMAKE_CURRENT_LIST_DIR}/convert.cpp)
target_link_libraries(bench_convert_tool PRIVATE conversion dshow_system)
target_compile_definitions(bench_convert_tool PRIVATE WAVDEST_MODULE_FILE="$<TARGET_FILE:wavdest>")
add_dependencies(bench_convert_tool wavdest)
