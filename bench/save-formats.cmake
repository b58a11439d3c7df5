# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run save-formats: a one-hour recording saved as FLAC and as Opus, as
# the recorder saves a take, against flac -5 and ffmpeg -c:a libopus.
add_executable(bench_save-formats ${CMAKE_CURRENT_LIST_DIR}/save_formats.cpp)
target_link_libraries(bench_save-formats PRIVATE recorder_window bench_support)
