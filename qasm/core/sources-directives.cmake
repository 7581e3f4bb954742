# Directive keyword table, the directive frame and the directive handlers.
list(APPEND QASMCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dirtable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/directives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirsection.cpp)
