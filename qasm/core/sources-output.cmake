# Object model, fragments and layout, emitters and the output writers.
list(APPEND QASMCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/branch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coffwriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/absolute.cpp)
