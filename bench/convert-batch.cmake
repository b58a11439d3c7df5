# SPDX-License-Identifier: GPL-3.0-or-later
# bench/convert-batch.sh: a batch of files converted with AudioConvert::Convert.
add_executable(bench_convert_batch ${CMAKE_CURRENT_LIST_DIR}/convert_batch.cpp)
target_link_libraries(bench_convert_batch PRIVATE conversion wavdest_resource dshow_system)
