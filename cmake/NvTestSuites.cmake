# One CTest test per test suite of a GoogleTest program, instead of one per
# test case. Every case still runs; what goes is a process start per case,
# which under the sanitizers costs about half a CPU second each (shadow
# memory, instrumented globals, the leak scan at exit).
#
#   nv_discover_test_suites(<target> [TEST_PREFIX p] [DISCOVERY_TIMEOUT s]
#                           [WORKING_DIRECTORY dir] [SPLIT_SUITES suite ...]
#                           [PROPERTIES k v ...])
#
# A suite named in SPLIT_SUITES (a long generated table, one case a row) gets a
# test per case instead, so that its rows spread over the parallel jobs and no
# one test holds the run to the end or past the time-out.
#
# After each link the program lists its tests and the list of suites becomes
# the folder's test file, so a test added to a suite needs no reconfigure.
set(NV_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/NvTestSuitesAdd.cmake)

function(nv_discover_test_suites target)
  cmake_parse_arguments(arg "" "TEST_PREFIX;DISCOVERY_TIMEOUT;WORKING_DIRECTORY" "PROPERTIES;SPLIT_SUITES" ${ARGN})
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  # The properties travel in a file written now, each value bracket-quoted,
  # so that lists and quotes in them survive the trip to the build step.
  set(props "")
  foreach(item IN LISTS arg_PROPERTIES)
    string(APPEND props " [==[${item}]==]")
  endforeach()
  set(settings ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_settings.cmake)
  file(WRITE ${settings}
    "set(NV_PREFIX [==[${arg_TEST_PREFIX}]==])\n"
    "set(NV_WORKDIR [==[${arg_WORKING_DIRECTORY}]==])\n"
    "set(NV_TIMEOUT ${arg_DISCOVERY_TIMEOUT})\n"
    "set(NV_SPLIT [==[${arg_SPLIT_SUITES}]==])\n"
    "set(NV_PROPS [===[${props}]===])\n")
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D NV_EXE=$<TARGET_FILE:${target}> -D NV_SETTINGS=${settings}
            -D NV_OUT=${ctest_file} -P ${NV_TEST_SUITES_SCRIPT}
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  # A program that was not built shows as a failing test, not as no tests.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${ctest_file}]==])\n"
    "  include([==[${ctest_file}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
