# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run recorder-cpu: the Recorder window recording 44.1 kHz stereo for
# 20 s with its live display, against parecord on the same source.
add_executable(bench_recorder-cpu ${CMAKE_CURRENT_LIST_DIR}/recorder_cpu.cpp)
target_link_libraries(bench_recorder-cpu PRIVATE bench_window bench_thread_usage)
