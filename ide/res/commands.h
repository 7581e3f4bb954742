// The main window's commands as data: id, where the command sits in the menu
// bar, its menu text (with its "&" mnemonic and never a tab and key: the key
// is the accelerator column, shown by the menu itself), accelerator and status-bar
// prompt, and the four default toolbars. The Qt front end builds its actions,
// menus and toolbars from these tables; the frame decides their states.
#pragma once
#include <span>

namespace nwb::res {

// Command ids the frame and the shell refer to by name.
enum CommandId : unsigned {
    ID_VIEW_PROJECT = 130,
    ID_VIEW_OUTPUT = 132,
    ID_FILE_OPEN_PROJECT = 32772,
    ID_FILE_SAVE_PROJECT = 32773,
    ID_FILE_CLOSE_PROJECT = 32774,
    ID_FILE_SAVE_ALL = 32777,
    ID_PROJECT_ADD_NEW = 32786,
    ID_PROJECT_ADD_FILES = 32787,
    ID_BUILD_COMPILE = 32792,
    ID_BUILD_BUILD = 32793,
    ID_BUILD_REBUILD_ALL = 32794,
    ID_BUILD_UPDATE_DEPENDENCIES = 32795,
    ID_PROJECT_TARGET = 32796,
    ID_EDIT_DELETE = 32802,
    ID_EDIT_FIND_IN_FILES = 32804,
    ID_TOOLS_OPTIONS = 32824,
    ID_FILE_NEW_PROJECT = 32829,
    ID_INACTIVE_ENABLED = 32834,
    ID_BUILD_EXECUTE = 32831,
    ID_DEBUG_GO_F5 = 32840,
    ID_HELP_TECHNICAL_SUPPORT = 32845,
    ID_TOOLS_CUSTOMIZE = 32852,
    ID_WINDOW_CLOSE_ALL = 32861,
    ID_BUILD_STOP = 32894,
    ID_FILE_EXIT = 32897,
    ID_PROJECT_REMOVE = 32900,
    ID_CONNECT = 32909,
    ID_DISCONNECT = 32911,
    ID_CONNECT_DISABLED = 32912,
    ID_PROJECT_EMULATOR_CONFIGURATION = 32914,
    ID_BUILD_MENU_BUILD = 32915,
    ID_VIEW_REFRESH = 32932,
    ID_SHOW_RAW_COMMAND = 32993,
    ID_TOGGLE_COMM_LOG = 32999,
    ID_PROJECT_SETTINGS = 33003,
    ID_SHOW_TOOL_PANE = 33024,
    ID_VIEW_KIVOOSGEN = 33053,
    ID_BUILD_CONVERT_WEB = 33055,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_FIND = 57636,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_GOTO = 32806,
    ID_TOGGLE_BREAKPOINT = 32859,
    ID_TRACE_INTO_MMU = 33052,
    ID_WINDOW_NEW = 57648,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_CONTENTS = 57666,
    ID_HELP_USING = 57668,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_RECENT_PROJECT_FIRST = 65501,
    ID_RECENT_PROJECT_LAST = 65516,
    ID_FILE_MRU_LAST = 57631,
    // The debug command group: connection and run control.
    ID_TOGGLE_CONNECTION = 32913,
    ID_DEBUG_STOP_RUNNING = 32841,
    ID_DEBUG_STEP_INTO = 32842,
    ID_DEBUG_STEP_OVER = 32855,
    ID_DEBUG_STEP_OUT = 32856,
    ID_DEBUG_RUN_TO_CURSOR = 32857,
    ID_DEBUG_QUICK_WATCH = 32858,
    ID_DEBUG_STOP_DEBUGGING = 32863,
    ID_DEBUG_RESET = 32864,
    ID_DEBUG_GO = 32865,
    ID_DEBUG_JUMP_TO_CURSOR = 32866,
    ID_DEBUG_QUICK_WATCH_BAR = 32867,
    ID_DEBUG_STOP_DEBUGGING_BAR = 32868,
    ID_DEBUG_UPDATE_VALUES = 32933,
    ID_DEBUG_DOWNLOAD_CODE = 32961,
    ID_DEBUG_DOWNLOAD = 32962,
    ID_DEBUG_RESET_GO = 32976,
    ID_DEBUG_SHOW_NEXT_STATEMENT = 33050,
    // Breakpoints.
    ID_REMOVE_ALL_BREAKPOINTS = 32752,
    ID_SET_BREAKPOINT_EDITOR = 31917,
    ID_EDIT_BREAKPOINTS = 32808,
    // Debug windows of the View menu.
    ID_VIEW_WATCH = 32809,
    ID_VIEW_CALL_STACK_WINDOW = 32810,
    ID_VIEW_CODE_MEMORY = 32811,
    ID_VIEW_DATA_BANK1 = 32812,
    ID_VIEW_VARIABLES_WINDOW = 32813,
    ID_VIEW_REGISTERS = 32814,
    ID_VIEW_DISASSEMBLY_WINDOW = 32815,
    ID_VIEW_DATA_BANK0 = 32862,
    ID_VIEW_CHAR_GENERATOR = 32975,
    ID_VIEW_EXTERNAL_IO = 32990,
    ID_VIEW_DISASSEMBLY = 32981,
    ID_VIEW_REGISTER_FILE = 32926,
    ID_VIEW_VELK_STANDARD_REGISTERS = 32927,
    ID_VIEW_DATA_MEMORY = 32929,
    ID_VIEW_EXTERNAL_DATA = 32979,
    ID_VIEW_EEPROM = 32980,
    ID_VIEW_INTERNAL_DATA = 32983,
    ID_VIEW_EXTERNAL_CODE = 33006,
    ID_VIEW_VELK_EXPANDED_REGISTERS = 32931,
    ID_VIEW_EXTERNAL_REGISTERS = 32937,
    ID_VIEW_ORVOB_STANDARD_REGISTERS = 32989,
    ID_VIEW_INTERNAL_IO = 32991,
    ID_VIEW_ORVON_INTERNAL_IO = 33054,
    ID_VIEW_VELKPLUS_STANDARD_REGISTERS = 32994,
    ID_VIEW_PORTS_REGISTERS = 32995,
    ID_VIEW_TIMER_COUNTER_REGISTERS = 2316,
    ID_VIEW_WORKING_REGISTERS = 32998,
    ID_VIEW_ORVOD_WORKING_REGISTERS = 33033,
    ID_VIEW_C_SYMBOL_WATCH = 33032,
    ID_VIEW_CALL_STACK = 33031,
    ID_VIEW_ORVOD_REGISTER_SETS = 33034,
    ID_VIEW_ORVON_STANDARD_REGISTERS = 33051,
    // The Xtensa register groups.
    ID_VIEW_XT_MAC16 = 33035,
    ID_VIEW_XT_CORE = 33037,
    ID_VIEW_XT_DEBUG = 33038,
    ID_VIEW_XT_INTERRUPT = 33039,
    ID_VIEW_XT_WINDOWED = 33040,
    ID_VIEW_XT_AR0_AR31 = 33041,
    ID_VIEW_XT_AR32_AR63 = 33042,
    ID_VIEW_XT_GPIO = 33043,
    ID_VIEW_XT_PWM_SSP = 33044,
    ID_VIEW_XT_MEMORY_CONTROL = 33045,
    ID_VIEW_XT_RTC = 33046,
    ID_VIEW_XT_UZI0001 = 33047,
    ID_VIEW_XT_UZI1011 = 33048,
    ID_VIEW_XT_TIMER = 33049,
    // Transfers and the OTP commands.
    ID_UPGRADE_FIRMWARE = 32930,
    ID_UPGRADE_BOOT_ROM = 33007,
    ID_UPGRADE_ALTERNATIVE_ROM = 33008,
    ID_OTP_OPTIONS = 32938,
    ID_OTP_BLANK_CHECK = 32939,
    ID_OTP_PROGRAM = 32941,
    ID_OTP_VERIFY = 32942,
    ID_OTP_EXAMINE = 32943,
    ID_OTP_SHEET_STATE = 32944,
    ID_OTP_CANCEL = 32957,
    ID_DOWNLOAD_PROGRAM_MEMORY = 33022,
    ID_DOWNLOAD_CGROM_MEMORY = 33023,
    // A row of the debug windows' commands that no menu shows and no group answers.
    ID_DEBUG_WINDOWS_UNUSED = 33020,
};

// Status-bar, bar, pane and window ids.
enum ControlId : unsigned {
    IDW_OUTPUT_BAR = 172,
    IDW_PROJECT_BAR = 138,
    ID_INDICATOR_READ = 900,
    ID_INDICATOR_CARET = 901,
    ID_INDICATOR_CONNECTION = 59136,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_OVR = 59140,
    IDW_STATUS_BAR = 59393,
    // The toolbars.
    IDW_FILE_BAR = 59392,
    IDW_BUILD_BAR = 59397,
    IDW_DEBUG_BAR = 59398,
    IDW_OTP_BAR = 59399,
    IDB_DISCONNECTED = 184,
    IDB_CONNECTED = 185,
    // The first pane inside a window: the MDI area, the output bar's panes and a docked
    // window's tab window.
    IDW_FIRST_PANE = 59648,
    // The debug windows, one per slot (ide/views/window_slots.cpp). No two of the windows
    // sharing an id exist in one project (slots 17 and 27, slot 18's two windows).
    IDW_CODE_MEMORY_VIEWER = 61326,
    IDW_DISASSEMBLY_VIEWER = 65520,
    IDW_DATA_BANK0_VIEWER = 61334,
    IDW_DATA_BANK1_VIEWER = 61335,
    IDW_REGISTERS_VIEWER = 65525,
    IDW_DATA_MEMORY_VIEWER = 65526,
    IDW_CHAR_GENERATOR_VIEWER = 65521,
    IDW_EXTERNAL_DATA_VIEWER = 65524,
    IDW_INTERNAL_DATA_VIEWER = 65522,
    IDW_EEPROM_VIEWER = 65523,
    IDW_EXTERNAL_IO_VIEWER = 65527,
    IDW_EXTERNAL_CODE_VIEWER = 109,
    IDW_CPU_REGISTER_VIEWER = 61327,
    IDW_STANDARD_REGISTER_VIEWER = 61343,
    IDW_VELK_EXPANDED_REGISTER_VIEWER = 65528,
    IDW_DSP_EXTERNAL_REGISTER_VIEWER = 65529,
    IDW_WATCH_WINDOW = 3921,
    IDW_ORVOB_STANDARD_REGISTER_VIEWER = 65531,
    IDW_INTERNAL_IO_VIEWER = 65530,
    IDW_ORVON_INTERNAL_IO_VIEWER = 887755,
    IDW_VELKPLUS_STANDARD_REGISTER_VIEWER = 65532,
    IDW_PORTS_REGISTER_VIEWER = 65534,
    IDW_TIMER_COUNTER_REGISTER_VIEWER = 65533,
    IDW_WORKING_REGISTER_VIEWER = 65535,
    IDW_CURRENT_WORKING_REGISTER_VIEWER = 61213,
    IDW_C_SYMBOL_WATCH_WINDOW = 61214,
    IDW_CALL_STACK_WINDOW = 61215,
    IDW_ORVOD_REGISTER_SETS_VIEWER = 65531,
    IDW_XT_MAC16_VIEWER = 65536,
    IDW_XT_CORE_VIEWER = 33,
    IDW_XT_DEBUG_VIEWER = 34,
    IDW_XT_INTERRUPT_VIEWER = 35,
    IDW_XT_WINDOWED_VIEWER = 36,
    IDW_XT_GPIO_VIEWER = 37,
    IDW_XT_PWM_SSP_VIEWER = 38,
    IDW_XT_MEMORY_CONTROL_VIEWER = 39,
    IDW_XT_RTC_VIEWER = 40,
    IDW_XT_UZI0001_VIEWER = 41,
    IDW_XT_UZI1011_VIEWER = 42,
    IDW_XT_TIMER_VIEWER = 43,
    IDW_XT_AR0_AR31_VIEWER = 44,
    IDW_XT_AR32_AR63_VIEWER = 45,
    IDW_ORVON_STANDARD_REGISTER_VIEWER = 33311,
};

struct CommandRow {
    unsigned id;
    // Popup path from the menu bar, popups separated by '|' ("&Build|Start &Debug");
    // empty for a command reached only by a toolbar, an accelerator or not at all.
    const char* menu;
    const char* text;    // menu text or, without a menu, the tool tip
    const char* accel;   // key sequence in portable text ("Ctrl+Alt+R"), or empty
    const char* status;  // prompt shown in the status bar, or empty
    bool separatorBefore;
};

struct ToolbarDef {
    unsigned id;
    const char* title;
    std::span<const unsigned> buttons;  // 0 is a separator
};

std::span<const CommandRow> CommandTable();
// The popup whose items follow the View menu resource of the debug session.
inline constexpr const char* kDebugWindowsMenuPath = "&View|&Debug Windows";
// The Build menu's debug popup, which the Build popup of the source windows shows too.
inline constexpr const char* kStartDebugMenuPath = "&Build|Start &Debug";
std::span<const ToolbarDef> DefaultToolbars();
// The row of `id`, or null.
const CommandRow* FindCommand(unsigned id);

// The commands that stay in the table doing nothing; all but ID_INACTIVE_ENABLED are disabled.
std::span<const unsigned> InactiveCommands();

}  // namespace nwb::res
