# module_test(NAME <target> MODULE <label or list of labels> SOURCES ... LIBS ...
#             [USES_SOUND_SERVER] [RUN_SERIAL] [TIMEOUT seconds])
#
# One GoogleTest executable whose tests are registered with CTest one by one
# and labelled with the module's name, so `ctest -L <module>` runs them.
# USES_SOUND_SERVER: the tests play into or record from the shared private
# server, so CTest runs them one at a time. RUN_SERIAL: the tests load the
# whole machine, so CTest runs nothing beside them.
include(GoogleTest)

function(module_test)
  cmake_parse_arguments(T "USES_SOUND_SERVER;RUN_SERIAL" "NAME;MODULE;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(schedule "")
  if(T_USES_SOUND_SERVER)
    set(schedule RESOURCE_LOCK sound-server)
  endif()
  if(T_RUN_SERIAL)
    list(APPEND schedule RUN_SERIAL TRUE)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_MODULE}" TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${schedule})
endfunction()
