# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run stall: the sound server stopped for 3 s under full CPU load
# beneath a running WaveRecord, against parecord on the same source.
add_executable(bench_stall ${CMAKE_CURRENT_LIST_DIR}/stall.cpp
  ${PROJECT_SOURCE_DIR}/tests/winmm/ServerStallTools.cpp)
target_link_libraries(bench_stall PRIVATE capture bench_support)
