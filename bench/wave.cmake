# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run wave: CWave::SaveAs of ten minutes of CD-quality audio against cp.
add_executable(bench_wave ${CMAKE_CURRENT_LIST_DIR}/wave_bench.cpp)
target_link_libraries(bench_wave PRIVATE wave bench_support)
