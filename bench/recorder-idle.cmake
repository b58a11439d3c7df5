# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run recorder-idle: the Recorder window open for 20 s with nothing
# recording and its level meter live, while a tone plays into the stereo mix
# and parecord records it.
add_executable(bench_recorder-idle ${CMAKE_CURRENT_LIST_DIR}/recorder_idle.cpp)
target_link_libraries(bench_recorder-idle PRIVATE bench_window bench_thread_usage)
