# The expression evaluator: immediate parser, trees, and the shared rules.
list(APPEND QASMCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/expr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exprrules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exprtree.cpp)
