#include "ide/res/commands.h"

#include <iterator>

namespace nwb::res {
namespace {

constexpr const char* kFile = "&File";
constexpr const char* kEdit = "&Edit";
constexpr const char* kView = "&View";
constexpr const char* kDebugWindows = "&View|&Debug Windows";
constexpr const char* kStdRegs = "&View|&Debug Windows|&Standard Registers";
constexpr const char* kIoRegs = "&View|&Debug Windows|&I/O Registers";
constexpr const char* kProject = "&Project";
constexpr const char* kAddTo = "&Project|&Add to Project";
constexpr const char* kBuild = "&Build";
constexpr const char* kStartDebug = "&Build|Start &Debug";
constexpr const char* kDebug = "&Debug";
constexpr const char* kTools = "&Tools";
constexpr const char* kUtilities = "&Tools|&Utilities";
constexpr const char* kOtpSub = "&Tools|&OTP...";
constexpr const char* kOtp = "&OTP";
constexpr const char* kWindow = "&Window";
constexpr const char* kHelp = "&Help";
constexpr const char* kNone = "";

// In menu order: each popup shows its rows in the order they appear here.
constexpr CommandRow kCommands[] = {
    {57600, kFile, "&New File", "", "Create a new document\nNew File", false},
    {57601, kFile, "&Open File...", "", "Open an existing document\nOpen File", false},
    {57603, kFile, "&Save", "Ctrl+S", "Save the active document\nSave", false},
    {57604, kFile, "Save &As...", "", "Save the active document with a new name\nSave As", false},
    {32829, kFile, "Ne&w Project", "", "Create a new project", true},
    {32772, kFile, "Open P&roject...", "", "Open an existing project", false},
    {32773, kFile, "Sa&ve Project", "", "Save the open project", false},
    {32774, kFile, "&Close Project", "", "Close the open project", false},
    {32777, kFile, "Save A&ll", "", "Save the project and every document", false},
    {57607, kFile, "&Print...", "Ctrl+P", "Print the active document\nPrint", true},
    {57609, kFile, "Pr&int Preview", "", "Display full pages\nPrint Preview", false},
    {57606, kFile, "Print Set&up...", "", "Change the printer and printing options", false},
    {65501, kFile, "Recent Proj&ects", "", "Open a recently used project", true},
    {57616, kFile, "Recent &Files", "", "Open a recently used document", false},
    {32897, kFile, "E&xit", "", "Quit the application", true},

    {57635, kEdit, "Cu&t", "Ctrl+X", "Cut the selection to the clipboard\nCut", false},
    {57634, kEdit, "&Copy", "Ctrl+C", "Copy the selection to the clipboard\nCopy", false},
    {57637, kEdit, "&Paste", "Ctrl+V", "Insert the clipboard contents\nPaste", false},
    {57636, kEdit, "&Find...", "Ctrl+F", "Find the specified text\nFind", true},
    {57641, kEdit, "R&eplace...", "Ctrl+H", "Replace specific text with different text\nReplace", false},
    {32806, kEdit, "&Go To...", "Ctrl+G", "Move to the line of a number\nGo To", false},
    {32802, kEdit, "&Delete", "", "Remove the selected files from the project", false},
    {32804, kEdit, "Find in F&iles...", "", "Search for a text in files", true},
    {32808, kEdit, "&Breakpoints...", "Ctrl+B", "Edit the breakpoints", false},

    {130, kView, "&Project View", "", "Show or hide the project workspace", false},
    {132, kView, "&Output", "", "Show or hide the output window", false},
    {32932, kView, "&Refresh", "", "Repaint the output, project and debug windows", false},
    {33053, kView, "&KivoOsGen", "", "Configure the real-time kernel", true},
    {32810, kDebugWindows, "Call Stack window", "", "", false},
    {32812, kDebugWindows, "Data Memory Bank 1", "", "", false},
    {32815, kDebugWindows, "Disassembly window", "", "", false},
    {32811, kDebugWindows, "Code Memory", "", "Show the code memory\nCode Memory", false},
    {32990, kDebugWindows, "External IO Memory", "", "", false},
    {32813, kDebugWindows, "Variables window", "", "", false},
    {32809, kDebugWindows, "&Watch", "Alt+3", "Activates the watch window\nWatch window(Alt+F3)", false},
    {32862, kDebugWindows, "Data Memory Bank 0", "", "", false},
    {32814, kDebugWindows, "Registers", "", "", false},
    {32975, kDebugWindows, "Character Generator", "", "", false},
    {32926, kDebugWindows, "Velk Register File", "", "", true},
    {32927, kDebugWindows, "Velk Standard Registers", "", "", false},
    {32929, kDebugWindows, "Data Memory", "", "", false},
    {33006, kDebugWindows, "Data Memory", "", "", false},
    {32931, kDebugWindows, "Velk Expanded Register", "", "", false},
    {32937, kDebugWindows, "External Registers", "", "", false},
    {32991, kDebugWindows, "Internal IO Memory", "", "", false},
    {32979, kDebugWindows, "External Memory", "", "", false},
    {32980, kDebugWindows, "Velk EEPROM", "", "", false},
    {32981, kDebugWindows, "Disassembly", "", "", false},
    {32983, kDebugWindows, "Internal Data Memory", "", "", false},
    {32989, kDebugWindows, "OrvoBT Standard Registers", "", "", false},
    {32994, kDebugWindows, "VelkPlus Standard Registers", "", "", true},
    {32995, kDebugWindows, "Ports Registers", "", "", false},
    {2316, kDebugWindows, "Timer/Counter Registers", "", "", false},
    {32998, kDebugWindows, "Working Registers(R0-R15)", "", "", false},
    {33033, kDebugWindows, "OrvoD Current Working Registers", "", "", true},
    {33032, kDebugWindows, "C Symbol Watch", "", "", false},
    {33031, kDebugWindows, "Call Stack", "", "", false},
    {33034, kDebugWindows, "OrvoD Primary and Auxiliary Register Sets", "", "", false},
    {33035, kStdRegs, "MAC16 group", "", "", false},
    {33037, kStdRegs, "Core Group", "", "", false},
    {33038, kStdRegs, "Debug group", "", "", false},
    {33039, kStdRegs, "Interrupt Group", "", "", false},
    {33040, kStdRegs, "Windowed Group", "", "", false},
    {33041, kStdRegs, "AR0---AR31", "", "", false},
    {33042, kStdRegs, "AR32---AR63 Registers", "", "", false},
    {33043, kIoRegs, "GPIO", "", "", false},
    {33044, kIoRegs, "PWM/SSP", "", "", false},
    {33045, kIoRegs, "Memory Control", "", "", false},
    {33046, kIoRegs, "RTC", "", "", false},
    {33047, kIoRegs, "UZI 00/01", "", "", false},
    {33048, kIoRegs, "UZI 10/11", "", "", false},
    {33049, kIoRegs, "Timer Group registers", "", "", false},
    {33051, kDebugWindows, "OrvoN Standard Registers", "", "", true},
    {33054, kDebugWindows, "Internal IO Memory", "", "", false},

    {32787, kAddTo, "&Files...", "", "Add files to the project", false},
    {32786, kAddTo, "&New...", "", "Add a new file to the project", false},
    {32900, kProject, "&Remove from Project", "", "Remove the selected files from the project", false},
    {32796, kProject, "&Target...", "", "Change the project's target", true},
    {33003, kProject, "&Settings...", "", "Change the tool settings of the project", false},
    {32914, kProject, "&Emulator Configuration...", "", "Change the emulator's serial settings", false},

    {32792, kBuild, "Assemble/&Compile", "Ctrl+F7", "Compiles the file\nCompile(Ctrl+F7)", false},
    // F7 belongs to 32915, whose popup replaces this one once a project is open: one key per action.
    {32793, kBuild, "&Build", "", "Builds the project\nBuild(F7)", false},
    {32794, kBuild, "&Rebuild All", "Alt+F7",
     "Rebuilds active project and all project dependencies\nRebuild All (Alt+F7)", false},
    {32795, kBuild, "Update &All Dependencies", "", "Scan dependencies for the entire project", false},
    {32913, kBuild, "C&onnect", "", "Connect to the target", true},
    {32840, kStartDebug, "&Go", "F5", "Start or continue the program\nGo(F5)", false},
    {32857, kStartDebug, "Run to &Cursor", "Ctrl+F10", "Run the program to the caret line\nRun to Cursor", false},
    {32842, kStartDebug, "Step &Into", "F11", "Step into the next statement\nStep Into(F11)", false},
    {32864, kStartDebug, "&Reset", "", "Reset the target\nReset", false},
    {32962, kStartDebug, "&Download", "", "Download the program", false},
    {32976, kStartDebug, "Reset+G&o", "", "Reset the target and run\nReset+Go", false},

    {32865, kDebug, "&Go", "", "Continue the program", false},
    {32866, kDebug, "&Jump To Cursor", "", "Continue at the caret line", false},
    {32863, kDebug, "&Stop Debugging", "", "End the debug session", false},
    {32856, kDebug, "Step &Out", "F12", "Run until the function returns\nStep Out(F12)", false},
    {32855, kDebug, "Step O&ver", "Shift+F11", "Step over the next statement\nStep Over(Shift+F11)", false},
    {32841, kDebug, "Sto&p Running", "", "Stop the running program\nStop Running", false},
    {32933, kDebug, "&Update values", "", "Read the debug windows again\nUpdate values", false},
    {32961, kDebug, "&Download Code", "", "Download the program to the target", false},
    {33050, kDebug, "Show &Next Statement", "", "Show the statement at the program counter\nShow Next Statement",
     false},

    {32824, kTools, "O&ptions...", "", "Change the editor and workspace options", false},
    {32852, kTools, "&Customize...", "", "Customize the toolbars", false},
    {32930, kUtilities, "Upgrade &Firmware", "", "", false},
    {33007, kUtilities, "Upgrade &Boot ROM", "", "", false},
    {33008, kUtilities, "Upgrade &Alternative ROM", "", "", false},
    {32938, kOtpSub, "&OTP optoins", "", "Set the OTP options\nOTP options", false},
    {33022, kOtpSub, "Download Program &Memory", "", "", false},
    {33023, kOtpSub, "Download C&GROM Memory", "", "", false},

    {32939, kOtp, "&Blank Check", "", "Check that the part is blank\nBlank Check", false},
    {32943, kOtp, "&Examine", "", "Read the part\nExamine", false},
    {32941, kOtp, "&Program", "", "Program the part\nProgram", false},
    {32942, kOtp, "&Verify", "", "Verify the part\nVerify", false},
    {32957, kOtp, "&Cancel OTP process", "", "Cancel the OTP operation\nCancel OTP process", false},

    {32861, kWindow, "Close &All", "", "Close every document", false},
    {57648, kWindow, "&New Window", "", "Open another window for the active document", false},

    {57666, kHelp, "&Contents", "", "List the help topics", false},
    {57668, kHelp, "&Using Help", "", "Show how to use help", false},
    {32845, kHelp, "&Technical Support", "", "Show how to reach technical support", false},
    {57664, kHelp, "&About NWB", "", "Show the program's version\nAbout", true},

    // Reached by a toolbar, an accelerator or not at all.
    {32915, kNone, "&Build", "F7", "Builds the project\nBuild(F7)", false},
    {32894, kNone, "Stop Build", "Ctrl+Break", "Stop the Build\nStop Build(Ctrl+Break)", false},
    {32831, kNone, "Execute", "", "Execute\nExecute", false},
    {33055, kNone, "Convert Web File(s) to C File(s)", "",
     "Convert Web File(s) to C File(s)\nConvert Web File(s) to C File(s)", false},
    {32909, kNone, "Connect", "", "", false},
    {32911, kNone, "Disconnect", "", "", false},
    {32912, kNone, "Connect", "", "", false},
    {32858, kNone, "Quick Watch", "", "", false},
    {32867, kNone, "Quick Watch", "", "", false},
    {32868, kNone, "Stop Debugging", "", "End the debug session\nStop Debugging", false},
    {31917, kNone, "Set Break Point", "", "", false},
    {32752, kNone, "Remove all breakpoints", "", "Remove all breakpoints\nRemove all breakpoints", false},
    {32859, kNone, "Set breakpoint", "F9", "Set or remove a breakpoint\nSet breakpoint", false},
    {57608, kNone, "Print", "", "Print the active document with the default printer", false},
    {33052, kNone, "Turn on tracing into MMU Manager", "", "", false},
    {32993, kNone, "Raw Command", "Ctrl+Alt+R", "", false},
    {33024, kNone, "Tool window", "Ctrl+Alt+P", "", false},
    {32999, kNone, "Communication log", "Ctrl+Alt+T", "", false},
    {32944, kNone, "Read options", "", "", false},
    {33020, kNone, "", "", "", false},
    {57669, kNone, "Help", "", "", false},
    {57670, kNone, "Help", "", "", false},
    {32854, kNone, "", "", "", false},
    {32851, kNone, "", "", "", false},
    {32816, kNone, "", "", "", false},
    {32820, kNone, "", "", "", false},
    {32825, kNone, "", "", "", false},
    {32821, kNone, "", "", "", false},
    {32819, kNone, "", "", "", false},
    {32834, kNone, "", "", "", false},
    {32853, kNone, "", "", "", false},
    {32836, kNone, "", "", "", false},
    {32835, kNone, "", "", "", false},
    {32870, kNone, "", "", "", false},
    {32871, kNone, "", "", "", false},
    {32869, kNone, "", "", "", false},
    {32872, kNone, "", "", "", false},
    {32874, kNone, "", "", "", false},
    {32873, kNone, "", "", "", false},
    {32830, kNone, "", "", "", false},
    {32839, kNone, "", "", "", false},
    {32846, kNone, "", "", "", false},
    {32848, kNone, "", "", "", false},
    {32892, kNone, "", "", "", false},
    {32893, kNone, "", "", "", false},
    {32849, kNone, "", "", "", false},
};

constexpr unsigned kInactive[] = {32854, 32851, 32816, 32820, 32825, 32821, 32819, 32834,
                                  32853, 32836, 32835, 32870, 32871, 32869, 32872, 32874,
                                  32873, 32830, 32839, 32846, 32848, 32892, 32893, 32849};

constexpr unsigned kFileBar[] = {57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664};
constexpr unsigned kBuildBar[] = {33055, 32792, 32793, 32794, 32894, 32840};
constexpr unsigned kDebugBar[] = {32864, 32868, 32976, 0,     32841, 32842, 32855, 32856,
                                  32857, 0,     32859, 32752, 33050, 32809, 32811, 32933};
constexpr unsigned kOtpBar[] = {32938, 32939, 32941, 32942, 32943, 32957};

constexpr ToolbarDef kToolbars[] = {
    {IDW_FILE_BAR, "File", kFileBar},
    {IDW_BUILD_BAR, "Build", kBuildBar},
    {IDW_DEBUG_BAR, "Debug", kDebugBar},
    {IDW_OTP_BAR, "OTP", kOtpBar},
};

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }
std::span<const ToolbarDef> DefaultToolbars() { return kToolbars; }
std::span<const unsigned> InactiveCommands() { return kInactive; }

const CommandRow* FindCommand(unsigned id) {
    for (const auto& row : kCommands)
        if (row.id == id) return &row;
    return nullptr;
}

}  // namespace nwb::res
