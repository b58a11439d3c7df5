# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run record-cli: `recorder --record` recording 44.1 kHz stereo for
# 60 s, against parecord on the same source.
add_executable(bench_record-cli ${CMAKE_CURRENT_LIST_DIR}/record_cli.cpp)
target_link_libraries(bench_record-cli PRIVATE bench_support)
add_dependencies(bench_record-cli recorder)
target_compile_definitions(bench_record-cli PRIVATE RECORDER_PROGRAM="$<TARGET_FILE:recorder>")
