// The IDE's string table: every text the IDE shows by number, under a named id.
#pragma once
#include <string>

namespace nwb::res {

enum StringId : unsigned {
    IDS_CARET_LINE = 4,
    IDS_CARET_COLUMN = 5,
    IDS_BUILD_IN_PROGRESS = 11,
    IDS_TOOL_RUNNING_NO_EXIT = 12,
    IDS_DEBUG_IN_PROGRESS = 14,
    IDS_WORKSPACE_EXTENSION = 20,
    IDS_FATAL_RUNTIME = 31,
    IDS_ERR_LOAD_DISASSEMBLY = 33,
    IDS_ERR_UNLOAD_DISASSEMBLY = 34,
    IDS_ERR_CLEAR_BREAKPOINTS = 35,
    IDS_ERR_RESET_EMULATOR = 36,
    IDS_ERR_SEND_COMMAND = 37,
    IDS_ERR_OPEN_SERIAL_PORT = 38,
    IDS_ERR_DOWNLOAD_FILE = 39,
    IDS_ERR_DOWNLOAD_APPLICATION = 40,
    IDS_ERR_SET_START_ADDRESS = 41,
    IDS_ERR_DOWNLOAD_NO_FILENAME = 42,
    IDS_DATABASE_FATAL = 45,
    IDS_NOT_AVAILABLE = 78,
    IDS_DATABASE_ENGINE_MISSING = 61321,
    IDS_EMULATOR_NOT_AVAILABLE = 61380,
};

// The text of string `id`; empty when the table has no such string, as a
// missing resource string loads empty.
std::string LoadString(unsigned id);

}  // namespace nwb::res
