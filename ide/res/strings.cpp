#include "ide/res/strings.h"

#include <algorithm>
#include <iterator>

namespace nwb::res {
namespace {

struct Entry {
    unsigned id;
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
    {IDS_WORKSPACE_DEFAULT_EXTENSION, "nws"},
    {IDS_WORKSPACE_FILTER, "*.nws"},
    {IDS_WORKSPACE_EXTENSION, ".nws"},
    {IDS_NOT_A_TEXT_FILE, " is not a text file."},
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
    {IDS_NOT_AVAILABLE, "Not Available"},
    {IDS_PROJECT_DIR_NOT_FOUND, "Unable to locate project directory."},
    {IDS_COMPILER_LOAD_ERROR, "Error loading C Compiler DLL."},
    {IDS_COMPILER_CALL_ERROR, "Compiler call error"},
    {IDS_ARCHIVER_LOAD_ERROR, "Archiver load error"},
    {IDS_ARCHIVER_CALL_ERROR, "Archiver call error"},
    {IDS_PROGRESS_DOWNLOAD, "Download"},
    {IDS_INTERNAL_COMPILER_ERROR, "Internal compiler error"},
    {IDS_INTERNAL_ARCHIVER_ERROR, "Internal archiver error"},
    {IDS_CHANGE_TARGET, "Change Target"},
    {IDS_INVALID_PATH, "The specified path is invalid."},
    {IDS_PROJECT_FILE_NAME_INVALID, "The project file name invalid or not specified."},
    {IDS_WORKSPACE_EXISTS_OVERWRITE, "A workspace with the specified name already exists at the specified location.\n"
     "Do you want to overwrite workspace?"},
    {IDS_FILE_DOES_NOT_EXIST, "File does not exist."},
    {IDS_APP_TITLE, "nwb"},
    {IDS_NO_PROJECT_OPEN, "No Project Open"},
    {IDS_DEPENDENCIES, "Dependencies"},
    {IDS_SOURCE_FILES, "Source Files"},
    {IDS_PROJECT_PREFIX, "Project "},
    {IDS_OPEN_PROJECT_TITLE, "Open Project"},
    {IDS_CLOSE_ALL_DOCUMENTS, "Do you want to close all document windows?"},
    {IDS_UPDATING_DEPENDENCIES, "Updating Dependencies...\n"},
    {IDS_DONE, "done.\n"},
    {IDS_LINKER_NOT_FOUND, "qlink32.so not found."},
    {IDS_LINK_COMMAND_CREATE_FAILED, "Failed creation of link command file."},
    {IDS_LINK_COMMAND_WRITE_FAILED, "Failed writing linker command file."},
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
    {IDS_OPEN_FILE_TITLE, "Open"},
    {IDS_DATABASE_ENGINE_MISSING, "Microsoft Jet Engine not found. Terminating NWB."},
    {IDS_CREATE_DIRECTORY, "Directory %1 does not exist. Create it?"},
    {IDS_CANNOT_CREATE_DIRECTORY, "Unable to create project directory '%1'."},
    {IDS_PROJECTS_FILTER, "Projects(*.nws)"},
    {IDS_COULD_NOT_BE_OPENED, "could not be opened."},
    {IDS_CHIP_REGISTERS, "Chip Registers"},
    {IDS_C_COMPILER_KEY, "Software\\Norvane\\C Compiler\\"},
    {IDS_FILE_EXISTS_OVERWRITE, "File %1 exists. Overwrite?"},
    {IDS_INVALID_PROJECT_NAME,
     "The project file name, '%',  is invalid. It should not contain the following character set: \n"
     "\t. ~ ! @ # $ % ^ & * ( ) - + ` { } [ ] : ; \" ' < > , / \\ ? |"},
    {IDS_INTERNAL_LINKER_ERROR, "Internal Linker Error !!!"},
    {IDS_EMULATOR_NOT_AVAILABLE, "Not Available"},
    {IDS_INTERNAL_ASSEMBLER_ERROR, "Internal Assembler Error !!!"},
    {IDS_ASSEMBLER_NOT_FOUND, "qasm32.so not found."},
    {IDS_BACKUP_OLD_PROJECT,
     "This project was created with a previous version of NWB. It is recommended that you first backup \n"
     "this project. Once you open the project,  it will be converted to a new format and you \n"
     "will no longer be able to open it in any previous version of NWB.\n\n"
     "Do you want to create a backup for this project ?"},
    {IDS_OLD_PROJECT_NOT_SAVED,
     "Project of previous format has not been saved !!  Once you open the project, \n"
     "you will no longer be able to open it in any previous version of NWB.\n\n"
     "Do you still want to open the project?"},
    {IDS_WEB_FILES, "Web Files"},
};

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

}  // namespace

std::string LoadString(unsigned id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const Entry& e, unsigned key) { return e.id < key; });
    if (it == std::end(kStrings) || it->id != id) return {};
    return it->text;
}

}  // namespace nwb::res
