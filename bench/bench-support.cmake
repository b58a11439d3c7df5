# SPDX-License-Identifier: GPL-3.0-or-later
# What the benchmarks share: a folder for their files, the programs they run
# beside or against what they measure, the tone whose capture they check, and
# a shell command's output, as the tests have it (the benchmarks build
# without the tests).
add_library(bench_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BenchFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChildProgram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TonePeer.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ShellCommand.cpp)
target_include_directories(bench_support PUBLIC ${CMAKE_SOURCE_DIR})
# The CPU of a benchmark's own process and of each of its threads.
add_library(bench_thread_usage STATIC ${CMAKE_CURRENT_LIST_DIR}/ThreadUsage.cpp)
target_link_libraries(bench_thread_usage PUBLIC bench_support Qt6::Core)
# The Recorder window as the window benchmarks drive it.
add_library(bench_window STATIC ${CMAKE_CURRENT_LIST_DIR}/BenchWindow.cpp)
target_link_libraries(bench_window PUBLIC recorder_window)
