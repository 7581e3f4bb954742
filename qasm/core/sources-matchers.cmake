# Operand matchers: punctuation, keywords, expressions of a kind, instruction fields.
list(APPEND QASMCORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/matchers.cpp)
