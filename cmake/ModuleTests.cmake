# SPDX-License-Identifier: GPL-3.0-or-later
# module_test(NAME <target> MODULE <label or list of labels> SOURCES ... LIBS ...
#             [USES_SOUND_SERVER [PIPEWIRE_FILTER <gtest filter>]] [RUN_SERIAL]
#             [SESSION_BUS] [TIMEOUT seconds])
#
# One GoogleTest executable whose tests are registered with CTest one by one
# and labelled with the module's name, so `ctest -L <module>` runs them.
# USES_SOUND_SERVER: the tests play into or record from the shared private
# server, so CTest runs them one at a time. When the build knows the folder
# of a private PipeWire server (TEST_PIPEWIRE_SERVER, which ./test starts),
# they are registered a second time, as <test>@pipewire, labelled `pipewire`
# too and pointed at that server; the servers they start of their own are
# PipeWire ones then, and they too run one at a time with all the others:
# two players at 20 ms starve each other on a busy machine. PIPEWIRE_FILTER
# narrows that second run to the tests that talk to a server at all.
# RUN_SERIAL: the tests load the whole machine, so CTest runs nothing beside
# them. SESSION_BUS: each test runs on a private D-Bus session bus of its own
# (dbus-run-session), which ends with it.
#
# Each label has a target of its own, tests_<label>, that builds its test
# executables and what they run, so that a run of some labels builds no
# more (./test --labels=...).
include(GoogleTest)

set(TEST_PIPEWIRE_SERVER "" CACHE PATH "Folder of the private PipeWire server the sound tests run against a second time")

# Registers the tests of `target` (with `suffix` and `filter`, which may be
# empty) and gives each the labels and environment given as lists after
# LABELS and ENVIRONMENT, the resource lock LOCK, and RUN_SERIAL when SERIAL. The discovery flattens a list-valued property
# (LABELS "a;b" would become LABELS a and a property named b), so the
# properties are set by a file that CTest reads after the discovered tests.
function(register_discovered_tests target)
  cmake_parse_arguments(R "SERIAL" "SUFFIX;FILTER;TIMEOUT;LOCK" "LABELS;ENVIRONMENT" ${ARGN})
  set(list "${target}${R_SUFFIX}_TESTS")
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    TEST_SUFFIX "${R_SUFFIX}"
    TEST_FILTER "${R_FILTER}"
    TEST_LIST ${list})
  set(schedule "")
  if(R_LOCK)
    string(APPEND schedule " RESOURCE_LOCK [==[${R_LOCK}]==]")
  endif()
  if(R_SERIAL)
    string(APPEND schedule " RUN_SERIAL TRUE")
  endif()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${list}_properties.cmake")
  file(WRITE "${file}"
    "foreach(test IN LISTS ${list})\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS [==[${R_LABELS}]==] TIMEOUT ${R_TIMEOUT}\n"
    "                       ENVIRONMENT [==[${R_ENVIRONMENT}]==]${schedule})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

function(module_test)
  cmake_parse_arguments(T "USES_SOUND_SERVER;RUN_SERIAL;SESSION_BUS" "NAME;TIMEOUT;PIPEWIRE_FILTER" "MODULE;SOURCES;LIBS"
                        ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(lock "")
  if(T_USES_SOUND_SERVER)
    set(lock sound-server)
  endif()
  set(serial "")
  if(T_RUN_SERIAL)
    set(serial SERIAL)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  foreach(label IN LISTS T_MODULE)
    if(NOT TARGET tests_${label})
      add_custom_target(tests_${label})
    endif()
    add_dependencies(tests_${label} ${T_NAME})
  endforeach()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_SESSION_BUS)
    # What the test discovery runs each test under.
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "dbus-run-session;--")
  endif()
  register_discovered_tests(${T_NAME} ${serial} TIMEOUT ${T_TIMEOUT} LOCK "${lock}"
    LABELS ${T_MODULE}
    ENVIRONMENT QT_QPA_PLATFORM=offscreen)

  if(T_USES_SOUND_SERVER AND TEST_PIPEWIRE_SERVER)
    set(server "${TEST_PIPEWIRE_SERVER}")
    register_discovered_tests(${T_NAME} ${serial} SUFFIX "@pipewire" FILTER "${T_PIPEWIRE_FILTER}"
      TIMEOUT ${T_TIMEOUT} LOCK sound-server
      LABELS ${T_MODULE} pipewire
      ENVIRONMENT QT_QPA_PLATFORM=offscreen TEST_SOUND_SERVER=${server} XDG_RUNTIME_DIR=${server}
                  HOME=${server}/home SOUND_SERVER_KIND=pipewire)
  endif()
endfunction()
