# SPDX-License-Identifier: GPL-3.0-or-later
# dshow_base: media types and the filter/pin base classes, linked into every
# module that builds filters (the programs, wavdest.ax).
add_library(dshow_base STATIC
  ${CMAKE_CURRENT_LIST_DIR}/media_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CMediaSample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CEnumPins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CBaseFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CBasePin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CBaseOutputPin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CBaseInputPin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSourceStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CTransformFilter.cpp)
target_include_directories(dshow_base PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(dshow_base PUBLIC com Threads::Threads)

# dshow: the Filter Graph Manager and the built-in filters.
add_library(dshow STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ErrnoResult.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EarlyEnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CFilterGraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CGraphEventQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CIntelligentConnect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterPins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CFileSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CWaveLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CWaveParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CFileWriter.cpp)
target_link_libraries(dshow PUBLIC dshow_base win32)
