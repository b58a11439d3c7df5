# bench/batch.sh: the converter window's batch over the real engine against
# a sequential ffmpeg loop.
add_executable(converter_batch_window ${CMAKE_CURRENT_LIST_DIR}/batch_window.cpp)
target_link_libraries(converter_batch_window PRIVATE converter_window conversion dshow_system wavdest_resource)
