/*
 * Looks up a text by number in one constant table compiled into the program, so no resource is
 * opened and nothing has to be set up before the first call. The table holds number and text pairs
 * in rising number order; a compile-time check proves that order, and the lookup relies on it to
 * halve its range at each step. A found text goes out as a new std::string, and a number without a
 * row gives an empty one. Nothing is written at run time, so calls share no changing state.
 */
#include "ide/res/strings.h"

#include <algorithm>
#include <iterator>

namespace nwb::res {
namespace {

// One row, written as {id, text}, so the members must keep this order. Both are plain values that
// a constant expression can hold, which lets the whole array be constexpr and have its order
// checked while compiling.
struct Entry {
    // The search key, and the only member the order check and the lookup compare. The numbers have
    // gaps, such as 42 followed by 45, so a row's position does not give its id. A new row goes in
    // by number, not by topic: 61323 stands between 61321 and 61325. Changing an enumerator's
    // value can force its row to move.
    unsigned id;
    // Points at a string literal, which lives as long as the program, so a row owns nothing. It
    // must not be null, because LoadString builds a std::string from it. Blanks, line breaks and
    // punctuation at the ends are part of the text: the save question is stored as two halves that
    // meet at quote marks, and the caret labels end in a blank. Marks such as %1 and %lu are
    // stored as they are, and LoadString does not fill them in.
    const char* text;
};

// Sorted by id for the binary search below.
constexpr Entry kStrings[] = {
    {IDS_CARET_LINE, "Ln "},
    {IDS_CARET_COLUMN, "Col "},
    {IDS_BUILD_IN_PROGRESS, "Build is in progress. Closing the workspace will stop the build."},
    {IDS_TOOL_RUNNING_NO_EXIT,
     "You cannot exit while a tool is running whose output is redirected to the output window.\n"
     "You must either stop the tool or allow it to finish before exiting."},
    {IDS_DEBUG_IN_PROGRESS, "Debug session is in progress. Closing the workspace will stop the debug session."},
    {IDS_WORKSPACE_DEFAULT_EXT, "nws"},
    {IDS_WORKSPACE_FILTER_PATTERN, "*.nws"},
    {IDS_WORKSPACE_EXTENSION, ".nws"},
    {IDS_BREAKPOINTS_MOVED, "One or more breakpoints are not positioned on valid lines. \nThese breakpoints have been moved to the next valid line."},
    {IDS_FILES_OUT_OF_DATE, "One or more files are out of date. Would you like to build them?"},
    {IDS_FIRMWARE_NOT_FOUND, "Firmware (.BSC) file not found. Please contact Norvane Tech Support."},
    {IDS_NOT_A_TEXT_FILE, " is not a text file."},
    {IDS_TARGET_NOT_COMPATIBLE, "The target processor selected is not compatible with the emulator connected. Please check settings and/or connection."},
    {IDS_FIRMWARE_UPGRADE_TITLE, "Downloading firmware upgrade:"},
    {IDS_FATAL_RUNTIME,
     "Fatal Error detected at run time. The application will be shut down.\n"
     "Please contact Norvane Technical Support if the error persists."},
    {IDS_ERR_LOAD_DISASSEMBLY, "Error Loading Disassembly DLL."},
    {IDS_ERR_UNLOAD_DISASSEMBLY, "Error UnLoading Disassembly DLL."},
    {IDS_ERR_CLEAR_BREAKPOINTS, "Error Clearing All Breakpoints."},
    {IDS_ERR_RESET_EMULATOR, "Error Resetting emulator."},
    {IDS_ERR_SEND_COMMAND, "Error Sending Command."},
    {IDS_ERR_OPEN_SERIAL_PORT, "Error Opening Serial Port."},
    {IDS_ERR_DOWNLOAD_FILE, "Error Downloading file."},
    {IDS_ERR_DOWNLOAD_APPLICATION, "Error Downloading Application."},
    {IDS_ERR_SET_START_ADDRESS, "Error Setting starting address."},
    {IDS_ERR_DOWNLOAD_NO_FILENAME, "Error Downloading file. Filename empty."},
    {IDS_DATABASE_FATAL, "Fatal Error detected reading database."},
    {IDS_EMULATOR_CONNECTED, "Emulator connected"},
    {IDS_EMULATOR_DISCONNECTED, "Emulator disconnected.\n"},
    {IDS_EMULATOR_RESET, "Emulator reset.\n"},
    {IDS_DEBUG_SESSION_STOPPED, "Stopped debug session.\n"},
    {IDS_RUNNING, "Running...\n"},
    {IDS_PROGRAM_STOPPED, "Program stopped.\n"},
    {IDS_STEP, "Step.\n"},
    {IDS_OTP_CONFIGURATION, "OTP Configuration"},
    {IDS_OTP_ERR_PROGRAM, "Error programming memory."},
    {IDS_OTP_ERR_EXAMINE, "Error examining memory."},
    {IDS_OTP_ERR_VERIFY, "Error verifying memory."},
    {IDS_OTP_ERR_BLANK_CHECK, "Error checking blank memory."},
    {IDS_OTP_ERR_RAM_CHECKSUM, "Error calculating Ram check sum."},
    {IDS_OTP_ERR_OTP_CHECKSUM, "Error calculating OTP check sum."},
    {IDS_OTP_ERR_OPERATION, "Error during OTP operation."},
    {IDS_OTP_VERIFY_PHASE, "Verifying memory"},
    {IDS_OTP_PROGRAMMING, "Programming OTP"},
    {IDS_OTP_COPYING, "Copying memory"},
    {IDS_OTP_VERIFYING, "Verifying memory"},
    {IDS_OTP_BLANK_CHECKING, "Checking Blank memory"},
    {IDS_OTP_RAM_CHECKSUM, "Calculating Ram Check Sum"},
    {IDS_OTP_OTP_CHECKSUM, "Calculating OTP Check Sum"},
    {IDS_ERR_RESTORING_WINDOWS, "Error restoring windows."},
    {IDS_EMULATOR_NOT_SELECTED, "Emulator not selected. Please check project target setting."},
    {IDS_DOWNLOADING_FIRMWARE_FILE, "Downloading firmware file"},
    {IDS_RESET_GO_RUNNING, "Reset+Go. Running...\n"},
    {IDS_NOT_AVAILABLE, "Not Available"},
    {IDS_TARGET_MEMORY_TOO_BIG, "Target memory size bigger than emulator\'s ram. Do you want to continue?"},
    {IDS_PROJECT_DIR_NOT_FOUND, "Unable to locate project directory."},
    {IDS_COMPILER_LOAD_ERROR, "Error loading C Compiler DLL."},
    {IDS_COMPILER_CALL_ERROR, "Compiler call error"},
    {IDS_ARCHIVER_LOAD_ERROR, "Archiver load error"},
    {IDS_ARCHIVER_CALL_ERROR, "Archiver call error"},
    {IDS_PROGRESS_DOWNLOAD, "Download"},
    {IDS_UPLOAD_CAPTION, "Upload"},
    {IDS_INTERNAL_COMPILER_ERROR, "Internal compiler error"},
    {IDS_INTERNAL_ARCHIVER_ERROR, "Internal archiver error"},
    {IDS_CHANGE_TARGET, "Change Target"},
    {IDS_MEMORY_PADDING, "Memory padding"},
    {IDS_BREAKPOINT_LIMIT, "Only %lu breakpoints allowed for Vexi!"},
    {IDS_INVALID_PATH, "The specified path is invalid."},
    {IDS_PROJECT_FILE_NAME_INVALID, "The project file name invalid or not specified."},
    {IDS_WORKSPACE_EXISTS_OVERWRITE, "A workspace with the specified name already exists at the specified location.\n"
     "Do you want to overwrite workspace?"},
    {IDS_FILE_DOES_NOT_EXIST, "File does not exist."},
    {IDS_EXT_S, "S"},
    {IDS_EXT_ASM, "ASM"},
    {IDS_EXT_C, "C"},
    {IDS_APP_TITLE, "nwb"},
    {IDS_NO_PROJECT_OPEN, "No Project Open"},
    {IDS_DEPENDENCIES, "Dependencies"},
    {IDS_SOURCE_FILES, "Source Files"},
    {IDS_PROJECT_PREFIX, "Project "},
    {IDS_OPEN_PROJECT_TITLE, "Open Project"},
    {IDS_CLOSE_ALL_DOCUMENTS, "Do you want to close all document windows?"},
    {IDS_BUILDING, "Building...\n"},
    {IDS_COMPILING, "Compiling...\n"},
    {IDS_UPDATING_DEPENDENCIES, "Updating Dependencies...\n"},
    {IDS_DONE, "done.\n"},
    {IDS_CANNOT_COMPILE_FILE, "Cannot compile the file"},
    {IDS_NO_COMPILE_TOOL, "; no compile tool is associated with the file extension."},
    {IDS_NOT_IN_PROJECT, "Cannot compile the file because it is not part of the project."},
    {IDS_ADD_TO_PROJECT, "This file is not included in the project. Would you like to add it?"},
    {IDS_LINKER_NOT_FOUND, "qlink32.so not found."},
    {IDS_LINK_COMMAND_CREATE_FAILED, "Failed creation of link command file."},
    {IDS_LINKING, "Linking...\n"},
    {IDS_LINK_COMMAND_WRITE_FAILED, "Failed writing linker command file."},
    {IDS_SETTINGS_CHANGED_REBUILD, "The project settings have changed since the last build. Would you like to rebuild the affected files?"},
    {IDS_TOOL_CANCELLED, "Tool execution cancel by user.\n"},
    {IDS_CONVERT_OLD_PROJECT, "An older project version has been detected.\nDo you want to convert it to a prj format?"},
    {IDS_PROJECT_MOVED,
     "Project has been moved from original location.\nDo you want to move it to the current location?"},
    {IDS_SAVE_CHANGES_PREFIX, "You have made changes to the '"},
    {IDS_ADD_FILES_TITLE, "Add Files into Project"},
    {IDS_ADD_NEW_FILE_TITLE, "Add New File into Project"},
    {IDS_NEW_PROJECT_BROWSE, "New Project Browse"},
    {IDS_PROJECT_NOT_OPENED, "Project could not be opened."},
    {IDS_SAVE_CHANGES_SUFFIX, "' project and/or one or more of the files it contains. Do you want to save your changes?"},
    {IDS_FAILED_READING_FILE, "Failed reading file"},
    {IDS_NONAME, "noname"},
    {IDS_BUILD_MENU_TEXT, "&Build"},
    {IDS_STOP_BUILD_TEXT, "Stop &Build"},
    {IDS_DOWNLOAD_CAPTION, "Download"},
    {IDS_DOWNLOADING_PANDEX_FIRMWARE, "Downloading Pandex Firmware: "},
    {IDS_ERR_DISCONNECT, "Error disconnecting emulator."},
    {IDS_DOWNLOADING, "Downloading"},
    {IDS_ERR_COMMUNICATION_COMMAND, "Error executing communication command."},
    {IDS_OUT_OF_SYNC, "Out of synchronism detected. Communication has to be restarted."},
    {IDS_OPEN_FILE_TITLE, "Open"},
    {IDS_DATABASE_ENGINE_MISSING, "Microsoft Jet Engine not found. Terminating NWB."},
    {IDS_CREATE_DIRECTORY, "Directory %1 does not exist. Create it?"},
    {IDS_CANNOT_CREATE_DIRECTORY, "Unable to create project directory '%1'."},
    {IDS_FILE_NOT_IN_INCLUDE_PATH, "File not found in included path. Verify assembler settings."},
    {IDS_PROJECT_FILTER, "Projects(*.nws)"},
    {IDS_COULD_NOT_BE_OPENED, "could not be opened."},
    {IDS_APPLICATION_DOWNLOADED, "Application downloaded.\n"},
    {IDS_CHIP_REGISTERS, "Chip Registers"},
    {IDS_ORVOBT_REGISTERS_INITIALIZED, "ROMBR Initialized\nRAMUBR Initialized\nRAMLBR Initialized\nSCR Initialized\n"},
    {IDS_COMPILER_NOT_FOUND, "; Compiler for selected target not found. Please contact Norvane Tech Support."},
    {IDS_EMULATOR_NOT_READY, "Emulator Not Ready!"},
    {IDS_EMULATOR_RUNNING, "Emulator running!  Please stop running before device communication."},
    {IDS_NO_COMPILER, "Compiler support not available"},
    {IDS_NO_ASSEMBLER, "Assembler support not available"},
    {IDS_NO_LINKER, "Linker support not available"},
    {IDS_LIBRARY_CANNOT_BE_BUILT, "Libray can not be built"},
    {IDS_NO_ARCHIVER_SUPPORT, "; archiver support not found. Please contact Norvane Tech Support."},
    {IDS_BUILDING_LIBRARY, "Building library...\n"},
    {IDS_NO_ARCHIVER, "Archiver support not available"},
    {IDS_STACK_PC_INITIALIZED, "Stack Initialized\nProgram Counter Initialized\n"},
    {IDS_C_COMPILER_KEY, "Software\\Norvane\\C Compiler\\"},
    {IDS_FILE_EXISTS_OVERWRITE, "File %1 exists. Overwrite?"},
    {IDS_INVALID_PROJECT_NAME,
     "The project file name, '%',  is invalid. It should not contain the following character set: \n"
     "\t. ~ ! @ # $ % ^ & * ( ) - + ` { } [ ] : ; \" ' < > , / \\ ? |"},
    {IDS_INTERNAL_LINKER_ERROR, "Internal Linker Error !!!"},
    {IDS_EMULATOR_NOT_AVAILABLE, "Not Available"},
    {IDS_PROGRAMMER_DISCONNECTED, "Programmer has just been disconnected for resetting to ensure that all data structure are in sync with new code.\n"
     "Please watch the emulator 's leds and wait for it to reset before doing a new connection !"},
    {IDS_OTP_ADAPTER_INCORRECT, "Adapter is incorrect or not connected!!!"},
    {IDS_INTERNAL_ASSEMBLER_ERROR, "Internal Assembler Error !!!"},
    {IDS_ASSEMBLER_NOT_FOUND, "qasm32.so not found."},
    {IDS_FILL_MEMORY_CAPTION, "Fill Memory"},
    {IDS_CANNOT_SOFTRESET, "Can not softreset the evaluation board !!!\nPlease use the hardware reset and re-download the code\nfrom Builld\\Start Debug\\download code."},
    {IDS_BACKUP_OLD_PROJECT,
     "This project was created with a previous version of NWB. It is recommended that you first backup \n"
     "this project. Once you open the project,  it will be converted to a new format and you \n"
     "will no longer be able to open it in any previous version of NWB.\n\n"
     "Do you want to create a backup for this project ?"},
    {IDS_OLD_PROJECT_NOT_SAVED,
     "Project of previous format has not been saved !!  Once you open the project, \n"
     "you will no longer be able to open it in any previous version of NWB.\n\n"
     "Do you still want to open the project?"},
    {IDS_INITIALIZING_ADL, "Initializing the ADL bit\n"},
    {IDS_WEB_FILES, "Web Files"},
};

// Stops the build when a row is out of place. Without it a misplaced row would raise no error and
// could merely make some lookups come back empty. The comparison is the same less-than on id that
// the lookup uses, and the two must stay alike. Only a falling pair of neighbours fails, so two
// rows with equal ids would pass; the lookup would then return the first and never reach the
// second.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

}  // namespace

// The result is a copy that the caller owns and may change or extend without touching the table.
// The parameter is a plain unsigned, so a number worked out at run time is accepted as well as a
// StringId. No row has an empty text, so an empty result means that the number has no row; adding
// a row with an empty text would end that.
std::string LoadString(unsigned id) {
    // Finds the first row whose id is not below the number asked for. The lambda takes a row on
    // the left and a bare number on the right, as lower_bound passes them, so no Entry has to be
    // built for the key. For 78 the search ends on row 78, but for 43 it ends on row 45: the place
    // found is only where the key would belong.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const Entry& e, unsigned key) { return e.id < key; });
    // Covers both ways to miss. A number above the last id leaves the iterator at the end, where
    // there is no row to read, so that test must come first. A number in a gap, such as 32 between
    // 31 and 33, stops on the next row; without the id test the caller would get the disassembly
    // loading error.
    if (it == std::end(kStrings) || it->id != id) return {};
    // The return type turns the pointer into a std::string. Ids may share a wording, as 78 and
    // 61380 do with "Not Available", yet each has its own row and can be reworded alone.
    return it->text;
}

}  // namespace nwb::res
