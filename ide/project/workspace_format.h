// The workspace file's section names, keys and fixed lines, shared by its
// reader and writer.
#pragma once
#include <functional>
#include <string_view>

#include "ide/project/text_lines.h"

namespace nwb::wsf {

inline constexpr const char* kTitleLine = "Norvane Workbench Workspace File";
inline constexpr const char* kWarningLine = "# WARNING: DO NOT EDIT OR DELETE THIS WORKSPACE FILE!";
inline constexpr const char* kBegin = "#begin";
inline constexpr const char* kEnd = "#end";
inline constexpr const char* kListJoin = ", ";
// Between a key and its value.
inline constexpr std::string_view kKeyJoin = " = ";
// Characters a workspace's name (without its extension) may not hold.
inline constexpr const char* kForbiddenNameCharacters = ".~!@#$%^&*()-+`{}[]:;\"'<>,/\\?|";

inline constexpr const char* kPrjVersion = "[PRJ VERSION]";
inline constexpr const char* kNwbVersion = "[NWB VERSION]";
inline constexpr const char* kPrjName = "[PRJ NAME]";
inline constexpr const char* kMcuTarget = "[MCU TARGET]";
inline constexpr const char* kEmulator = "[EMULATOR]";
inline constexpr const char* kPrjPath = "[PRJ PATH]";
inline constexpr const char* kFiles = "[FILES]";
inline constexpr const char* kWebFiles = "[WEB FILES]";
inline constexpr const char* kDependencies = "[DEPENDENCIES]";
inline constexpr const char* kCSettings = "[C SETTINGS]";
inline constexpr const char* kAsmSettings = "[ASM SETTINGS]";
inline constexpr const char* kLnkSettings = "[LNK SETTINGS]";
inline constexpr const char* kKivoLibraries = "[KIVOOS LIBRARIES]";
inline constexpr const char* kDriverLibraries = "[DEVICE DRIVERS LIBRARIES]";
inline constexpr const char* kLibSettings = "[LIB SETTINGS]";
inline constexpr const char* kDebugSettings = "[DEBUG SETTINGS]";
inline constexpr const char* kComSettings = "[COM SETTINGS]";
inline constexpr const char* kWndStatus = "[WND STATUS]";
inline constexpr const char* kOtpSettings = "[OTP SETTINGS]";
inline constexpr const char* kWatchSettings = "[WATCH SETTINGS]";
inline constexpr const char* kCWatchSettings = "[C WATCH SETTINGS]";
inline constexpr const char* kOverrideSettings = "[OVERRIDE SETTINGS]";
inline constexpr const char* kBreakpointSettings = "[BREAKPOINT SETTINGS]";
inline constexpr const char* kPcStackSettings = "[PC STACK SETTINGS]";
inline constexpr const char* kOrvoBTSettings = "[OrvoBT INITIAL SETTINGS]";
inline constexpr const char* kOrvoNSettings = "[OrvoN INITIAL SETTINGS]";

inline constexpr const char* kVersion = "VERSION";
inline constexpr const char* kName = "NAME";
inline constexpr const char* kType = "TYPE";
inline constexpr const char* kAppType = "APPTYPE";
inline constexpr const char* kTypeApp = "APP";
inline constexpr const char* kTypeLib = "LIB";
inline constexpr const char* kTypeOtpOnly = "OTPONLY";
inline constexpr const char* kAppTypeRtos = "RTOS";
inline constexpr const char* kAppTypeDefault = "DEFAULT";
inline constexpr const char* kPath = "PATH";
inline constexpr const char* kSource = "SOURCE";
inline constexpr const char* kCcAdd = "CCADD";
inline constexpr const char* kCcSub = "CCSUB";
inline constexpr const char* kAsmAdd = "ASMADD";
inline constexpr const char* kAsmSub = "ASMSUB";
inline constexpr const char* kWeb = "WEB";
inline constexpr const char* kDep = "DEP";
inline constexpr const char* kC = "C";
inline constexpr const char* kAsm = "ASM";
inline constexpr const char* kLnk = "LNK";
inline constexpr const char* kLib = "LIB";
inline constexpr const char* kValue = "VALUE";
inline constexpr const char* kPad = "PAD";
inline constexpr const char* kPort = "PORT";
inline constexpr const char* kBaudRate = "BR";
inline constexpr const char* kId = "ID";
inline constexpr const char* kOpen = "OPEN";
inline constexpr const char* kDevice = "DEVICE";
inline constexpr const char* kTopmark = "TOPMARK";
inline constexpr const char* kOptions = "OPTIONS";
inline constexpr const char* kMethod = "METHOD";
inline constexpr const char* kSize = "SIZE";
inline constexpr const char* kAddress = "ADDRESS";
inline constexpr const char* kSerialNumber = "SERIALNUMBER";
inline constexpr const char* kRep = "REP";
inline constexpr const char* kTabId = "TabId";
inline constexpr const char* kStatus = "STATUS";
inline constexpr const char* kFileName = "FILENAME";
inline constexpr const char* kLine = "LINE";
inline constexpr const char* kPc = "PC";
inline constexpr const char* kStack = "STACK";
inline constexpr const char* kSpl = "SPL";
inline constexpr const char* kRombr = "ROMBR";
inline constexpr const char* kRamubr = "RAMUBR";
inline constexpr const char* kRamlbr = "RAMLBR";
inline constexpr const char* kScr = "SCR";
inline constexpr const char* kPcr = "PCR";
inline constexpr const char* kCslbr = "CSLBR";
inline constexpr const char* kCsubr = "CSUBR";
inline constexpr const char* kCscr = "CSCR";
inline constexpr const char* kAdlMode = "ADLMODE";
inline constexpr const char* kRamCtrl1 = "RAM_CTRL1";
inline constexpr const char* kPageMap = "PAGEMAP";

inline constexpr const char* kChipOrvoBTL = "OrvoBTL";
inline constexpr const char* kChipOrvoNB = "OrvoNB";
inline constexpr const char* kChipOrvoNA = "OrvoNA";
inline constexpr int kOrvoNChipSelectCount = 4;

// Whether "key = value" fits in a line the reader takes.
inline bool FitsLine(std::string_view key, std::string_view value) {
    return key.size() + kKeyJoin.size() + value.size() <= text::kMaxSettingsLine;
}

}  // namespace nwb::wsf

namespace nwb {
// Cuts a value at blanks and minus signs and hands each token to `parse`
// until it reports failure or asks to stop.
void ParseOptionTokens(std::string_view value, const std::function<void(int*, int*, const char*)>& parse);
}  // namespace nwb
