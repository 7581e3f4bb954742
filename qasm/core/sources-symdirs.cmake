# Symbol, structure and debug-information directives, and the debug entries
# of the object file.
list(APPEND QASMCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/diroperands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirsymbols.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirvisibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirstruct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirdebug.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirdebuglines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coffdebug.cpp)
