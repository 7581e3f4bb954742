// The IDE's string table: every text the IDE shows by number, under a named id.
#pragma once
#include <string>

namespace nwb::res {

enum StringId : unsigned {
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
    IDS_CONVERT_OLD_PROJECT = 61259,
    IDS_PROJECT_MOVED = 61260,
    IDS_PROJECT_NOT_OPENED = 61265,
    IDS_NONAME = 61269,
    IDS_DATABASE_ENGINE_MISSING = 61321,
    IDS_CREATE_DIRECTORY = 61323,
    IDS_CANNOT_CREATE_DIRECTORY = 61325,
    IDS_FILE_EXISTS_OVERWRITE = 61371,
    IDS_INVALID_PROJECT_NAME = 61376,
    IDS_EMULATOR_NOT_AVAILABLE = 61380,
    IDS_BACKUP_OLD_PROJECT = 61410,
    IDS_OLD_PROJECT_NOT_SAVED = 61411,
};

// The text of string `id`; empty when the table has no such string, as a
// missing resource string loads empty.
std::string LoadString(unsigned id);

}  // namespace nwb::res
