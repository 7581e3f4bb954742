# The debug commands' transfers: program download and firmware upgrades, memory upload, download
# and fill, the start-up register writers and the OTP engine, over the command group's host.
add_library(ide_debug_transfer STATIC
  commands/program_download.cpp commands/memory_transfer.cpp commands/startup_settings.cpp
  commands/otp_engine.cpp commands/transfer_commands.cpp)
target_include_directories(ide_debug_transfer PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(ide_debug_transfer PUBLIC ide_debug ide_debug_connection ide_project ide_debug_commands ide_res)
