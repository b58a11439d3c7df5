# SPDX-License-Identifier: GPL-3.0-or-later
# bench_plan: a batch's planning of many sources of one name.
add_executable(bench_plan ${CMAKE_CURRENT_LIST_DIR}/plan_bench.cpp)
target_link_libraries(bench_plan PRIVATE converter_core)
