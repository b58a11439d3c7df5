# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run save: the save of a one-hour recording by rename against mv, and
# across file systems against cp.
add_executable(bench_save ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp)
target_link_libraries(bench_save PRIVATE capture bench_support)
