# Include files, macros and repeat blocks.
list(APPEND QASMCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/include.cpp
  ${CMAKE_CURRENT_LIST_DIR}/macrodef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/macroexpand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/macrosubst.cpp
  ${CMAKE_CURRENT_LIST_DIR}/repeat.cpp)
