# SPDX-License-Identifier: GPL-3.0-or-later
# The mixer functions, with the PulseAudio backend and the scripted one.
add_library(winmm_mixer STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/mixer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MixerExports.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MixerQueries.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MixerBackendFactory.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MixerCallbackThread.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pulse/PulseMixerBackend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pulse/PulseMixerTopology.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/SimMixerBackend.cpp)
target_include_directories(winmm_mixer PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(winmm_mixer PUBLIC win32 winmm_pulse PkgConfig::PULSE)
