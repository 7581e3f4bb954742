# The debug commands' transfers: upload forms, download requests, progress, firmware and OTP on
# scripted connections, and transfers and start-up registers against OrvoNSim and OrvoBSim.
add_executable(ide_debug_transfer_tests commands/memory_transfer_test.cpp commands/startup_settings_test.cpp
               commands/program_download_test.cpp commands/otp_engine_test.cpp
               commands/transfer_commands_test.cpp)
target_link_libraries(ide_debug_transfer_tests PRIVATE ide_debug_transfer ide_shell GTest::gtest_main)
target_include_directories(ide_debug_transfer_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/connection
                           ${CMAKE_CURRENT_SOURCE_DIR}/commands)
target_compile_definitions(ide_debug_transfer_tests PRIVATE
  NV_DEVICEDB_FIXTURE_SQL="${CMAKE_CURRENT_SOURCE_DIR}/../project/fixture.sql"
  QASM_PATH="$<TARGET_FILE:qasm>" QLINK_PATH="$<TARGET_FILE:qlink>" SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
add_dependencies(ide_debug_transfer_tests OrvoNSim OrvoBSim qasm qlink)
gtest_discover_tests(ide_debug_transfer_tests TEST_PREFIX "ide.debug.transfer." DISCOVERY_TIMEOUT 60)
