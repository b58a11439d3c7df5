# SPDX-License-Identifier: GPL-3.0-or-later
# bench/scan.sh: the converter window's source scan against find(1).
add_executable(converter_scan_window ${CMAKE_CURRENT_LIST_DIR}/scan_window.cpp)
target_link_libraries(converter_scan_window PRIVATE converter_window dshow_ffmpeg)
