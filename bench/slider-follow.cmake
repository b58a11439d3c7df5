# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run slider-follow: the window's slider following volumes set with
# pactl, against pactl subscribe hearing the same changes.
add_executable(bench_slider-follow ${CMAKE_CURRENT_LIST_DIR}/slider_follow.cpp)
target_link_libraries(bench_slider-follow PRIVATE bench_window bench_support)
