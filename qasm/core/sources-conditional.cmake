# Conditional assembly and structured assembly.
list(APPEND QASMCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/conditional.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structgen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/structured.cpp)
