# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run record-cli: `recorder --record` for 60 s against parecord on the
# same source, by CPU share, with every frame of both captures accounted for.
add_executable(bench_record-cli ${CMAKE_CURRENT_LIST_DIR}/record_cli.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameCounter.cpp
  ${PROJECT_SOURCE_DIR}/tests/capture/PipeFeeder.cpp)
target_include_directories(bench_record-cli PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_record-cli PRIVATE bench_support Threads::Threads)
add_dependencies(bench_record-cli recorder)
target_compile_definitions(bench_record-cli PRIVATE RECORDER_PROGRAM="$<TARGET_FILE:recorder>")
