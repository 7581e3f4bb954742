# Build step of nv_discover_test_suites: lists the program's tests and writes
# one add_test per suite (per case in a split suite). A program that cannot
# list its tests fails the build.
cmake_minimum_required(VERSION 3.25)
include(${NV_SETTINGS})
# Widget test programs may make their application object before listing.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${NV_EXE} --gtest_list_tests
  WORKING_DIRECTORY ${NV_WORKDIR}
  TIMEOUT ${NV_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NV_EXE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()
# Suite lines start in the first column and end in "." (a typed or
# parameterised suite may add "  # ..."); case lines are indented, and may add
# "  # GetParam() = ..." too.
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^[^ #][^ ]*\\.$")
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    if(NOT suite IN_LIST NV_SPLIT)
      set(name "${NV_PREFIX}${suite}")
      string(APPEND content
        "add_test([==[${name}]==] [==[${NV_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${NV_WORKDIR}]==]${NV_PROPS})\n")
    endif()
  elseif(line MATCHES "^  [^ ]+$" AND suite IN_LIST NV_SPLIT)
    string(STRIP "${line}" case)
    set(name "${NV_PREFIX}${suite}.${case}")
    string(APPEND content
      "add_test([==[${name}]==] [==[${NV_EXE}]==] [==[--gtest_filter=${suite}.${case}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${NV_WORKDIR}]==]${NV_PROPS})\n")
  endif()
endforeach()
file(WRITE ${NV_OUT} "${content}")
