# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run capture-soak: an hour of CD-quality audio through WaveRecord on
# the scripted device at full speed, with 100 pauses, then its saves by rename
# and by copy, in flat memory.
add_executable(bench_capture-soak ${CMAKE_CURRENT_LIST_DIR}/capture_soak_bench.cpp)
target_link_libraries(bench_capture-soak PRIVATE capture bench_support)

# bench/run capture-cpu: WaveRecord and WaveInForm recording 20 s from the
# sound server, against parecord on the same source at the same time.
add_executable(bench_capture-cpu ${CMAKE_CURRENT_LIST_DIR}/capture_cpu_bench.cpp)
target_link_libraries(bench_capture-cpu PRIVATE capture bench_support)
