# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run wavein-cpu: 20 s of capture through the wave-input layer against
# parecord on the same source. bench/run wavein-loss: an hour of the
# scripted device at full speed, with stops and starts.
add_executable(bench_wavein-cpu ${CMAKE_CURRENT_LIST_DIR}/wavein-cpu.cpp)
target_link_libraries(bench_wavein-cpu PRIVATE winmm_wavein bench_support)
add_executable(bench_wavein-loss ${CMAKE_CURRENT_LIST_DIR}/wavein-loss.cpp)
target_link_libraries(bench_wavein-loss PRIVATE winmm_wavein)
