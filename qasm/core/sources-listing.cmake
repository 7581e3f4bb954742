# The listing file, its closing tables, and the listing, message and
# source-control directives.
list(APPEND QASMCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/listing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listtables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirlisting.cpp)
