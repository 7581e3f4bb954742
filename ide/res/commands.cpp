/*
 * Holds the command, menu and toolbar data as constant tables and hands out read-only views of
 * them. The named rows and the bare inactive ids are joined at compile time into one array, which
 * both the full table view and the lookup by id read. Toolbars hold ids only, so a button's text,
 * key and prompt come from the command row with the same id. Nothing is built or changed at run
 * time, so no call has to come before another, and the views and row pointers stay valid for the
 * whole run.
 */
#include "ide/res/commands.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace nwb::res {
namespace {

// These paths place a row in the menu bar, and the ampersand is part of the spelling: "File" and
// "&File" are different paths. They are plain character pointers, so code that matches a path must
// compare the text, as equal literals in different places need not share an address.
constexpr const char* kFile = "&File";
constexpr const char* kEdit = "&Edit";
constexpr const char* kView = "&View";
// An alias of the header's constant, so that the rows here and users of the header name the popup
// with one spelling.
constexpr const char* kDebugWindows = kDebugWindowsMenuPath;
// Three levels: "&View", then "&Debug Windows", then "&Standard Registers". The first two repeat
// the text of kDebugWindowsMenuPath instead of being built from it, so renaming that popup means
// changing this path and the next one too; otherwise their rows would name a different parent.
constexpr const char* kStdRegs = "&View|&Debug Windows|&Standard Registers";
// The slash in "I/O" is ordinary text; only '|' separates levels, so this path also has three.
constexpr const char* kIoRegs = "&View|&Debug Windows|&I/O Registers";
constexpr const char* kProject = "&Project";
// Extends the text of kProject by one level; the two must keep the same first part to stay in one
// menu.
constexpr const char* kAddTo = "&Project|&Add to Project";
constexpr const char* kBuild = "&Build";
// A popup inside Build, not the Debug menu of the next constant. Both have a "&Go" row, with
// different ids: ID_DEBUG_GO_F5 here carries the F5 key, while ID_DEBUG_GO in the Debug menu has
// no key.
constexpr const char* kStartDebug = kStartDebugMenuPath;
constexpr const char* kDebug = "&Debug";
constexpr const char* kTools = "&Tools";
constexpr const char* kUtilities = "&Tools|&Utilities";
// A popup under Tools, for the options and the memory downloads. It is separate from the top-level
// "&OTP" menu below, which holds the operations on the part, so a new row has to choose between
// the two paths.
constexpr const char* kOtpSub = "&Tools|&OTP...";
constexpr const char* kOtp = "&OTP";
constexpr const char* kWindow = "&Window";
constexpr const char* kHelp = "&Help";
// Marks a row that belongs to no menu. It is an empty string rather than a null pointer, so the
// menu field of a row in the table can be read as text without a null check. The position of such
// a row has no effect on the order within a popup.
constexpr const char* kNone = "";

// The commands that stay in the table doing nothing, known by number only: rows without a
// text that the table ends with.
constexpr unsigned kInactive[] = {32854, 32851, 32816, 32820, 32825, 32821, 32819, ID_INACTIVE_ENABLED,
                                  32853, 32836, 32835, 32870, 32871, 32869, 32872, 32874,
                                  32873, 32830, 32839, 32846, 32848, 32892, 32893, 32849};

// In menu order: each popup shows its rows in the order they appear here; the inactive
// commands follow.
constexpr CommandRow kNamedCommands[] = {
    {ID_FILE_NEW, kFile, "&New File", "", "Create a new document\nNew File", false},
    {ID_FILE_OPEN, kFile, "&Open File...", "", "Open an existing document\nOpen File", false},
    {ID_FILE_SAVE, kFile, "&Save", "Ctrl+S", "Save the active document\nSave", false},
    {ID_FILE_SAVE_AS, kFile, "Save &As...", "", "Save the active document with a new name\nSave As", false},
    {ID_FILE_NEW_PROJECT, kFile, "Ne&w Project", "", "Create a new project", true},
    {ID_FILE_OPEN_PROJECT, kFile, "Open P&roject...", "", "Open an existing project", false},
    {ID_FILE_SAVE_PROJECT, kFile, "Sa&ve Project", "", "Save the open project", false},
    {ID_FILE_CLOSE_PROJECT, kFile, "&Close Project", "", "Close the open project", false},
    {ID_FILE_SAVE_ALL, kFile, "Save A&ll", "", "Save the project and every document", false},
    {ID_FILE_PRINT, kFile, "&Print...", "Ctrl+P", "Print the active document\nPrint", true},
    {ID_FILE_PRINT_PREVIEW, kFile, "Pr&int Preview", "", "Display full pages\nPrint Preview", false},
    {ID_FILE_PRINT_SETUP, kFile, "Print Set&up...", "", "Change the printer and printing options", false},
    {ID_RECENT_PROJECT_FIRST, kFile, "Recent Proj&ects", "", "Open a recently used project", true},
    {ID_FILE_MRU_FILE1, kFile, "Recent &Files", "", "Open a recently used document", false},
    {ID_FILE_EXIT, kFile, "E&xit", "", "Quit the application", true},

    {ID_EDIT_CUT, kEdit, "Cu&t", "Ctrl+X", "Cut the selection to the clipboard\nCut", false},
    {ID_EDIT_COPY, kEdit, "&Copy", "Ctrl+C", "Copy the selection to the clipboard\nCopy", false},
    {ID_EDIT_PASTE, kEdit, "&Paste", "Ctrl+V", "Insert the clipboard contents\nPaste", false},
    {ID_EDIT_FIND, kEdit, "&Find...", "Ctrl+F", "Find the specified text\nFind", true},
    {ID_EDIT_REPLACE, kEdit, "R&eplace...", "Ctrl+H", "Replace specific text with different text\nReplace", false},
    {ID_EDIT_GOTO, kEdit, "&Go To...", "Ctrl+G", "Move to the line of a number\nGo To", false},
    {ID_EDIT_DELETE, kEdit, "&Delete", "", "Remove the selected files from the project", false},
    {ID_EDIT_FIND_IN_FILES, kEdit, "Find in F&iles...", "", "Search for a text in files", true},
    {ID_EDIT_BREAKPOINTS, kEdit, "&Breakpoints...", "Ctrl+B", "Edit the breakpoints", false},

    {ID_VIEW_PROJECT, kView, "&Project View", "", "Show or hide the project workspace", false},
    {ID_VIEW_OUTPUT, kView, "&Output", "", "Show or hide the output window", false},
    {ID_VIEW_REFRESH, kView, "&Refresh", "", "Repaint the output, project and debug windows", false},
    {ID_VIEW_KIVOOSGEN, kView, "&KivoOsGen", "", "Configure the real-time kernel", true},
    {ID_VIEW_CALL_STACK_WINDOW, kDebugWindows, "Call Stack window", "", "", false},
    {ID_VIEW_DATA_BANK1, kDebugWindows, "Data Memory Bank &1", "", "", false},
    {ID_VIEW_DISASSEMBLY_WINDOW, kDebugWindows, "Disassembly window", "", "", false},
    {ID_VIEW_CODE_MEMORY, kDebugWindows, "&Code Memory", "", "Show the code memory\nCode Memory", false},
    {ID_VIEW_EXTERNAL_IO, kDebugWindows, "E&xternal IO Memory", "", "", false},
    {ID_VIEW_VARIABLES_WINDOW, kDebugWindows, "Variables window", "", "", false},
    {ID_VIEW_WATCH, kDebugWindows, "&Watch", "Alt+3", "Activates the watch window\nWatch window(Alt+F3)", false},
    {ID_VIEW_DATA_BANK0, kDebugWindows, "Data Memory Bank &0", "", "", false},
    {ID_VIEW_REGISTERS, kDebugWindows, "&Registers", "", "", false},
    {ID_VIEW_CHAR_GENERATOR, kDebugWindows, "Character &Generator", "", "", false},
    {ID_VIEW_REGISTER_FILE, kDebugWindows, "Velk Register &File", "", "", true},
    {ID_VIEW_VELK_STANDARD_REGISTERS, kDebugWindows, "Velk Standard &Registers", "", "", false},
    {ID_VIEW_DATA_MEMORY, kDebugWindows, "&Data Memory", "", "", false},
    {ID_VIEW_EXTERNAL_CODE, kDebugWindows, "&Data Memory", "", "", false},
    {ID_VIEW_VELK_EXPANDED_REGISTERS, kDebugWindows, "Velk Ex&panded Register", "", "", false},
    {ID_VIEW_EXTERNAL_REGISTERS, kDebugWindows, "&External Registers", "", "", false},
    {ID_VIEW_INTERNAL_IO, kDebugWindows, "&Internal IO Memory", "", "", false},
    {ID_VIEW_EXTERNAL_DATA, kDebugWindows, "&External Memory", "", "", false},
    {ID_VIEW_EEPROM, kDebugWindows, "Velk EEPROM", "", "", false},
    {ID_VIEW_DISASSEMBLY, kDebugWindows, "&Disassembly", "", "", false},
    {ID_VIEW_INTERNAL_DATA, kDebugWindows, "&Internal Data Memory", "", "", false},
    {ID_VIEW_ORVOB_STANDARD_REGISTERS, kDebugWindows, "OrvoBT Standard &Registers", "", "", false},
    {ID_VIEW_VELKPLUS_STANDARD_REGISTERS, kDebugWindows, "VelkPlus Standard &Registers", "", "", true},
    {ID_VIEW_PORTS_REGISTERS, kDebugWindows, "P&orts Registers", "", "", false},
    {ID_VIEW_TIMER_COUNTER_REGISTERS, kDebugWindows, "&Timer/Counter Registers", "", "", false},
    {ID_VIEW_WORKING_REGISTERS, kDebugWindows, "Workin&g Registers(R0-R15)", "", "", false},
    {ID_VIEW_ORVOD_WORKING_REGISTERS, kDebugWindows, "OrvoD Current Working &Registers", "", "", true},
    {ID_VIEW_C_SYMBOL_WATCH, kDebugWindows, "C S&ymbol Watch", "", "", false},
    {ID_VIEW_CALL_STACK, kDebugWindows, "Call Stac&k", "", "", false},
    {ID_VIEW_ORVOD_REGISTER_SETS, kDebugWindows, "OrvoD &Primary and Auxiliary Register Sets", "", "", false},
    {ID_VIEW_XT_MAC16, kStdRegs, "&MAC16 group", "", "", false},
    {ID_VIEW_XT_CORE, kStdRegs, "&Core Group", "", "", false},
    {ID_VIEW_XT_DEBUG, kStdRegs, "&Debug group", "", "", false},
    {ID_VIEW_XT_INTERRUPT, kStdRegs, "&Interrupt Group", "", "", false},
    {ID_VIEW_XT_WINDOWED, kStdRegs, "&Windowed Group", "", "", false},
    {ID_VIEW_XT_AR0_AR31, kStdRegs, "&AR0---AR31", "", "", false},
    {ID_VIEW_XT_AR32_AR63, kStdRegs, "AR&32---AR63 Registers", "", "", false},
    {ID_VIEW_XT_GPIO, kIoRegs, "&GPIO", "", "", false},
    {ID_VIEW_XT_PWM_SSP, kIoRegs, "&PWM/SSP", "", "", false},
    {ID_VIEW_XT_MEMORY_CONTROL, kIoRegs, "&Memory Control", "", "", false},
    {ID_VIEW_XT_RTC, kIoRegs, "&RTC", "", "", false},
    {ID_VIEW_XT_UZI0001, kIoRegs, "&UZI 00/01", "", "", false},
    {ID_VIEW_XT_UZI1011, kIoRegs, "UZI &10/11", "", "", false},
    {ID_VIEW_XT_TIMER, kIoRegs, "&Timer Group registers", "", "", false},
    {ID_VIEW_ORVON_STANDARD_REGISTERS, kDebugWindows, "OrvoN Standard &Registers", "", "", true},
    {ID_VIEW_ORVON_INTERNAL_IO, kDebugWindows, "&Internal IO Memory", "", "", false},

    {ID_PROJECT_ADD_FILES, kAddTo, "&Files...", "", "Add files to the project", false},
    {ID_PROJECT_ADD_NEW, kAddTo, "&New...", "", "Add a new file to the project", false},
    {ID_PROJECT_REMOVE, kProject, "&Remove from Project", "", "Remove the selected files from the project", false},
    {ID_PROJECT_TARGET, kProject, "&Target...", "", "Change the project's target", true},
    {ID_PROJECT_SETTINGS, kProject, "&Settings...", "", "Change the tool settings of the project", false},
    {ID_PROJECT_EMULATOR_CONFIGURATION, kProject, "&Emulator Configuration...", "",
     "Change the emulator's serial settings", false},

    {ID_BUILD_COMPILE, kBuild, "Assemble/&Compile", "Ctrl+F7", "Compiles the file\nCompile(Ctrl+F7)", false},
    // F7 belongs to ID_BUILD_MENU_BUILD; the window lends it to this item while its menu stands in the bar.
    {ID_BUILD_BUILD, kBuild, "&Build", "", "Builds the project\nBuild(F7)", false},
    {ID_BUILD_REBUILD_ALL, kBuild, "&Rebuild All", "Alt+F7",
     "Rebuilds active project and all project dependencies\nRebuild All (Alt+F7)", false},
    {ID_BUILD_UPDATE_DEPENDENCIES, kBuild, "Update &All Dependencies", "", "Scan dependencies for the entire project",
     false},
    {ID_TOGGLE_CONNECTION, kBuild, "Co&nnect", "", "Connect to the target", true},
    {ID_DEBUG_GO_F5, kStartDebug, "&Go", "F5", "Start or continue the program\nGo(F5)", false},
    {ID_DEBUG_RUN_TO_CURSOR, kStartDebug, "Run to &Cursor", "Ctrl+F10",
     "Run the program to the caret line\nRun to Cursor", false},
    {ID_DEBUG_STEP_INTO, kStartDebug, "Step &Into", "F11", "Step into the next statement\nStep Into(F11)", false},
    {ID_DEBUG_RESET, kStartDebug, "&Reset", "", "Reset the target\nReset", false},
    {ID_DEBUG_DOWNLOAD, kStartDebug, "&Download", "", "Download the program", false},
    {ID_DEBUG_RESET_GO, kStartDebug, "Reset+G&o", "", "Reset the target and run\nReset+Go", false},

    {ID_DEBUG_GO, kDebug, "&Go", "", "Continue the program", false},
    {ID_DEBUG_JUMP_TO_CURSOR, kDebug, "&Jump To Cursor", "", "Continue at the caret line", false},
    {ID_DEBUG_STOP_DEBUGGING, kDebug, "&Stop Debugging", "", "End the debug session", false},
    {ID_DEBUG_STEP_OUT, kDebug, "Step &Out", "F12", "Run until the function returns\nStep Out(F12)", false},
    {ID_DEBUG_STEP_OVER, kDebug, "Step O&ver", "Shift+F11", "Step over the next statement\nStep Over(Shift+F11)",
     false},
    {ID_DEBUG_STOP_RUNNING, kDebug, "Sto&p Running", "Break", "Stop the running program\nStop Running(Break)", false},
    {ID_DEBUG_UPDATE_VALUES, kDebug, "&Update values", "", "Read the debug windows again\nUpdate values", false},
    {ID_DEBUG_DOWNLOAD_CODE, kDebug, "&Download Code", "", "Download the program to the target", false},
    {ID_DEBUG_SHOW_NEXT_STATEMENT, kDebug, "Show &Next Statement", "",
     "Show the statement at the program counter\nShow Next Statement", false},

    {ID_TOOLS_OPTIONS, kTools, "O&ptions...", "", "Change the editor and workspace options", false},
    {ID_TOOLS_CUSTOMIZE, kTools, "&Customize...", "", "Customize the toolbars", false},
    {ID_UPGRADE_FIRMWARE, kUtilities, "Upgrade &Firmware", "", "", false},
    {ID_UPGRADE_BOOT_ROM, kUtilities, "Upgrade &Boot ROM", "", "", false},
    {ID_UPGRADE_ALTERNATIVE_ROM, kUtilities, "Upgrade &Alternative ROM", "", "", false},
    {ID_OTP_OPTIONS, kOtpSub, "&OTP optoins", "", "Set the OTP options\nOTP options", false},
    {ID_DOWNLOAD_PROGRAM_MEMORY, kOtpSub, "Download Program &Memory", "", "", false},
    {ID_DOWNLOAD_CGROM_MEMORY, kOtpSub, "Download C&GROM Memory", "", "", false},

    {ID_OTP_BLANK_CHECK, kOtp, "&Blank Check", "", "Check that the part is blank\nBlank Check", false},
    {ID_OTP_EXAMINE, kOtp, "&Examine", "", "Read the part\nExamine", false},
    {ID_OTP_PROGRAM, kOtp, "&Program", "", "Program the part\nProgram", false},
    {ID_OTP_VERIFY, kOtp, "&Verify", "", "Verify the part\nVerify", false},
    {ID_OTP_CANCEL, kOtp, "&Cancel OTP process", "", "Cancel the OTP operation\nCancel OTP process", false},

    {ID_WINDOW_CLOSE_ALL, kWindow, "Close &All", "", "Close every document", false},
    {ID_WINDOW_NEW, kWindow, "&New Window", "", "Open another window for the active document", false},

    {ID_HELP_CONTENTS, kHelp, "&Contents", "", "List the help topics", false},
    {ID_HELP_USING, kHelp, "&Using Help", "", "Show how to use help", false},
    {ID_HELP_TECHNICAL_SUPPORT, kHelp, "&Technical Support", "", "Show how to reach technical support", false},
    {ID_APP_ABOUT, kHelp, "&About NWB", "", "Show the program's version\nAbout", true},

    // Reached by a toolbar, an accelerator or not at all.
    {ID_BUILD_MENU_BUILD, kNone, "&Build", "F7", "Builds the project\nBuild(F7)", false},
    {ID_BUILD_STOP, kNone, "Stop Build", "Ctrl+Break", "Stop the Build\nStop Build(Ctrl+Break)", false},
    {ID_BUILD_EXECUTE, kNone, "Execute", "", "Execute\nExecute", false},
    {ID_BUILD_CONVERT_WEB, kNone, "Convert Web File(s) to C File(s)", "",
     "Convert Web File(s) to C File(s)\nConvert Web File(s) to C File(s)", false},
    {ID_CONNECT, kNone, "Connect", "", "", false},
    {ID_DISCONNECT, kNone, "Disconnect", "", "", false},
    {ID_CONNECT_DISABLED, kNone, "Connect", "", "", false},
    {ID_DEBUG_QUICK_WATCH, kNone, "Quick Watch", "", "", false},
    {ID_DEBUG_QUICK_WATCH_BAR, kNone, "Quick Watch", "", "", false},
    {ID_DEBUG_STOP_DEBUGGING_BAR, kNone, "Stop Debugging", "", "End the debug session\nStop Debugging", false},
    {ID_SET_BREAKPOINT_EDITOR, kNone, "Set Break Point", "", "", false},
    {ID_REMOVE_ALL_BREAKPOINTS, kNone, "Remove all breakpoints", "", "Remove all breakpoints\nRemove all breakpoints",
     false},
    {ID_TOGGLE_BREAKPOINT, kNone, "Set breakpoint", "F9", "Set or remove a breakpoint\nSet breakpoint", false},
    {ID_FILE_PRINT_DIRECT, kNone, "Print", "", "Print the active document with the default printer", false},
    {ID_TRACE_INTO_MMU, kNone, "Turn on tracing into MMU Manager", "", "", false},
    {ID_SHOW_RAW_COMMAND, kNone, "Raw Command", "Ctrl+Alt+R", "", false},
    {ID_SHOW_TOOL_PANE, kNone, "Tool window", "Ctrl+Alt+P", "", false},
    {ID_TOGGLE_COMM_LOG, kNone, "Communication log", "Ctrl+Alt+T", "", false},
    {ID_OTP_SHEET_STATE, kNone, "Read options", "", "", false},
    {ID_DEBUG_WINDOWS_UNUSED, kNone, "", "", "", false},
    {ID_CONTEXT_HELP, kNone, "Help", "", "", false},
    {ID_HELP, kNone, "Help", "", "", false},
};

// Runs once, at compile time, because the result is constexpr: the finished array is part of the
// program's constant data and needs no start-up code, so other static initialisers may already use
// it. Named rows go in first and inactive ones after them, which keeps the menu order of the
// source table unchanged.
constexpr auto kCommands = [] {
    // The size is the sum of both sources, and the loops below copy exactly that many rows, so no
    // blank row is left over. A blank one would have id 0 and null text pointers. When a third
    // source is added, its size has to be added here too: writing past the end fails to compile.
    std::array<CommandRow, std::size(kNamedCommands) + std::size(kInactive)> rows{};
    // One index runs on through both loops, so the first inactive row lands directly after the
    // last named one.
    std::size_t n = 0;
    for (const CommandRow& row : kNamedCommands) rows[n++] = row;
    // An inactive id gets empty strings, not nulls, in each text field, so readers can treat its
    // row like the others. With an empty menu path it shows in no popup.
    for (unsigned id : kInactive) rows[n++] = CommandRow{id, kNone, "", "", "", false};
    return rows;
}();

// Buttons from left to right; the two zeros are separators, giving groups of three, three and two
// buttons. A zero must be handled before any lookup, since no command has id 0 and FindCommand(0)
// gives null. Any other id used in a bar needs a row in kNamedCommands, and the compiler does not
// check this.
constexpr unsigned kFileBar[] = {ID_FILE_NEW, ID_FILE_OPEN,  ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                                 0,           ID_FILE_PRINT, ID_APP_ABOUT};
// Convert and Stop have rows without a menu path, so this bar is where they are offered as items.
// Build uses ID_BUILD_BUILD, the id of the menu item, and not ID_BUILD_MENU_BUILD, the row that
// holds F7.
constexpr unsigned kBuildBar[] = {ID_BUILD_CONVERT_WEB, ID_BUILD_COMPILE, ID_BUILD_BUILD,
                                  ID_BUILD_REBUILD_ALL, ID_BUILD_STOP,    ID_DEBUG_GO_F5};
// Stop Debugging uses its own id here, ID_DEBUG_STOP_DEBUGGING_BAR, which differs from the one in
// the Debug menu. A change to how that command is handled or enabled therefore has to cover both
// ids. The zeros split the bar into session control, run control, and breakpoints with views.
constexpr unsigned kDebugBar[] = {ID_DEBUG_RESET,
                                  ID_DEBUG_STOP_DEBUGGING_BAR,
                                  ID_DEBUG_RESET_GO,
                                  0,
                                  ID_DEBUG_STOP_RUNNING,
                                  ID_DEBUG_STEP_INTO,
                                  ID_DEBUG_STEP_OVER,
                                  ID_DEBUG_STEP_OUT,
                                  ID_DEBUG_RUN_TO_CURSOR,
                                  0,
                                  ID_TOGGLE_BREAKPOINT,
                                  ID_REMOVE_ALL_BREAKPOINTS,
                                  ID_DEBUG_SHOW_NEXT_STATEMENT,
                                  ID_VIEW_WATCH,
                                  ID_VIEW_CODE_MEMORY,
                                  ID_DEBUG_UPDATE_VALUES};
// The order is the bar's own: Examine comes after Verify here but before Program in the OTP menu.
// The options button comes from the popup under Tools.
constexpr unsigned kOtpBar[] = {ID_OTP_OPTIONS, ID_OTP_BLANK_CHECK, ID_OTP_PROGRAM,
                                ID_OTP_VERIFY,  ID_OTP_EXAMINE,     ID_OTP_CANCEL};

// Each entry holds a span over one of the arrays above, not a copy. The length comes from the
// array's type, so a button added to an array is picked up without a change here. The arrays must
// keep static storage, or the spans would point at memory that is gone.
constexpr ToolbarDef kToolbars[] = {
    {IDW_FILE_BAR, "File", kFileBar},
    {IDW_BUILD_BAR, "Build", kBuildBar},
    {IDW_DEBUG_BAR, "Debug", kDebugBar},
    {IDW_OTP_BAR, "OTP", kOtpBar},
};

}  // namespace

// Covers named and inactive rows alike; a caller that wants only working commands has to leave out
// the ids that InactiveCommands lists.
std::span<const CommandRow> CommandTable() { return kCommands; }
std::span<const ToolbarDef> DefaultToolbars() { return kToolbars; }
// Gives the ids alone; the same ids also have rows at the end of the full table.
std::span<const unsigned> InactiveCommands() { return kInactive; }

// Searches the joined table from the front, so if an id were entered twice the earlier row would
// win and hide the later one. A result that is not null does not mean the command does something:
// ID_INACTIVE_ENABLED finds a row with empty text. The pointer leads into the constant table, so
// callers must not free it.
const CommandRow* FindCommand(unsigned id) {
    // Bound by reference on purpose: the address returned is that of the table's own row, while a
    // copy would be gone once the function ends.
    for (const auto& row : kCommands)
        if (row.id == id) return &row;
    // Reached also for ids that the header names but the table has no row for.
    // ID_RECENT_PROJECT_FIRST, 65501, has a row, while 65502 up to ID_RECENT_PROJECT_LAST, 65516,
    // have none and give null, so callers must check the result.
    return nullptr;
}

}  // namespace nwb::res
