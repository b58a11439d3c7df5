# SPDX-License-Identifier: GPL-3.0-or-later
# Wave input: the functions over the scripted device, and over a real server.
add_library(wavein_test_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/WaveInTestSupport.cpp)
target_link_libraries(wavein_test_support PUBLIC winmm_wavein test_support)
# Servers of a test's own, their stalls and their signal, for these tests
# and the recorder's.
add_library(wavein_server_tools STATIC ${CMAKE_CURRENT_SOURCE_DIR}/WaveInServerTools.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/ServerStallTools.cpp)
target_link_libraries(wavein_server_tools PUBLIC test_support)
target_compile_definitions(wavein_server_tools PRIVATE TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

module_test(NAME wavein_sim_tests MODULE winmm
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wavein_sim_test.cpp
  LIBS wavein_test_support)

module_test(NAME wavein_stream_notice_tests MODULE winmm
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wavein_stream_notice_test.cpp
  LIBS wavein_test_support)

module_test(NAME wavein_callback_thread_tests MODULE winmm
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wavein_callback_thread_test.cpp
  LIBS winmm_wavein)

module_test(NAME wavein_pulse_tests MODULE winmm USES_SOUND_SERVER PIPEWIRE_FILTER "-PulseWaveInWithoutServer.*"
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wavein_pulse_test.cpp
  LIBS wavein_test_support wavein_server_tools)

module_test(NAME wavein_stall_tests MODULE winmm RUN_SERIAL
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wavein_stall_test.cpp
  LIBS wavein_test_support wavein_server_tools)
