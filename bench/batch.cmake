# SPDX-License-Identifier: GPL-3.0-or-later
# The converter window's batch over the real engine, driven from the command
# line: bench/batch.sh (against a sequential ffmpeg loop), batch-parallel.sh
# (against xargs -P) and batch-latency.sh (the window's event loop).
add_executable(converter_batch_window ${CMAKE_CURRENT_LIST_DIR}/batch_window.cpp)
target_link_libraries(converter_batch_window PRIVATE converter_window converter_engine dshow_system wavdest_resource)
