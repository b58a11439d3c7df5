# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run mixer: one run of the recording-source handler ("StereoMix")
# against the private server with 8 sources, against one pactl query.
add_executable(bench_mixer ${CMAKE_CURRENT_LIST_DIR}/mixer_bench.cpp)
target_link_libraries(bench_mixer PRIVATE recorder_mixer bench_support)
