# SPDX-License-Identifier: GPL-3.0-or-later
# The shared PulseAudio connection, the application's name and the source
# this process records from (also used by the mixer's backend).
add_library(winmm_pulse STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pulse/PulseConnection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pulse/PulseTrace.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/RecordingSourceChoice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SoundServerApplication.cpp)
target_include_directories(winmm_pulse PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(winmm_pulse PUBLIC win32 PkgConfig::PULSE Threads::Threads)

# The wave-input functions over their two backends.
add_library(winmm_wavein STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/wavein.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WaveInBackendFactory.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WaveInCallbackThread.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WaveInHandle.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WaveInHandleTable.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WaveInObserver.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WaveInPeakMeter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WaveInStreamName.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pulse/PulseWaveInBackend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pulse/PulseWaveInStream.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pulse/PulsePeakMeter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pulse/PulseRecordStream.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/SimWaveInBackend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/SimWaveInStream.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/SimPeakMeter.cpp)
target_include_directories(winmm_wavein PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(winmm_wavein PUBLIC win32 winmm_pulse)
